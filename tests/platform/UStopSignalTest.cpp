#include <gtest/gtest.h>
#include <poll.h>

#include "platform/UStopSignal.h"

namespace {
bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}
}  // namespace

// The descriptor a wait watches is readable exactly while a request stands, however many
// requests came, and a reset signal can be requested again.
TEST(StopSignal, TheDescriptorIsReadableWhileARequestStands) {
    TStopSignal stop;
    EXPECT_FALSE(stop.Requested());
    EXPECT_FALSE(Readable(stop.WaitFd()));
    stop.Request();
    stop.Request();
    EXPECT_TRUE(stop.Requested());
    EXPECT_TRUE(Readable(stop.WaitFd()));
    EXPECT_TRUE(Readable(stop.WaitFd()));  // watching does not use the request up
    stop.Reset();
    EXPECT_FALSE(stop.Requested());
    EXPECT_FALSE(Readable(stop.WaitFd()));
    stop.Request();
    EXPECT_TRUE(Readable(stop.WaitFd()));
}
