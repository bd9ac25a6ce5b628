// A caller that does anything in any order, and an applet that lies. Every buffer ends at an inaccessible page.
#include "e2e/heap_watch.h"
#include "e2e/life_cycle.h"
#include "e2e/soak.h"

#include <cstring>
#include <random>
#include <set>

namespace kiv::test {
namespace {

class HostileCaller {
public:
    HostileCaller(Rig& rig, uint32_t seed) : rig_(rig), kiv_(rig.kiv), random_(seed)
    {
        rig.applet->Seed(seed);
        rig.applet->SetAnswerHook([this](const sim::applet::Request& request, ByteVector& answer, uint32_t& length) {
            if (!OneIn(40))
                return;
            Damage(answer);
            if (OneIn(3))
                length = OneOf({0, 13, 14, 15, length - 1, length + 1, request.capacity + 1, Extreme()});
        });
    }

    /// Makes one call, chosen at random, and answers its status.
    KivResultType Step()
    {
        buffers_.clear();
        // Most of the interesting states lie behind a session.
        if (rig_.session == 0 && OneIn(2))
            return Reopen();

        uint32_t* const size = Maybe(Guarded(Size()));
        const uint32_t room = size ? *size : 0;
        const uint32_t count = Size();
        switch (Below(27)) {
        case 0:
            return OneIn(8) ? Close() : kiv_.KIVCloseSession(Extreme() ^ (rig_.session + 1));
        case 1:
            return OpenAnotherApplet();
        case 2:
            return kiv_.KIVSendRecv(OneIn(8) ? Extreme() : rig_.appletId, Extreme(), uint16_t(Extreme()), count,
                                    Maybe(Noise(count)), size, Maybe(Noise(room)), OneOf({1, 0xFFFF0001}));
        case 3:
        case 4:
            return CreateStandard();
        case 5:
        case 6:
            return CreateExtended();
        case 7:
            return SubmitFrame();
        case 8:
            return kiv_.KIVSetStreamKey(Session(), uint16_t(count), Maybe(Noise(uint16_t(count))));
        case 9:
            return kiv_.KIVRepaintImage(Session(), ImageId());
        case 10:
            return kiv_.KIVReleaseImage(Session(), ImageId());
        case 11:
            return kiv_.KIVReleaseImageEx(Session(), ImageId(), Below(5));
        case 12:
            return kiv_.KIVSubmitInput(Session(), ImageId(), uint16_t(count), Maybe(Noise<wchar_t>(uint16_t(count))));
        case 13:
            return kiv_.KIVSubmitInputAndGetResponse(Session(), ImageId(), size, Maybe(Noise(room)));
        case 14:
            return kiv_.KIVClearInput(Session(), ImageId());
        case 15:
            return kiv_.KIVGetImageElementIDs(Session(), ImageId(), Maybe(Noise<uint32_t>(room)), size, Below(9));
        case 16:
            return OneIn(2) ? kiv_.KIVWindowMove(Session()) : kiv_.KIVGetVersion(Maybe(Noise<KivVersion>(1)));
        case 17:
            return kiv_.KIVRegisterEvents(Session(), size, OneIn(2) ? nullptr : IgnoreEvent, nullptr);
        case 18:
            return EstablishAnother();
        case 19:
            return kiv_.KIVGetCapabilities(Extreme(), Maybe(AppletName()));
        case 20:
            return DescribeStatus(count);
        default:
            return UseMouse();
        }
    }

private:
    static uint32_t KIVCALL IgnoreEvent(KivEventRecord*) { return 0; }

