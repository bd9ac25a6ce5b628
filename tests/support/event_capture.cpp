// Capturing and checking the trace events and debugger lines of a loaded module.
#include "support/event_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace kiv::test {
namespace {

// Guards the pointer and all that the capture keeps.
std::mutex g_mutex;
EventCapture* g_capture = nullptr;

// The traced code may still want the thread's last error after a line or an event.
class LastErrorKeeper {
public:
    ~LastErrorKeeper() { SetLastError(error_); }

private:
    DWORD error_ = GetLastError();
};

[[noreturn]] void Refuse(const std::string& reason)
{
    throw std::runtime_error(reason);
}

size_t FixedSize(InType type)
{
    switch (type) {
    case InType::UInt8:
        return 1;
    case InType::UInt16:
        return 2;
    case InType::Int32:
    case InType::UInt32:
    case InType::HexInt32:
    case InType::Float:
    case InType::Boolean:
        return 4;
    case InType::Int64:
    case InType::UInt64:
    case InType::HexInt64:
        return 8;
    case InType::Pointer:
        return sizeof(void*);
    default:
        Refuse("a field has an unknown type");
    }
}

template <class Unit>
std::basic_string<Unit> TerminatedText(const CapturedEvent::Field& field)
{
    std::basic_string<Unit> text(field.bytes.size() / sizeof(Unit), Unit{});
    std::copy_n(field.bytes.data(), text.size() * sizeof(Unit), reinterpret_cast<uint8_t*>(text.data()));
    if (text.empty() || field.bytes.size() % sizeof(Unit) != 0 || text.find(Unit{}) != text.size() - 1)
        Refuse(field.name + " does not end with its first NUL");
    text.pop_back();
    return text;
}

void DecodeNumber(const EventManifest& manifest, const EventManifest::Field& declared, CapturedEvent::Field& field)
{
    if (field.bytes.size() != FixedSize(declared.inType))
        Refuse(field.name + " has " + std::to_string(field.bytes.size()) + " bytes");
    std::memcpy(&field.number, field.bytes.data(), field.bytes.size());
    if (declared.inType == InType::Boolean && field.number > 1)
        Refuse(field.name + " is neither 0 nor 1");
    if (declared.map.empty())
        return;

    // Other mapped fields carry the caller's values, which may be anything.
    const auto& texts = manifest.maps.at(declared.map);
    if (const auto entry = texts.find(static_cast<uint32_t>(field.number)); entry != texts.end())
        field.text = entry->second;
    else if (field.name == "Function" || field.name == "State")
        Refuse(declared.map + " lacks " + std::to_string(field.number));
}

CapturedEvent::Field DecodeField(const EventManifest& manifest, const EventManifest::Field& declared,
                                 const EVENT_DATA_DESCRIPTOR& data)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(data.Ptr));
    CapturedEvent::Field field = {declared.name, ByteVector(bytes, bytes + data.Size), 0, {}};
    if (declared.inType == InType::UnicodeString)
        field.text = Narrow(TerminatedText<wchar_t>(field));
    else if (declared.inType == InType::AnsiString)
        field.text = TerminatedText<char>(field);
    else
        DecodeNumber(manifest, declared, field);
    return field;
}

} // namespace

const CapturedEvent::Field& CapturedEvent::operator[](std::string_view name) const
{
    for (const Field& field : fields) {
        if (field.name == name)
            return field;
    }
    Refuse("event " + std::to_string(id) + " has no field " + std::string(name));
}

ByteVector CapturedEvent::Payload() const
{
    ByteVector payload;
    for (const Field& field : fields)
        payload.insert(payload.end(), field.bytes.begin(), field.bytes.end());
    return payload;
}

