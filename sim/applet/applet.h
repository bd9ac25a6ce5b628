// The applet of one session: it issues windows, serves their encrypted pixels and reads the user's input.
#pragma once

#include "cipher.h"
#include "description.h"

namespace sim::applet {

/// What all sessions' applets share with the host.
struct Workbench {
    Random random;
    uint32_t last_image_handle = 0;
    std::shared_ptr<IssuedWindow> last_window;
    std::string last_pin;
};

class Applet {
public:
    /// The payload of the answer; throws Refusal. When it is longer than the message has room for, the request has
    /// had no effect and only the answer's size counts.
    /// What it reads goes into `arrival`, as far as it gets.
    Bytes Answer(int32_t command, const Message& message, Workbench& bench, Arrival& arrival);

    /// The sender has seen a failure, so its next request for a button begins a new pad.
    void Interrupt() { pad_identity_.clear(); }

private:
    /// The image whose chunks are being fetched.
    struct Transfer {
        KeyStream stream;
        View rest;
        uint32_t handle;
    };

    Bytes IssueWindow(const Message& message, Workbench& bench, Arrival& arrival);
    uint32_t ContextOf(const Message& message, const Description& description) const;
    void BeginWindow(const Description& description, Workbench& bench);
    Canvas PaintWholeWindow(const Description& description, Workbench& bench);
    Canvas PaintPadPart(const Description& description, View payload, uint32_t context, Workbench& bench);
    Bytes IssueImage(const Description& description, Canvas canvas, Workbench& bench);

    Bytes ServeChunk(const Message& message, Arrival& arrival);
    Bytes ReadInput(const Message& message, Workbench& bench, Arrival& arrival) const;
    std::string ReadButtons(View clicks, size_t count) const;
    Bytes Cancel(const Message& message);

    std::shared_ptr<IssuedWindow> window_; ///< null while none takes input
    WindowType type_{};
    std::optional<Transfer> transfer_;
    Bytes pad_identity_; ///< empty unless more of an independent-button pad may be asked for
};

} // namespace sim::applet