    uint32_t Below(uint32_t limit) { return random_() % limit; }
    bool OneIn(uint32_t odds) { return Below(odds) == 0; }
    uint32_t OneOf(std::initializer_list<uint32_t> values) { return values.begin()[Below(values.size())]; }
    uint32_t Extreme() { return OneOf({0, 1, 0xFF, 0xFFFF, 0x10000, INT32_MAX, 1u << 31, ~13u, ~0u, random_()}); }
    uint32_t Size() { return OneIn(4) ? OneOf({127, 128, 255, 256, 65516, 65517, 65522, 65535, 70000}) : Below(20); }
    uint32_t Session() { return OneIn(30) ? OneOf({staleSession_, Extreme()}) : rig_.session; }
    uint32_t ImageId() { return OneIn(8) ? OneOf({KIV_ALL_IMAGES, kImageId + Below(12), Extreme()}) : kImageId; }

    template <class T>
    T* Maybe(T* pointer)
    {
        return OneIn(15) ? nullptr : pointer;
    }

    template <class T = uint8_t>
    T* Noise(size_t count)
    {
        uint8_t* bytes = buffers_.emplace_back(count * sizeof(T)).As();
        std::generate_n(bytes, std::min<size_t>(count * sizeof(T), 512), std::ref(random_));
        return reinterpret_cast<T*>(bytes);
    }

    /// The first `length` bytes of `value`, or all of them and then zeros.
    template <class T>
    T* Guarded(const T& value, size_t length = sizeof(T))
    {
        return static_cast<T*>(std::memcpy(buffers_.emplace_back(length).As(), &value, std::min(length, sizeof value)));
    }

    /// Writes extreme values over a few places, most often near the ends, where the lengths are.
    void Damage(std::span<uint8_t> bytes)
    {
        for (uint32_t hits = 1 + Below(2); hits > 0 && !bytes.empty(); --hits) {
            const size_t distance = Below(std::min<size_t>(bytes.size(), OneOf({14, 60, 400})));
            const size_t at = OneIn(3) ? bytes.size() - 1 - distance : distance;
            const uint32_t value = Extreme();
            std::memcpy(&bytes[at], &value, std::min<size_t>(OneOf({1, 2, 4}), bytes.size() - at));
        }
    }

    template <class Record>
    void DamageSometimes(Record& record, size_t length = sizeof(Record))
    {
        if (OneIn(3))
            Damage({reinterpret_cast<uint8_t*>(&record), length});
    }

    KivResultType Reopen()
    {
        rig_.Open();
        // A frame before any key would be this caller's offence against the driver, not the library's.
        return kiv_.KIVSetStreamKey(rig_.session, kFrameKey.size(), kFrameKey.data());
    }

    KivResultType Close()
    {
        staleSession_ = rig_.session;
        rig_.Close();
        return kiv_.KIVWindowMove(staleSession_);
    }

    /// The applet's, or 32 characters with no end.
    const char* AppletName() { return OneIn(2) ? sim::applet::kAppletName : Noise<char>(32); }

    /// Its answer is a status only when there is no room for the text.
    KivResultType DescribeStatus(uint32_t count)
    {
        constexpr int32_t kNoStatus = 55;
        const int32_t status = int32_t(OneIn(2) ? Below(kNoStatus + 2) : Extreme());
        wchar_t* const text = Maybe(Noise<wchar_t>(count));
        const int32_t answer = kiv_.KIVStatusToString(text, count, status);
        if (!text || count == 0) {
            EXPECT_EQ(answer, int32_t(KIV_E_INVALID_PARAMS));
            return answer;
        }
        EXPECT_TRUE(answer == status || answer == kNoStatus) << status << " gave " << answer;
        EXPECT_NE(std::find(text, text + count, 0), text + count) << "the text ends within its room";
        return KIV_S_SUCCESS;
    }

    KivResultType OpenAnotherApplet()
    {
        uint32_t id = OneIn(2) ? 0 : Extreme();
        const KivResultType status = kiv_.KIVInitEx(Extreme(), Maybe(AppletName()), Maybe(&id), Below(9));
        return status == KIV_S_SUCCESS ? kiv_.KIVDeInit(id) : status;
    }

