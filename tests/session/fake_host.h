// A scripted host interface for the portable code, and a firmware session on top of it.
#pragma once

#include "session/firmware_session.h"
#include "support/files.h"

#include <deque>

namespace kiv::test {

inline constexpr uint32_t kFramed = 0;
inline constexpr uint32_t kDirect = KIV_COMMSMODE_DIRECT;

/// `payload` with a correct trailer.
ByteVector Framed(ByteVector payload, uint32_t appletStatus = 0);

/// The process's host interface while it lives.
struct FakeHost {
    static constexpr uint32_t kSession = 0x5E55;

    struct Reply {
        ByteVector bytes; ///< as many as fit are written
        std::optional<uint32_t> reportedLength = {};
        ZebResult result = kZebSuccess;
    };

    struct Call {
        int32_t command;
        ByteVector request;
        const uint8_t* receive;
        uint32_t capacity;
        ByteVector arrived; ///< what the receive buffer held when the request came
    };

    FakeHost();
    ~FakeHost();

    std::deque<Reply> replies; ///< without one, an exchange receives nothing
    std::deque<ZebResult> createResults;
    ZebResult closeResult = kZebSuccess;
    ZebResult infoResult = kZebSuccess;
    uint32_t state = ZebSessionInfo::kActive;

    std::vector<Call> calls;
    std::vector<uint32_t> sharingAsked;
    std::vector<uint32_t> infoAsked; ///< the sessions whose information was asked for
    int closes = 0;
};

/// An established firmware session.
struct Conversation {
    explicit Conversation(uint32_t commsMode);

    /// Queues a successful answer in the session's mode.
    void Answer(const ByteVector& payload) { host.replies.push_back({direct ? payload : Framed(payload)}); }

    const bool direct;
    FakeHost host;
    ZebSession applet;
    KesKivSession session;
};

} // namespace kiv::test
