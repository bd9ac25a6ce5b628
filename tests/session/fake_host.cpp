// A scripted host interface for the portable code.
#include "session/fake_host.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

FakeHost* g_host = nullptr;

template <class Item>
Item Next(std::deque<Item>& script)
{
    if (script.empty())
        return {};
    Item item = script.front();
    script.pop_front();
    return item;
}

ZebResult Initialize(ZebHandle* handle, void*, uint32_t)
{
    *handle = g_host;
    return kZebSuccess;
}

ZebResult Deinit(ZebHandle)
{
    return kZebSuccess;
}

ZebResult Create(ZebHandle, const char*, uint32_t sharing, void*, uint32_t* session)
{
    g_host->sharingAsked.push_back(sharing);
    *session = FakeHost::kSession; // even when it fails
    return Next(g_host->createResults);
}

ZebResult Close(ZebHandle, uint32_t*)
{
    ++g_host->closes;
    return g_host->closeResult;
}

ZebResult Exchange(ZebHandle handle, uint32_t session, int32_t command, ZebDataBuffer* buffer, int32_t*)
{
    EXPECT_EQ(handle, g_host);
    EXPECT_EQ(session, FakeHost::kSession);
    g_host->calls.push_back(
        {command, ByteVector(buffer->transmit, buffer->transmit + buffer->transmitLength), buffer->receive,
         buffer->receiveLength,
         ByteVector(buffer->receive, buffer->receive + (buffer->receive ? buffer->receiveLength : 0))});
    const FakeHost::Reply reply = Next(g_host->replies);
    std::copy_n(reply.bytes.begin(), std::min<size_t>(reply.bytes.size(), buffer->receiveLength), buffer->receive);
    buffer->receiveLength = reply.reportedLength.value_or(reply.bytes.size());
    return reply.result;
}

ZebResult GetInfo(ZebHandle, uint32_t session, ZebSessionInfo* info)
{
    g_host->infoAsked.push_back(session);
    info->state = g_host->state;
    return g_host->infoResult;
}

} // namespace

ByteVector Framed(ByteVector payload, uint32_t appletStatus)
{
    char trailer[40];
    const auto length = static_cast<unsigned>(payload.size());
    std::snprintf(trailer, sizeof trailer, "00010000 0065 %04x %08x %04x", length + 6, appletStatus, length);
    for (const uint8_t byte : FromHex(trailer))
        payload.push_back(byte);
    return payload;
}

FakeHost::FakeHost()
{
    g_host = this;
    InitializeHostInterface({Initialize, Deinit, Create, Close, Exchange, GetInfo});
}

FakeHost::~FakeHost()
{
    DeinitializeHostInterface();
    g_host = nullptr;
}

Conversation::Conversation(uint32_t commsMode) : direct(commsMode == kDirect)
{
    uint32_t id = 0;
    EXPECT_EQ(applet.CreateSession("applet", &id, commsMode, nullptr), kZebSuccess);
    const KivProps props = {nullptr, 0, id};
    const EstablishParams params = {id, &props, &applet};
    EXPECT_EQ(session.EstablishSession(&params), KIV_S_SUCCESS);
}

} // namespace kiv::test
