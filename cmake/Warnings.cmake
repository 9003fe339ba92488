add_library(veltra_warnings INTERFACE)
target_compile_options(veltra_warnings INTERFACE -Wall -Wextra)

# The engine's arithmetic is single precision with one rounding per operation:
# a product and a sum are never fused into one multiply-add, so results are
# the same on every target.
add_compile_options(-ffp-contract=off)