    /// A second session, on a window or an applet that may not exist; one that opens is closed at once.
    KivResultType EstablishAnother()
    {
        const auto window = OneIn(3) ? reinterpret_cast<void*>(uintptr_t(Extreme())) : rig_.window.Handle();
        KivProps props = {window, Extreme(), OneIn(3) ? Extreme() : rig_.appletId};
        DamageSometimes(props);
        uint32_t* const handle = Maybe(Guarded(uint32_t(0)));
        const KivResultType status = kiv_.KIVEstablishSession(Maybe(Guarded(props)), handle);
        return status == KIV_S_SUCCESS && handle ? kiv_.KIVCloseSession(*handle) : status;
    }

    KivImagePosition* Point()
    {
        const auto coordinate = [&](uint32_t limit) { return uint16_t(OneIn(20) ? Extreme() : Below(limit)); };
        return Maybe(Guarded(KivImagePosition{coordinate(kSmallWidth), coordinate(kSmallHeight)}));
    }

    KivResultType CreateStandard()
    {
        KivStdImage image = SmallPad(ImageId());
        image.KivImageType = uint8_t(OneOf({1, 1, 2, 3}));
        image.LogoWidth = image.LogoHeight = uint16_t(Below(3));
        DamageSometimes(image);
        const uint64_t honest = sizeof image + 3ull * image.LogoWidth * image.LogoHeight;
        const uint32_t length = honest > 70000 || OneIn(10) ? Size() : honest;
        return kiv_.KIVCreateStdImage(Session(), OneIn(2) ? Point() : nullptr, Maybe(Guarded(image, length)), length,
                                      Extreme(), Extreme());
    }

    /// One that claims more than any message holds must be refused unread.
    KivDataBlock Block()
    {
        const uint32_t length = Size();
        return {OneIn(6) ? OneOf({1u << 31, ~0u, ~100u}) : length, Maybe(Noise(length))};
    }

    KivResultType CreateExtended()
    {
        KivStdImageEx image = SmallButtonPad(ImageId());
        DamageSometimes(image, offsetof(KivStdImageEx, DistinctButtonColors));
        auto positions = *reinterpret_cast<const std::array<KivImagePosition, 10>*>(image.ButtonPositions);
        DamageSometimes(positions);

        uint32_t length = sizeof image;
        const auto sometimes = [&](uint32_t odds, auto content) {
            const bool present = OneIn(odds);
            length += present ? sizeof content : 0;
            return present ? Guarded(content)->data() : nullptr;
        };
        image.DistinctButtonColors = sometimes(3, std::array<uint32_t, 10>{Extreme()});
        image.ButtonPositions = sometimes(2, positions);
        image.PadFrameData = sometimes(3, std::array{Block()});
        image.AuxDataPair = sometimes(5, std::array{Block(), Block()});
        image.AuxData = sometimes(5, std::array{Block()});
        length = OneIn(10) ? Size() : length;
        return kiv_.KIVCreateStdImageEx(Session(), OneOf({1, 4, 1, 4, Extreme()}), OneOf({0, 4, 4, 12, Extreme()}),
                                        Maybe(Guarded(image, std::min<size_t>(length, sizeof image))), length);
    }

    KivResultType SubmitFrame()
    {
        ByteVector frame = Frame(Picture::Pattern(1 + Below(kSmallWidth + 1), 1 + Below(40)),
                                 std::vector<Rect>(Below(13), {1, 1, 30, 30}));
        if (OneIn(2))
            Damage(frame);
        frame.resize(OneIn(10) ? Below(frame.size()) : frame.size());
        return kiv_.KIVSubmitFrame(Session(), ImageId(), OneIn(2) ? Point() : nullptr, frame.size(),
                                   Maybe(buffers_.emplace_back(frame).As()));
    }

    KivResultType UseMouse()
    {
        const KivImagePosition* point = Point();
        const KivResultType pressed = OneIn(8) ? 0 : kiv_.KIVMouseDown(Session(), ImageId(), point);
        if (OneIn(5))
            return pressed;
        return (OneIn(2) ? kiv_.KIVMouseUp : kiv_.KIVMouseUpEx)(Session(), ImageId(), OneIn(5) ? Point() : point);
    }