CapturedEvent DecodeEvent(const EventManifest& manifest, const EVENT_DESCRIPTOR& descriptor,
                          std::span<const EVENT_DATA_DESCRIPTOR> data)
{
    const auto entry = manifest.events.find(descriptor.Id);
    if (entry == manifest.events.end())
        Refuse("the manifest has no such event");
    const EventManifest::Event& declared = entry->second;
    if (std::memcmp(&descriptor, &declared.descriptor, sizeof descriptor) != 0)
        Refuse("the descriptor is not the manifest's");
    if (data.size() != declared.fields.size())
        Refuse(std::to_string(data.size()) + " fields in place of " + std::to_string(declared.fields.size()));

    CapturedEvent event;
    event.id = descriptor.Id;
    for (size_t i = 0; i < data.size(); ++i)
        event.fields.push_back(DecodeField(manifest, declared.fields[i], data[i]));
    event.function = event["Function"].text;
    event.state = event["State"].text;
    return event;
}

EventCapture::EventCapture(HMODULE module) : manifest_(EventManifest::Of(module ? module : GetModuleHandleW(nullptr)))
{
    const std::scoped_lock lock(g_mutex);
    if (g_capture)
        throw std::logic_error("another event capture is running");
    Follow(module);
    g_capture = this;
}

void EventCapture::Follow(HMODULE module)
{
    const auto redirect = [&](const char* name, auto* replacement) {
        if (!FindImportSlots(module, name).empty())
            redirections_.emplace_back(module, name, replacement);
    };
    redirections_.emplace_back(module, "EventWrite", OnEvent);
    redirect("OutputDebugStringA", OnLine);
    redirect("OutputDebugStringW", OnWideLine);
}

EventCapture::~EventCapture()
{
    const std::scoped_lock lock(g_mutex);
    g_capture = nullptr;
}

void EventCapture::Abandon()
{
    for (Redirection& redirection : redirections_)
        redirection.Abandon();
    // What they redirected stays so; the records of it would only pile up over reloadings.
    redirections_.clear();
}

std::vector<CapturedEvent> EventCapture::Events() const
{
    const std::scoped_lock lock(g_mutex);
    return events_;
}

std::vector<CapturedEvent> EventCapture::Events(uint16_t id) const
{
    std::vector<CapturedEvent> events = Events();
    std::erase_if(events, [id](const CapturedEvent& event) { return event.id != id; });
    return events;
}

std::vector<uint16_t> EventCapture::Ids() const
{
    std::vector<uint16_t> ids;
    for (const CapturedEvent& event : Events())
        ids.push_back(event.id);
    return ids;
}

std::vector<std::string> EventCapture::Lines() const
{
    const std::scoped_lock lock(g_mutex);
    return lines_;
}

void EventCapture::Clear()
{
    const std::scoped_lock lock(g_mutex);
    events_ = std::vector<CapturedEvent>();
    lines_ = std::vector<std::string>();
}

void EventCapture::Keep(bool keep)
{
    const std::scoped_lock lock(g_mutex);
    keep_ = keep;
}

ULONG WINAPI EventCapture::OnEvent(REGHANDLE handle, const EVENT_DESCRIPTOR* descriptor, ULONG count,
                                   EVENT_DATA_DESCRIPTOR* data)
{
    const LastErrorKeeper keeper;
    const std::scoped_lock lock(g_mutex);
    if (handle == 0 || !g_capture)
        return ERROR_SUCCESS;
    try {
        CapturedEvent event = DecodeEvent(g_capture->manifest_, *descriptor, {data, count});
        if (g_capture->keep_)
            g_capture->events_.push_back(std::move(event));
    } catch (const std::runtime_error& error) {
        ADD_FAILURE() << "event " << descriptor->Id << " does not match its template: " << error.what();
    }
    return ERROR_SUCCESS;
}

void WINAPI EventCapture::OnLine(const char* line)
{
    const LastErrorKeeper keeper;
    const std::scoped_lock lock(g_mutex);
    if (g_capture && g_capture->keep_)
        g_capture->lines_.emplace_back(line);
}

void WINAPI EventCapture::OnWideLine(const wchar_t* line)
{
    const LastErrorKeeper keeper;
    OnLine(Narrow(line).c_str());
}

} // namespace kiv::test
