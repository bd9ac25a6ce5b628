// The delivery of session events to Java listeners, where no JVM is needed to see it.
#include "jni/listeners.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(Listeners, ANullRecordIsAnsweredWithZeroAndAnUnknownSessionWithOne)
{
    EXPECT_EQ(jni::KesKivJniEventCallback(nullptr), 0u);
    KivEventRecord record = {KIV_EVENT_SESSION_LOST, 1, 0x5EED, KIV_S_SUCCESS, nullptr};
    EXPECT_EQ(jni::KesKivJniEventCallback(&record), 1u) << "no listener for that session";
}

} // namespace
} // namespace kiv::test
