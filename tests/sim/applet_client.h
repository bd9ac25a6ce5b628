// Talks to the simulated applet without the library, in requests put together by hand.
#pragma once

#include "support/files.h"
#include "support/picture.h"
#include "support/simulated_applet.h"

namespace kiv::test {

ByteVector operator+(ByteVector left, const ByteVector& right);
ByteVector BigEndian(uint32_t value, int bytes);

inline constexpr uint32_t kButtonColor = 0x24406E;
inline constexpr uint32_t kFontColor = 0xFFFFFF;

struct WindowShape {
    uint8_t type = 1;
    uint16_t width = 360, height = 480;
    uint16_t button_width = 88, button_height = 64;
    uint8_t border = 2;
    uint16_t logo_width = 0, logo_height = 0;
};

/// The logo is all (1, 2, 3).
ByteVector StandardPayload(const WindowShape& shape);
/// `blocks` are the optional blocks as they travel, with the zeros that they add to the end.
ByteVector ExtendedPayload(const WindowShape& shape, uint8_t flags, const ByteVector& blocks = {});
ByteVector Framed(const ByteVector& payload, uint16_t data_type, uint16_t room, uint32_t context = 0);

struct AppletAnswer {
    uint32_t code = 0;   ///< the host interface's
    uint32_t length = 0; ///< as reported
    uint32_t status = 0; ///< the trailer's
    ByteVector payload;

    bool Ok() const { return code == 0 && status == 0; }
    uint32_t Field(size_t offset, int bytes) const;
};

/// One session of the simulator.
class AppletClient {
public:
    explicit AppletClient(bool framed);

    uint32_t Open(const char* name, uint32_t flags, uint32_t* opened);
    AppletAnswer SendRaw(const ByteVector& request, uint32_t capacity, int32_t command = sim::applet::kLibraryCommand);
    /// Adds a header in the framed mode.
    AppletAnswer Send(const ByteVector& payload, uint16_t data_type, uint16_t room, uint32_t context = 0);
    /// Fetches the image of a window answer and decrypts it.
    Picture Fetch(const AppletAnswer& window, int width);

    SimulatedApplet applet;
    void* handle = nullptr;
    uint32_t session = 0;

private:
    bool framed_;
};

} // namespace kiv::test
