// Reading a module's compiled event manifest. It shares nothing with the tool that writes one.
#include "support/event_manifest.h"

#include <array>
#include <cstring>
#include <span>
#include <stdexcept>

namespace kiv::test {
namespace {

constexpr WORD kUsEnglish = 1033;

void Require(bool holds, const char* what)
{
    if (!holds)
        throw std::runtime_error(std::string("malformed event manifest: ") + what);
}

// A place in the resource, and the end of the record that it lies in.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> resource) : resource_(resource), end_(resource.size()) {}

    bool AtEnd() const { return place_ == end_; }
    uint8_t Peek() const { return Cursor(*this).Read<uint8_t>(); }

    template <class Value = uint32_t>
    Value Read()
    {
        Value value;
        std::memcpy(&value, resource_.data() + Take(sizeof value).place_, sizeof value);
        return value;
    }

    template <class Value = uint32_t>
    void Expect(std::type_identity_t<Value> value, const char* what)
    {
        Require(Read<Value>() == value, what);
    }

    std::wstring ReadUnits(size_t count)
    {
        std::wstring units(count, L'\0');
        for (wchar_t& unit : units)
            unit = Read<wchar_t>();
        return units;
    }

    Cursor Take(size_t size)
    {
        Require(size <= end_ - place_, "a record passes the end of the one around it");
        Cursor part = *this;
        part.end_ = place_ += size;
        return part;
    }

    /// Takes a tagged record and gives what follows its size.
    Cursor TakeRecord(const char (&tag)[5])
    {
        Require(Cursor(*this).Read<std::array<char, 4>>() == std::array{tag[0], tag[1], tag[2], tag[3]}, tag);
        Take(4);
        return Take(Read() - 8);
    }

    Cursor At(uint32_t offset) const
    {
        Require(offset != 0 && offset % 4 == 0, "an offset is null or misaligned");
        Cursor other(resource_);
        other.Take(offset);
        return other;
    }
    Cursor Follow() { return At(Read()); }

private:
    std::span<const uint8_t> resource_;
    size_t place_ = 0;
    size_t end_;
};

std::string MessageText(HMODULE module, uint32_t id)
{
    wchar_t text[256];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, id,
                                        kUsEnglish, text, std::size(text), nullptr);
    const std::wstring_view line(text, length);
    Require(line.ends_with(L"\r\n"), "a message is not in the message table");
    return Narrow(line.substr(0, length - 2));
}

std::string ReadName(Cursor at)
{
    const uint32_t size = at.Read();
    Require(size >= 8 && size % 4 == 0 && size < 1024, "the size of a name");
    const std::wstring units = at.ReadUnits((size - 4) / 2);
    Require(units.back() == L'\0', "a name is not terminated");
    return Narrow(units.c_str());
}

std::string ReadXmlName(Cursor& at)
{
    const auto stated = at.Read<uint16_t>();
    const std::wstring name = at.ReadUnits(at.Read<uint16_t>());
    at.Expect<uint16_t>(0, "an XML name is not terminated");
    uint32_t hash = 0;
    for (const wchar_t unit : name)
        hash = hash * 65599 + unit;
    Require(stated == static_cast<uint16_t>(hash), "the hash of an XML name");
    return Narrow(name);
}

std::string ReadXmlAttribute(Cursor at)
{
    at.Expect<uint8_t>(0x06, "the attribute token");
    const std::string name = ReadXmlName(at);
    at.Expect<uint16_t>(0x0105, "the string-value token");
    const std::string value = Narrow(at.ReadUnits(at.Read<uint16_t>()));
    Require(at.AtEnd(), "the size of an attribute");
    return ' ' + name + "=\"" + value + '"';
}

std::string ReadXmlElement(Cursor& outer, const std::vector<EventManifest::Field>& fields)
{
    const auto token = outer.Read<uint8_t>();
    Require(token == 0x01 || token == 0x41, "the element token");
    outer.Expect<uint16_t>(0xFFFF, "the dependency of an element");
    Cursor at = outer.Take(outer.Read());

    const std::string name = ReadXmlName(at);
    std::string xml = '<' + name + (token == 0x41 ? ReadXmlAttribute(at.Take(at.Read())) : "") + '>';
    at.Expect<uint8_t>(0x02, "the end of a start tag");
    while (at.Peek() != 0x04) {
        if (at.Peek() != 0x0D) {
            xml += ReadXmlElement(at, fields);
            continue;
        }
        at.Take(1);
        const auto index = at.Read<uint16_t>();
        at.Expect<InType>(fields.at(index).inType, "the type of a substitution");
        xml += '%' + std::to_string(index + 1);
    }
    at.Take(1);
    Require(at.AtEnd(), "the size of an element");
    return xml + "</" + name + '>';
}

