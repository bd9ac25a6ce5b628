// The library's own share of showing an image, through the built DLL on Direct3D 11.
#include "bench.h"

#include "e2e/heap_watch.h"
#include "e2e/rig.h"

#include <cstring>

namespace kiv::bench {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

// Two rows time the showing of an image against a malloc, memcpy and free of as many bytes. For
// each, a first rig checks the picture and yields remarks on exchanges and heap use; a second rig
// then keeps one session open for all the timed calls. The time spent in the simulators and in
// releasing the image is discounted, which leaves the library's own share.
constexpr size_t kChunkBytes = 8704;
constexpr size_t kHeapAllowance = 64 * 1024;

KivResultType Show(Rig& rig, uint16_t width, uint16_t height)
{
    KivStdImage image = StandardImage();
    image.ImageWidth = width;
    image.ImageHeight = height;
    return rig.kiv.KIVCreateStdImage(rig.session, &kUnscaled, &image, sizeof image, 0, 0);
}

void RemarkOnCosts(Row& row, uint16_t width, uint16_t height)
{
    Rig rig(Path::Direct3D11, 0, width, height);
    HeapWatch heap(rig.kiv.Module());
    rig.Open();
    heap.TakePeak();
    Require(Show(rig, width, height) == KIV_S_SUCCESS, "the image is shown");
    Require(rig.window.Capture() == rig.IssuedPicture(), "the window shows the applet's picture");

    const size_t bytes = size_t{4} * width * height;
    const auto remark = [&](const char* what, size_t found, size_t most) {
        // Passing a limit only marks the remark, and the run goes on.
        row.Remark(what + std::to_string(found) + ", of at most " + std::to_string(most) +
                   (found > most ? "  ABOVE LIMIT" : ""));
    };
    // One exchange more than the chunks, rounded up. An image of 1024 by 768 has 3145728 bytes,
    // which makes 362 chunks and a limit of 363.
    remark("applet exchanges: ", rig.applet->Requests().size(), 1 + (bytes + kChunkBytes - 1) / kChunkBytes);
    remark("peak extra heap, bytes: ", heap.TakePeak(), 2 * bytes + kHeapAllowance);
}

void Describe(Row& row, uint16_t width, uint16_t height)
{
    RemarkOnCosts(row, width, height);

    // Loaded anew, the library has nothing redirected.
    const auto rig = std::make_shared<Rig>(Path::Direct3D11, 0, width, height);
    rig->trace.Abandon();
    rig->kiv.Unload();
    rig->kiv.Load();
    rig->Open();
    // Captured by value, so the shared pointer keeps the rig alive after this function has
    // returned.
    row.Ours([=] {
        const auto simulators = [&] { return rig->applet->TimeInside() + driver::TimeInside(); };
        const auto before = simulators();
        Require(Show(*rig, width, height) == KIV_S_SUCCESS, "the image is shown");
        const auto shown = Clock::now();
        // The simulators are read before the release begins. Their time during the release is
        // covered by the second discount alone, and so is not taken off twice.
        Discount(simulators() - before);
        rig->kiv.KIVReleaseImage(rig->session, kImageId);
        driver::ClearCalls();
        Discount(Clock::now() - shown);
    });

    row.Peer("malloc, memcpy, free", [source = ByteVector(size_t{4} * width * height, 0x5A)] {
        void* copy = std::malloc(source.size());
        Require(copy != nullptr, "there is memory");
        std::memcpy(copy, source.data(), source.size());
        asm volatile("" : : "r"(copy) : "memory"); // or the copy would be optimised away
        std::free(copy);
    });
}

const Registration kWhole("show_image", [](Row& row) {
    row.Target(0.33);
    Describe(row, 1024, 768);
});
// A quarter of the pixels and no target: this row shows how the cost changes with the size.
const Registration kQuarter("show_image/4", [](Row& row) { Describe(row, 512, 384); });

} // namespace
} // namespace kiv::bench
