if(VELTRA_SANITIZE AND VELTRA_TSAN)
  message(FATAL_ERROR "VELTRA_SANITIZE and VELTRA_TSAN cannot be combined")
endif()
if(VELTRA_FUZZ AND (VELTRA_SANITIZE OR VELTRA_TSAN))
  message(FATAL_ERROR "VELTRA_FUZZ brings its own sanitizers: leave VELTRA_SANITIZE and VELTRA_TSAN off")
endif()
if(VELTRA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELTRA_FUZZ needs clang (the fuzz preset chooses it)")
endif()
if(VELTRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELTRA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The fuzz build: libFuzzer's coverage instrumentation in every object, the
# sanitizers of VELTRA_FUZZ_SANITIZERS, undefined behaviour fatal. Only the
# fuzz targets link libFuzzer itself (fuzz/CMakeLists.txt).
if(VELTRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,${VELTRA_FUZZ_SANITIZERS}
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELTRA_FUZZ_SANITIZERS})
endif()