EventManifest::Field ReadField(Cursor& at)
{
    EventManifest::Field field;
    at.Expect(0, "the flags of a field");
    field.inType = at.Read<InType>();
    field.outType = at.Read<uint8_t>();
    at.Take(2);
    if (const uint32_t map = at.Read())
        field.map = ReadName(at.At(map).TakeRecord("VMAP").Follow());
    at.Expect(0, "the count and length of a field");
    field.name = ReadName(at.Follow());
    return field;
}

void ReadTemplate(Cursor place, EventManifest::Event& event)
{
    Cursor at = place.TakeRecord("TEMP");
    const uint32_t count = at.Read();
    at.Expect(count, "the second count of a template");
    Cursor fields = at.Follow();
    for (uint32_t i = 0; i < count; ++i)
        event.fields.push_back(ReadField(fields));

    at.Expect(1, "the kind of a template");
    at.Take(sizeof(GUID));
    at.Expect(0x0001010F, "the header of a template's XML");
    event.xml = ReadXmlElement(at, event.fields);
    at.Expect<uint8_t>(0, "the end of a template's XML");
}

EventManifest::Event ReadEvent(HMODULE module, Cursor& at)
{
    EventManifest::Event event;
    event.descriptor = at.Read<EVENT_DESCRIPTOR>();
    at.Expect(0xFFFFFFFF, "an event has a message");
    ReadTemplate(at.Follow(), event);
    at.Expect(0, "an event has an opcode");

    Cursor level = at.Follow();
    level.Expect(event.descriptor.Level, "the level of an event");
    event.level = MessageText(module, level.Read());
    at.Expect(0, "an event has a task");

    at.Expect(1, "an event has not one keyword");
    Cursor keyword = at.Follow().Follow();
    keyword.Expect<uint64_t>(event.descriptor.Keyword, "the keyword of an event");
    keyword.Take(4);
    event.keyword = ReadName(keyword.Follow());
    at.Expect(0, "an event has a channel");
    return event;
}

void ReadEvents(HMODULE module, Cursor list, EventManifest& manifest)
{
    const uint32_t count = list.Read();
    list.Take(4);
    for (uint32_t i = 0; i < count; ++i) {
        EventManifest::Event event = ReadEvent(module, list);
        const uint16_t id = event.descriptor.Id;
        Require(manifest.events.lower_bound(id) == manifest.events.end(), "the events are not sorted");
        manifest.events[id] = std::move(event);
    }
}

void ReadMaps(HMODULE module, Cursor list, EventManifest& manifest)
{
    for (uint32_t count = list.Read(); count > 0; --count) {
        Cursor at = list.Follow().TakeRecord("VMAP");
        const std::string name = ReadName(at.Follow());
        Require(manifest.maps.lower_bound(name) == manifest.maps.end(), "the maps are not sorted");
        auto& texts = manifest.maps[name];
        at.Expect(0, "the kind of a map");
        for (uint32_t entries = at.Read(); entries > 0; --entries) {
            const uint32_t value = at.Read();
            Require(texts.lower_bound(value) == texts.end(), "the values of a map are not sorted");
            texts[value] = MessageText(module, at.Read());
        }
        Require(at.AtEnd(), "the size of a map");
    }
}

std::span<const uint8_t> FindTemplateResource(HMODULE module)
{
    const HRSRC resource = FindResourceExW(module, L"WEVT_TEMPLATE", MAKEINTRESOURCEW(1), kUsEnglish);
    Require(resource != nullptr, "the module has none");
    return {static_cast<const uint8_t*>(LockResource(LoadResource(module, resource))),
            SizeofResource(module, resource)};
}

} // namespace

EventManifest EventManifest::Of(HMODULE module)
{
    constexpr uint32_t kEventList = 4;
    constexpr uint32_t kMapList = 6;

    EventManifest manifest;
    Cursor header = Cursor(FindTemplateResource(module)).TakeRecord("CRIM");
    header.Expect(0x00010003, "the version");
    header.Expect(1, "the number of providers");
    manifest.provider = header.Read<GUID>();

    Cursor provider = header.Follow().TakeRecord("WEVT");
    provider.Take(4);
    for (uint32_t lists = provider.Read(); lists > 0; --lists) {
        const uint32_t kind = provider.Read();
        Cursor list = provider.Follow();
        if (kind == kEventList)
            ReadEvents(module, list.TakeRecord("EVNT"), manifest);
        else if (kind == kMapList)
            ReadMaps(module, list.TakeRecord("MAPS"), manifest);
    }
    return manifest;
}

std::string Narrow(std::wstring_view text)
{
    // No unit takes more than three bytes.
    std::string narrow(text.size() * 3, '\0');
    narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr));
    return narrow;
}

} // namespace kiv::test
