// How a test steers and watches the simulated host interface, ZEB.dll, and the applet behind it.
//
// The applet takes the library's messages under the command id kLibraryCommand, framed or direct, and echoes what
// comes under any other. No message names a window, so input belongs to a session's latest window and a cancel ends
// that one. Where a framed request would get an applet status, a direct one fails with zeb::kAppletRefused.
#pragma once

#include "zeb.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim::applet {

inline constexpr char kAppletName[] = "velor-secure-display";
inline constexpr int32_t kLibraryCommand = static_cast<int32_t>(0xFFFF0001);

/// When this environment variable names a file, the applet appends a line for each input that it accepts:
/// "PIN 1234", "OK" or "CAPTCHA 7KX4TM".
inline constexpr wchar_t kLogVariable[] = L"KIV_APPLET_LOG";

enum class Entry { Initialize, Deinit, CreateSession, CloseSession, SendAndRecv, GetSessionInfo };

using Bytes = std::vector<uint8_t>;
using Block = std::array<uint8_t, 16>;

/// One call of ZEB_SendAndRecv2.
struct Request {
    uint32_t session = 0;
    int32_t command = 0;
    Bytes bytes;
    uint32_t capacity = 0; ///< of the receive buffer
};

/// What the applet read of a request that reached it, field by field, whether it took the request or not. A field
/// stays at its default where the request did not get as far, or is not of that kind.
struct Arrival {
    int32_t command = 0;
    bool framed = false;
    // The header's fields.
    uint32_t context = 0;
    uint16_t data_type = 0;
    uint16_t payload_length = 0; ///< as stated
    uint32_t room = 0;           ///< for the answer's payload
    Bytes payload;               ///< behind the header, without the spare byte
    uint8_t sub_command = 0;     ///< of the library's messages

    /// Of a window request.
    struct Window {
        uint8_t type = 0;
        bool extended = false;
        uint8_t flags = 0; ///< the byte that an extended request has for them
        uint32_t session_handle = 0;
        uint32_t app_param = 0;
        int width = 0, height = 0; ///< of the piece asked for
        int x = 0, y = 0;          ///< of an extended window
    };
    std::optional<Window> window;
    uint32_t image_handle = 0, chunk_length = 0; ///< of a chunk
    /// Of input: the count, and the clicks, button keys or characters that follow it.
    size_t count = 0;
    Bytes input;
};

struct SessionRecord {
    uint32_t handle = 0;
    bool shared = false;
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

/// An image as it was before encryption.
struct IssuedImage {
    uint32_t handle = 0;
    Block key{};
    Block iv{};
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; ///< 0x00RRGGBB, row by row: in memory blue, green, red, 0
};

struct IssuedWindow {
    /// The display session that the request named; all requests of one pad name the same.
    uint32_t session_handle = 0;
    /// One image; or the ten buttons of an independent-button pad and then its frame strip, all under one key.
    std::vector<IssuedImage> images;
    /// The buttons' faces in reading order, in the image; for an independent-button pad, as the application gave them.
    std::vector<Box> buttons;
    std::string digits;  ///< digits[i] is on buttons[i]
    Bytes button_keys;   ///< what the library sends for a click on buttons[i] of an independent-button pad
    std::string captcha; ///< the text that a CAPTCHA shows
};

/// May change an answer (trailer included) and the length reported for it, which starts as its size. Whatever it
/// does, no more bytes are written than the receive buffer holds. It must not throw.
using AnswerHook = std::function<void(const Request& request, Bytes& answer, uint32_t& reported_length)>;

/// Any thread may call. Wherever there is a `skip`, that many calls go by unharmed first; orders can be queued.
class Control {
public:
    /// Back to the state after loading: no handles, sessions, records, orders, hook or seed.
    virtual void Reset() = 0;
    /// Forgets the requests, arrivals, counts, violations, input, issued window and time, and frees their memory.
    virtual void ClearRecords() = 0;
    /// Makes shuffles, CAPTCHA texts and keys repeatable.
    virtual void Seed(uint32_t seed) = 0;

    // ---- What happened ----

    /// Oldest first; only the latest kRequestsKept.
    virtual std::vector<Request> Requests() const = 0;
    static constexpr size_t kRequestsKept = 1024;
    /// Oldest first, as many as requests are kept: those that reached an applet, answered by it or on a test's order.
    virtual std::vector<Arrival> Arrivals() const = 0;
    /// Failed calls count too.
    virtual unsigned Calls(Entry entry) const = 0;
    virtual unsigned TotalCalls() const = 0;
    /// Handles of ZEB_Initialize that ZEB_Deinit has not had back.
    virtual size_t OpenHandles() const = 0;
    /// Sessions created and not closed, without the foreign ones. ZEB_Deinit closes none.
    virtual std::vector<SessionRecord> OpenSessions() const = 0;
    /// The digits of the latest click submission that was accepted.
    virtual std::string LastPin() const = 0;
    /// The latest window of any session, even when it has been cancelled since.
    virtual IssuedWindow LastWindow() const = 0;
    std::string CaptchaText() const { return LastWindow().captcha; }
    /// A sentence for each call that broke the protocol; each was refused. A user's mistake is no violation.
    virtual std::vector<std::string> Violations() const = 0;
    /// Time spent inside the six entry points.
    virtual std::chrono::nanoseconds TimeInside() const = 0;

    // ---- What shall happen ----

    /// The n-th call from now (1 is the next), of whichever entry point, does nothing and returns `code`.
    virtual void FailCall(unsigned n, uint32_t code) = 0;
    virtual void FailNext(Entry entry, uint32_t code, unsigned skip = 0) = 0;
    /// A request is recorded, not looked at, and answered with exactly `answer`: a trailer is the test's to add.
    /// An answer that does not fit gives zeb::kBufferTooSmall and its length. Each goes after those already queued.
    virtual void AnswerNext(const Bytes& answer, unsigned skip = 0) = 0;
    /// The same, with an empty answer that carries this applet status.
    virtual void RefuseNext(uint32_t applet_status, unsigned skip = 0) = 0;
    /// For every answer that fits its buffer, until it is replaced; null for none.
    virtual void SetAnswerHook(AnswerHook hook) = 0;
    /// While set, a shared session gives zeb::kSharedNotSupported.
    virtual void RefuseSharedSessions(bool refuse) = 0;
    /// A shared session as of another process: it can be attached to and used, and closing it is a violation.
    virtual uint32_t AddForeignSession() = 0;
    /// The session's applet dies: it is reported absent and messages give zeb::kSessionAborted. It can be closed.
    virtual void AbortSession(uint32_t session) = 0;

protected:
    ~Control() = default;
};

/// The seventh export of the simulated ZEB.dll. The object lives as long as the module.
inline constexpr char kControlExport[] = "SimAppletControl";
using ControlFunction = Control* __cdecl();

} // namespace sim::applet
