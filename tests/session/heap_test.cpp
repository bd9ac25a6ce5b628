// What the firmware session leaves in freed memory, and does without memory.
#include "session/fake_host.h"
#include "support/imports.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

TEST(SessionHeap, AResponseIsWipedBeforeItIsFreed)
{
    static Conversation* watched;
    static decltype(free)* realFree;
    static std::optional<bool> wiped;
    const auto inspect = [](void* block) {
        if (!watched->host.calls.empty() && block == watched->host.calls[0].receive && !wiped) {
            const auto* bytes = static_cast<const uint8_t*>(block);
            wiped = std::all_of(bytes, bytes + 242, [](uint8_t byte) { return byte == 0; });
        }
        realFree(block);
    };

    for (const uint32_t appletStatus : {0, 13}) {
        Conversation talk(kFramed);
        talk.host.replies = {{Framed(ByteVector(228, 0x4B), appletStatus)}};
        watched = &talk;
        wiped.reset();
        const KivStdImage image = {};
        WindowResponse response;
        {
            realFree = reinterpret_cast<decltype(free)*>(*FindImportSlots(nullptr, "free").at(0));
            const Redirection redirection(nullptr, "free", +inspect);
            talk.session.SendKivStdWindowRequest(&image, response);
        }
        EXPECT_EQ(wiped, true) << appletStatus;
    }
}

TEST(SessionHeap, ARequestWithoutMemoryIsNotSent)
{
    static size_t refusedSize;
    const auto refuse = [](size_t size) { return size == refusedSize ? nullptr : calloc(size, 1); };

    // The sizes of a framed cancel and of its response.
    for (const size_t size : {20, 14}) {
        Conversation talk(kFramed);
        const uint8_t in = 5;
        refusedSize = size;
        KivResultType cancel = 0;
        KivResultType passThrough = 0;
        {
            const Redirection redirection(nullptr, "malloc", +refuse);
            cancel = talk.session.KivCancel(0);
            passThrough = KesKivSession::SendRecv(&talk.applet, 0, 1, 1, &in, nullptr, nullptr, nullptr, 1);
        }
        EXPECT_EQ(cancel, KIV_E_MEMORY);
        EXPECT_EQ(passThrough, KIV_E_MEMORY);
        EXPECT_TRUE(talk.host.calls.empty());
    }
}

} // namespace
} // namespace kiv::test
