#include "platform/GuardedMain.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

TEST(GuardedMain, AnEscapingAllocationFailureIsReportedAsAFailedRun)
{
    // A run that returns gives its own code; one whose allocation fails gives
    // the failure code and the out-of-memory message under the tool's name.
    EXPECT_EQ(platform::RunGuardedMain("tool", [] { return 0; }), 0);
    EXPECT_EQ(platform::RunGuardedMain("tool", [] { return 2; }), 2);

    ::testing::internal::CaptureStderr();
    const int code = platform::RunGuardedMain("rmcalc", []() -> int { throw std::bad_alloc(); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string("rmcalc: ") + platform::OutOfMemoryText() + "\n");

    // Other exceptions are not an out-of-memory case and pass through.
    EXPECT_THROW(platform::RunGuardedMain("tool", []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
}
