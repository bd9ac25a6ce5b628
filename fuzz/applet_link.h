// An established firmware session whose host interface is a function of the fuzzer's.
#pragma once

#include "session/firmware_session.h"

#include <cstdlib>
#include <functional>

namespace kiv::fuzz {

// Sets up a session whose host interface is a table of small lambdas, in which only the exchange
// call does real work: it passes the buffer to the function given to the constructor. Input for
// replies is read through a helper that yields 0 at the end, so a short input still runs to
// completion.
inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}

/// The next integer of the input, or 0 once that has run out.
template <class Integer>
Integer Next(ByteReader& input)
{
    Integer value = 0;
    return input.Read(value) ? value : 0;
}

struct AppletLink {
    using Peer = std::function<ZebResult(ZebDataBuffer& buffer)>;

    AppletLink(bool direct, Peer exchange) : peer(std::move(exchange))
    {
        // The lambdas below capture nothing, so they find the peer through this static pointer. It
        // must be set before the session is established, and a second link alive at once would
        // take over the exchanges of the first.
        current = this;
        InitializeHostInterface({
            .ZEB_Initialize = [](ZebHandle*, void*, uint32_t) { return kZebSuccess; },
            .ZEB_Deinit = [](ZebHandle) { return kZebSuccess; },
            .ZEB_CreateSession = nullptr,
            .ZEB_CloseSession = nullptr,
            .ZEB_SendAndRecv2 = [](ZebHandle, uint32_t, int32_t, ZebDataBuffer* buffer,
                                   int32_t*) { return current->peer(*buffer); },
            .ZEB_GetSessionInfo = [](ZebHandle, uint32_t, ZebSessionInfo*) { return kZebSuccess; },
        });
        uint32_t adopted = 1;
        applet.CreateSession(nullptr, &adopted, direct ? KIV_COMMSMODE_DIRECT : 0, nullptr);
        const EstablishParams params = {adopted, nullptr, &applet};
        Require(session.EstablishSession(&params) == KIV_S_SUCCESS);
    }
    ~AppletLink() { DeinitializeHostInterface(); }

    static inline AppletLink* current = nullptr;
    Peer peer;
    ZebSession applet;
    KesKivSession session;
};

} // namespace kiv::fuzz
