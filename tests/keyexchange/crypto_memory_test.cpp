// The load-time curve object, and how it and the key wrapping treat the heap.
#include "keyexchange/key_wrap.h"
#include "keyexchange/load_time_curve.h"

#include "crypto/point.h"
#include "crypto/prng.h"
#include "support/files.h"
#include "support/imports.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace kiv::test {
namespace {

using namespace crypto;

/// While it lives, counts the program's blocks and fails one allocation: the first for 0, none for -1.
class WatchedHeap {
public:
    explicit WatchedHeap(int failing) : until_failure_(failing) { current_ = this; }

    bool HasFailed() const { return until_failure_ < 0; }

    int live_blocks = 0;
    int unwiped_blocks = 0;

private:
    static void* Allocate(size_t size)
    {
        if (current_->until_failure_-- == 0)
            return nullptr;
        ++current_->live_blocks;
        return current_->malloc_.Original<decltype(Allocate)>()(size);
    }

    static void Free(void* block)
    {
        if (!block)
            return;
        const auto* bytes = static_cast<const uint8_t*>(block);
        --current_->live_blocks;
        current_->unwiped_blocks += std::any_of(bytes, bytes + _msize(block), [](uint8_t byte) { return byte != 0; });
        current_->free_.Original<decltype(Free)>()(block);
    }

    static inline WatchedHeap* current_;
    int until_failure_;
    Redirection free_{nullptr, "free", Free};
    Redirection malloc_{nullptr, "malloc", Allocate};
};

std::string HexOf(const void* number, int32_t bytes)
{
    ByteVector octets(bytes);
    EXPECT_EQ(BnGetOctStr(octets.data(), bytes, number), kOk);
    return ToHex(octets);
}

TEST(KeyWrap, WipesItsKeyScheduleAndReportsALackOfMemory)
{
    uint8_t block[16] = {1};
    for (const auto& [failing, expected] : {std::pair{-1, 0U}, {0, 3U}}) {
        const auto outcome = [&] {
            const WatchedHeap heap(failing);
            const uint32_t status = AesEcbEncryptBuffer(block, 16, block, 16, block, 16);
            return std::tuple(status, heap.live_blocks, heap.unwiped_blocks);
        }();
        EXPECT_EQ(outcome, std::tuple(expected, 0, 0));
    }
}

TEST(LoadTimeCurve, HoldsP256BeforeMainRuns)
{
    const EcCurveHolder& curve = g_lumo_ec_global.curve;
    void* state = curve.state.data();
    EXPECT_EQ(Locate<EcpState>(state)->standard, EcpStdCurve::Secp256r1);
    EXPECT_EQ(HexOf(curve.order.Get(), 32), "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");

    const BnHolder x = curve.order, y = curve.order;
    EcpGetPoint(x.Get(), y.Get(), curve.base_point->point.data(), state);
    EXPECT_EQ(HexOf(x.Get(), 32), "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
    EXPECT_EQ(HexOf(y.Get(), 32), "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");

    CheckResult result;
    EcpCheckPoint(g_lumo_ec_global.infinity->point.data(), &result, state);
    EXPECT_EQ(result, CheckResult::AtInfinity);
}

void WINAPI FixedTime(SYSTEMTIME* time)
{
    *time = {1, 2, 3, 4, 5, 6, 7, 8};
}

TEST(LoadTimeCurve, IsSeededWithTheSystemTime)
{
    const Redirection clock(nullptr, "GetSystemTime", FixedTime);
    const KivLumoEcGlobal object;
    BnHolder seed;
    seed.Init(nullptr, 8, Sign::Positive);
    PrngGetSeed(object.generator.data(), seed.Get());
    // The time fills the lower half of a seed of 256 bits.
    EXPECT_EQ(HexOf(seed.Get(), 32), std::string(32, '0') + "00080007000600050004000300020001");
    EXPECT_EQ(Locate<PrngState>(object.generator.data())->seed_bits, 256);
}

TEST(LoadTimeCurve, SurvivesTheFailureOfEachAllocationAndLeaksNothing)
{
    // A failing `new` throws inside the runtime, which keeps a few blocks from a thread's first exception on.
    EXPECT_ANY_THROW(FromHex("?"));

    bool failed = true;
    for (int failing = 0; failed; ++failing) {
        bool whole = false;
        int leaked = 0;
        {
            const WatchedHeap heap(failing);
            {
                const KivLumoEcGlobal object;
                whole = object.generator && object.infinity && object.curve.base_point && object.curve.order.Get();
            }
            failed = heap.HasFailed();
            leaked = heap.live_blocks;
        }
        EXPECT_EQ(whole, !failed) << failing;
        EXPECT_EQ(leaked, 0) << failing;
    }
}

} // namespace
} // namespace kiv::test
