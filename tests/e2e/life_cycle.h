// Whole life cycles of the library, with images so small that thousands can be run.
#pragma once

#include "e2e/rig.h"

namespace kiv::test {

/// The window that they need. Its top rows are left to the branding strip.
inline constexpr int kSmallWidth = 64;
inline constexpr int kSmallHeight = 112;

KivStdImage SmallPad(uint32_t id = kImageId);
/// Its length is kButtonPadLength.
KivStdImageEx SmallButtonPad(uint32_t id = kImageId);

// Both go from initialising to de-initialising. They stop at the first failure, clean up, and answer its status.
// A call that claims success with a wrong picture or a wrong answer fails the running test.

/// One PIN on one pad.
KivResultType RunShortLifeCycle(Rig& rig);
/// That, then an independent-button pad, a frame, a message and a registration.
KivResultType RunWholeLifeCycle(Rig& rig);

} // namespace kiv::test
