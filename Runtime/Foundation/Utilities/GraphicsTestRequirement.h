// Test support: what a test that draws does when the machine gives it no GL context, display or
// window. It fails, so a run that lost its headless driver cannot pass by drawing nothing; only
// VELTO_ALLOW_NO_GL=1 (a machine known to have no GL) lets such tests skip. Header only.
//
//   GLESTestDevice gles(64, 64);
//   VELTO_REQUIRE_GL(gles, "no headless EGL context");
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

inline bool IsMissingGLAllowed()
{
    const char* allow = std::getenv("VELTO_ALLOW_NO_GL");
    return allow != nullptr && std::strcmp(allow, "1") == 0;
}

// Returns from the test (or SetUp, or a void helper) when `available` is false: skipped when
// VELTO_ALLOW_NO_GL=1, failed otherwise.
#define VELTO_REQUIRE_GL(available, what)                                                            \
    if (static_cast<bool>(available))                                                                \
    {                                                                                                \
    }                                                                                                \
    else if (IsMissingGLAllowed())                                                                   \
        GTEST_SKIP() << what;                                                                        \
    else                                                                                             \
        GTEST_FAIL() << what << ": this test needs a GL context, display or window; set "           \
                        "VELTO_ALLOW_NO_GL=1 to skip it on a machine without one"
