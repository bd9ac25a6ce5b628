// Capturing the trace events and debugger lines of a loaded module, each event checked against its template.
#pragma once

#include "support/event_manifest.h"
#include "support/files.h"
#include "support/imports.h"

#include <list>
#include <span>

namespace kiv::test {

struct CapturedEvent {
    struct Field {
        std::string name;
        ByteVector bytes;
        uint64_t number = 0; ///< the bytes of a field of fixed size, zero-extended
        std::string text;    ///< of a string, or what the field's map says of the number
    };

    /// Throws when the event has no such field.
    const Field& operator[](std::string_view name) const;
    /// The bytes of all the fields, as a consumer receives them.
    ByteVector Payload() const;

    uint16_t id = 0;
    std::string function;      ///< "KIVInit"
    std::string state;         ///< "Enter", "Exit", or the text of the message
    std::vector<Field> fields; ///< from Function and State on
};

/// Throws with the reason when the event is not as the manifest declares it: in its descriptor, the number, sizes
/// and termination of its fields, or a Function or State that its map lacks.
CapturedEvent DecodeEvent(const EventManifest& manifest, const EVENT_DESCRIPTOR& descriptor,
                          std::span<const EVENT_DATA_DESCRIPTOR> data);

/// While it lives, takes what `module` (null: the program itself) passes to `EventWrite` and `OutputDebugStringA`
/// or `W`, from any thread. An event that does not decode fails the running test. One written without a
/// registration is dropped, as the platform drops it. There is one capture at a time.
class EventCapture {
public:
    explicit EventCapture(HMODULE module);
    EventCapture(const EventCapture&) = delete;
    ~EventCapture();

    /// Call before the module is unloaded, if the capture is to outlive it. It then sees the unloading too.
    void Abandon();
    /// Goes on with the same library file loaded anew; abandon the capture again before that is unloaded.
    void Follow(HMODULE module);

    /// Oldest first.
    std::vector<CapturedEvent> Events() const;
    std::vector<CapturedEvent> Events(uint16_t id) const;
    std::vector<uint16_t> Ids() const;
    /// Wide lines are turned into UTF-8.
    std::vector<std::string> Lines() const;

    void Clear();
    /// While off, events are still checked, but neither they nor lines are kept: for long runs.
    void Keep(bool keep);

    const EventManifest& manifest() const { return manifest_; }

private:
    static ULONG WINAPI OnEvent(REGHANDLE handle, const EVENT_DESCRIPTOR* descriptor, ULONG count,
                                EVENT_DATA_DESCRIPTOR* data);
    static void WINAPI OnLine(const char* line);
    static void WINAPI OnWideLine(const wchar_t* line);

    const EventManifest manifest_;
    std::list<Redirection> redirections_;
    std::vector<CapturedEvent> events_;
    std::vector<std::string> lines_;
    bool keep_ = true;
};

} // namespace kiv::test
