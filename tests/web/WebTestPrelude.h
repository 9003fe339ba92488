// Forced into every test source of the web build, ahead of its own includes:
// what emscripten's GoogleTest and C++ library lack, filled in so that the
// native test sources compile unchanged.
#pragma once

#include <bit>
#include <type_traits>

// GoogleTest has no death tests under emscripten (no fork, no second
// process). An expectation that the code ends the program marks its test
// skipped (a message streamed into the expectation joins the reason); the
// checks before it still run. The statement and the expected message stay
// compiled, never run.
#define VELTRA_WEB_NO_DEATH_TEST(statement, regex)                            \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                             \
    if (false) {                                                              \
        statement;                                                            \
        static_cast<void>(regex);                                             \
    } else                                                                    \
        GTEST_SKIP() << "a test that ends the program cannot run on the web: "
#define EXPECT_EXIT(statement, predicate, regex) VELTRA_WEB_NO_DEATH_TEST(statement, regex)
#define ASSERT_EXIT(statement, predicate, regex) VELTRA_WEB_NO_DEATH_TEST(statement, regex)
#define EXPECT_DEATH(statement, regex) VELTRA_WEB_NO_DEATH_TEST(statement, regex)
#define ASSERT_DEATH(statement, regex) VELTRA_WEB_NO_DEATH_TEST(statement, regex)

// Emscripten 3.1.6's libc++ has no std::bit_cast; clang's builtin is the same.
#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From &from) noexcept
{
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
