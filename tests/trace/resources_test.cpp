// The resources by which Windows decodes the events of the built library.
#include "support/event_manifest.h"
#include "support/owners.h"
#include "trace/events.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// As a trace consumer opens it: none of its code runs.
EventManifest ManifestOfTheLibrary()
{
    const UniqueModule library(LoadLibraryExW(L"kesKiv.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!library)
        throw std::runtime_error("cannot open kesKiv.dll");
    return EventManifest::Of(library.Get());
}

// "Name:in-type/out-type:map" for each field.
std::string Describe(const EventManifest::Event& event)
{
    std::string text;
    for (const EventManifest::Field& field : event.fields) {
        text += (text.empty() ? "" : " ") + field.name + ':' + std::to_string(static_cast<int>(field.inType)) + '/' +
                std::to_string(field.outType) + (field.map.empty() ? "" : ':' + field.map);
    }
    return text;
}

TEST(TraceResources, DeclareEveryEventOfTheProvider)
{
    const EventManifest manifest = ManifestOfTheLibrary();
    const GUID provider = VELOR_ETW_PROVIDER_GUID;
    EXPECT_TRUE(manifest.provider == provider);
    EXPECT_EQ(manifest.events.size(), 149U);

    const std::map<uint64_t, std::string> keywords = {{1, "KivApi"}, {2, "KesKiv"}, {4, "KivLumo"}};
    for (const auto& [id, event] : manifest.events) {
        SCOPED_TRACE(id);
        const bool verbose = id == 11 || id == 12 || id == 67;
        EXPECT_EQ(event.descriptor.Level, verbose ? 5 : 4);
        EXPECT_EQ(event.level, verbose ? "Verbose" : "Information");
        EXPECT_EQ(event.keyword, keywords.at(event.descriptor.Keyword));
        const std::string fields = Describe(event);
        EXPECT_TRUE(fields.starts_with("Function:8/8:KivFunctionName State:1/1") ||
                    fields.starts_with("Function:8/8:KivFunctionName State:8/8:KivMessage"))
            << fields;
    }

    const std::pair<uint16_t, const char*> endings[] = {
        {1, " CommsConfig:8/8:CommsMode AppletId:2/1"},
        {25, " SessionHandle:20/18 KeyLen:6/6 pKey:16/19"},
        {2, " AppletInstanceId:21/19 KivResult:8/8:KivResultType"},
        {56, " LumoEpidStatus:20/18:LumoEpidStatusType KivResult:8/8:KivResultType"},
        {78, " KivImageType:4/4:KivImageTypeMap"},
        {99, " scaleFactorX:11/11 scaleFactorY:11/11"},
    };
    for (const auto& [id, ending] : endings)
        EXPECT_TRUE(Describe(manifest.events.at(id)).ends_with(ending)) << Describe(manifest.events.at(id));
    EXPECT_EQ(manifest.events.at(52).xml, R"(<EventData><Data Name="Function">%1</Data><Data Name="State">%2</Data>)"
                                          R"(<Data Name="KivResult">%3</Data></EventData>)");
}

TEST(TraceResources, HaveATextForEveryMappedValue)
{
    const struct {
        const char* map;
        size_t values;
        uint32_t last;
        const char* lastText;
    } cases[] = {
        {"CommsMode", 3, 8, "KIV_COMMSSESSION_SHARED_FAIL_FIX"},
        {"KivFunctionName", 149, 156, "ReadRegString"},
        {"KivImageTypeMap", 4, 4, "Custom Image"},
        {"KivMessage", 154, 153, "KesKiv session zeb send receive failed"},
        {"KivResultType", 55, 54, "KIV_E_INVALID_STATUS"},
        {"LumoEpidStatusType", 58, 0x701F, "LUMO_STATUS_GET_MCX_CAPS_FAILED"},
    };
    const EventManifest manifest = ManifestOfTheLibrary();
    EXPECT_EQ(manifest.maps.size(), std::size(cases));
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.map);
        const auto& texts = manifest.maps.at(expected.map);
        EXPECT_EQ(texts.size(), expected.values);
        EXPECT_EQ(texts.at(expected.last), expected.lastText);
    }
}

} // namespace
} // namespace kiv::test