    Rig& rig_;
    const LibraryModule& kiv_;
    std::mt19937 random_;
    std::list<GuardedBytes> buffers_;
    uint32_t staleSession_ = 0;
};

bool IsGuarded(const void* address)
{
    MEMORY_BASIC_INFORMATION region = {};
    return VirtualQuery(address, &region, sizeof region) == sizeof region && region.State != MEM_COMMIT;
}

TEST(HostileGuards, FollowTheLibrarysBlocksAndTheCallersBuffers)
{
    Rig rig(Path::Direct3D11, 0, kSmallWidth, kSmallHeight);
    rig.trace.Keep(false);
    HeapWatch heap(rig.kiv.Module(), HeapWatch::Blocks::Guarded);
    rig.Open();
    size_t blocks = 0;
    heap.ForEachLive([&](std::span<const uint8_t> block) {
        blocks += IsGuarded(block.data() + (block.size() + 7) / 8 * 8) && !IsGuarded(block.data());
    });
    EXPECT_GT(blocks, 0U);
    EXPECT_EQ(blocks, heap.LiveBlocks());
    for (size_t size : {0, 1, 13, 4096})
        EXPECT_TRUE(IsGuarded(GuardedBytes(size).As() + size)) << size;

    // A write past a block into the few bytes that alignment leaves before the guard page is seen too.
    uint8_t* slack = nullptr;
    heap.ForEachLive([&](std::span<const uint8_t> block) {
        if (block.size() % 8 != 0)
            slack = const_cast<uint8_t*>(block.data() + block.size());
    });
    ASSERT_TRUE(slack);
    EXPECT_EQ(heap.Overruns(), 0U);
    *slack ^= 1;
    EXPECT_EQ(heap.Overruns(), 1U);
    *slack ^= 1;
    rig.Close();
}

ON_BOTH_PATHS(HostileLoad);

TEST_P(HostileLoad, NoSequenceOfCallsBreaksTheLibrary)
{
    constexpr int kSteps = 2500;
    const uint32_t seeds = SoakLength(5, 100);
    std::set<KivResultType> statuses;
    Watchdog watchdog("a hostile caller");
    for (uint32_t seed = 1; seed <= seeds; ++seed, watchdog.Pet()) {
        SCOPED_TRACE(seed);
        Rig rig(GetParam(), seed % 2 ? 0 : KIV_COMMSMODE_DIRECT, kSmallWidth, kSmallHeight);
        rig.trace.Keep(false);
        HeapWatch heap(rig.kiv.Module(), HeapWatch::Blocks::Guarded);
        ASSERT_EQ(RunShortLifeCycle(rig), KIV_S_SUCCESS);
        const size_t idleBlocks = heap.LiveBlocks();

        HostileCaller caller(rig, seed);
        for (int step = 0; step < kSteps; ++step)
            statuses.insert(caller.Step());
        EXPECT_TRUE(rig.kiv.LockIsFree());
        EXPECT_EQ(heap.Overruns(), 0U);
        rig.Close();
        EXPECT_TRUE(rig.applet->OpenSessions().empty());

        // An applet that has been lied about rightly finds the requests that follow strange.
        rig.applet->Reset();
        EXPECT_EQ(heap.LiveBlocks(), idleBlocks);
        EXPECT_EQ(heap.Overruns(), 0U);
        EXPECT_EQ(RunShortLifeCycle(rig), KIV_S_SUCCESS);
        ASSERT_FALSE(HasFailure());
    }

    std::printf("%u steps met %zu statuses\n", seeds * kSteps, statuses.size());
    EXPECT_LE(*statuses.rbegin(), KIV_E_INVALID_STATUS);
    for (KivResultType reached : {0, 1, 4, 5, 11, 14, 16, 22, 29, 31, 33, 47})
        EXPECT_TRUE(statuses.contains(reached)) << "the calls never earned the status " << reached;
}

} // namespace
} // namespace kiv::test
