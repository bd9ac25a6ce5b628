// A module's compiled event manifest, read from its resources as a trace consumer would read it.
#pragma once

#include <windows.h>
#include <evntprov.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv::test {

enum class InType : uint8_t {
    UnicodeString = 1,
    AnsiString = 2,
    UInt8 = 4,
    UInt16 = 6,
    Int32 = 7,
    UInt32 = 8,
    Int64 = 9,
    UInt64 = 10,
    Float = 11,
    Boolean = 13,
    Pointer = 16,
    HexInt32 = 20,
    HexInt64 = 21,
};

struct EventManifest {
    struct Field {
        std::string name;
        InType inType = {};
        uint8_t outType = 0;
        std::string map; ///< empty without one
    };

    struct Event {
        EVENT_DESCRIPTOR descriptor = {};
        std::string level; ///< its text in the message table
        std::string keyword;
        std::vector<Field> fields;
        /// The template's binary XML as text, with %1 for the first field.
        std::string xml;
    };

    /// Reads the WEVT_TEMPLATE resource and, through `FormatMessage`, the texts that it refers to.
    /// Throws when one is missing or malformed.
    static EventManifest Of(HMODULE module);

    GUID provider = {};
    std::map<uint16_t, Event> events;
    /// For each map's name, the text of each value.
    std::map<std::string, std::map<uint32_t, std::string>> maps;
};

/// UTF-8.
std::string Narrow(std::wstring_view text);

} // namespace kiv::test
