// Everything that an end-to-end test stands on: the built library, both simulators, a window, and the trace.
#pragma once

#include "driver/driver_control.h"
#include "e2e/descriptions.h"
#include "e2e/library_module.h"
#include "support/event_capture.h"
#include "support/simulated_applet.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::test {

enum class Path { Direct3D11, Direct3D9 };
void PrintTo(Path path, std::ostream* out);

/// Any position asks for an image at its own size.
inline constexpr KivImagePosition kUnscaled = {0, 0};

/// Fails the running test for every event that does not fit its template, every violation that a simulator saw,
/// and every driver object that is still referenced once the library has been unloaded.
class Rig {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 220;

    explicit Rig(Path displayPath = Path::Direct3D11, uint32_t comms = 0, int width = kWidth, int height = kHeight);
    ~Rig();

    KivResultType Init();
    KivResultType Establish();
    /// Both of them; throws when one fails.
    void Open();
    /// Closes the session, if there is one, and de-initialises.
    void Close();

    /// Each makes its call and, where the display path shows nothing until then, repaints.
    KivResultType Show(KivStdImage image, const KivImagePosition* position = &kUnscaled);
    KivResultType Show(const KivStdImageEx& image, uint32_t flags = 0, uint32_t length = sizeof(KivStdImageEx));
    KivResultType ShowButtonPad(uint32_t id = kImageId);
    KivResultType ShowFrame(const ByteVector& frame, uint32_t id, const KivImagePosition* position = &kUnscaled);

    /// The status of the release, or of the press when that was not valid.
    KivResultType Click(KivImagePosition point, uint32_t id = kImageId);
    /// The middle of the button that shows each digit, read from the window's pixels. Throws when there is no pad.
    std::array<KivImagePosition, 10> ReadPad() const;
    /// Clicks the digits where they are seen; the first status that is not that of a valid click, else success.
    KivResultType ClickDigits(std::string_view digits, uint32_t id = kImageId);
    /// The applet's answer to the recorded clicks, or "status N".
    std::string Submit(uint32_t id = kImageId);

    /// The applet's latest image as it was before encryption.
    Picture IssuedPicture(size_t index = 0) const;
    /// What the window shows with `picture` in its middle.
    Picture Centred(const Picture& picture) const;

    const Path path;
    const uint32_t commsConfig;
    SimulatedApplet applet;
    TestWindow window;
    LibraryModule kiv;
    EventCapture trace;
    uint32_t appletId = 0;
    uint32_t session = 0;

private:
    KivResultType RepaintIfNeeded(KivResultType status, uint32_t id);
};

/// For a suite whose every test runs on both display paths.
using OnEachPath = testing::TestWithParam<Path>;
#define ON_BOTH_PATHS(Suite)                                                                                           \
    using Suite = OnEachPath;                                                                                          \
    INSTANTIATE_TEST_SUITE_P(On, Suite, testing::Values(Path::Direct3D11, Path::Direct3D9),                            \
                             testing::PrintToStringParamName())

} // namespace kiv::test
