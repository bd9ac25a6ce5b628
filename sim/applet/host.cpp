// The work of the six entry points.
#include "host.h"

#include <algorithm>
#include <cstring>

namespace sim::applet {

uint32_t Host::Call(Entry entry, const std::function<uint32_t()>& work) noexcept
{
    const std::lock_guard lock(mutex_);
    const auto start = std::chrono::steady_clock::now();
    uint32_t code = zeb::kBadCall;
    try {
        ++state_.records.calls[entry];
        const std::optional<uint32_t> failure = TakeFailure(entry);
        code = failure ? *failure : work();
    } catch (const Refusal& refusal) {
        Note(refusal);
    } catch (const std::bad_alloc&) {
        code = zeb::kOutOfMemory;
    }
    if (entry == Entry::SendAndRecv && code != zeb::kSuccess) {
        for (auto& [handle, session] : state_.sessions)
            session.applet.Interrupt();
    }
    state_.records.time += std::chrono::steady_clock::now() - start;
    return code;
}

std::optional<uint32_t> Host::TakeFailure(Entry entry)
{
    std::optional<uint32_t> code;
    for (auto failure = state_.failures.begin(); failure != state_.failures.end();) {
        const bool concerned = failure->entry.value_or(entry) == entry;
        if (concerned && failure->skip == 0 && !code) {
            code = failure->code;
            failure = state_.failures.erase(failure);
            continue;
        }
        if (concerned && failure->skip > 0)
            --failure->skip;
        ++failure;
    }
    return code;
}

void Host::Note(const Refusal& refusal)
{
    if (refusal.violation)
        state_.records.violations.emplace_back(refusal.violation);
}

void Host::RequireHandle(void* handle) const
{
    Require(state_.handles.contains(handle), "the handle is not one that ZEB_Initialize gave out");
}

Host::Session* Host::Find(void* handle, uint32_t session)
{
    const auto found = state_.sessions.find(session);
    if (found == state_.sessions.end() || (!found->second.foreign && found->second.owner != handle))
        return nullptr;
    return &found->second;
}

uint32_t Host::Initialize(void** handle, void* reserved, uint32_t flags)
{
    Require(handle && !reserved && flags == 0, "ZEB_Initialize has a wrong argument");
    *handle = *state_.handles.insert(reinterpret_cast<void*>(++last_handle_)).first;
    return zeb::kSuccess;
}

uint32_t Host::Deinit(void* handle)
{
    // Cleaning up after a failed initialisation is in vain, but no offence.
    if (!handle)
        return zeb::kBadCall;
    RequireHandle(handle);
    state_.handles.erase(handle);
    // The host interface ends what it opened.
    std::erase_if(state_.sessions, [&](const auto& entry) { return entry.second.owner == handle; });
    return zeb::kSuccess;
}

uint32_t Host::CreateSession(void* handle, const char* name, uint32_t flags, void* reserved, uint32_t* session)
{
    constexpr size_t kLongestName = 32;
    RequireHandle(handle);
    Require(name && flags <= zeb::kSharedSession && !reserved && session, "ZEB_CreateSession has a wrong argument");
    Require(strnlen(name, kLongestName + 1) <= kLongestName, "the applet's name is too long");
    if (std::strcmp(name, kAppletName) != 0)
        return zeb::kNoSuchApplet;
    const bool shared = flags == zeb::kSharedSession;
    if (shared && state_.refuse_shared)
        return zeb::kSharedNotSupported;
    Session& created = state_.sessions[++last_session_];
    created.owner = handle;
    created.shared = shared;
    *session = last_session_;
    return zeb::kSuccess;
}

uint32_t Host::CloseSession(void* handle, uint32_t* session)
{
    RequireHandle(handle);
    Require(session && Find(handle, *session), "a session is closed that is not open");
    Require(!state_.sessions[*session].foreign, "another process's session is closed");
    state_.sessions.erase(*session);
    *session = 0;
    return zeb::kSuccess;
}

uint32_t Host::GetSessionInfo(void* handle, uint32_t session, zeb::SessionInfo* info)
{
    RequireHandle(handle);
    Require(info, "ZEB_GetSessionInfo has no record to fill");
    const Session* found = Find(handle, session);
    const bool active = found && !found->aborted;
    *info = {active ? zeb::SessionInfo::kActive : zeb::SessionInfo::kAbsent,
             active && found->shared ? zeb::kSharedSession : 0,
             {}};
    return zeb::kSuccess;
}

uint32_t Host::SendAndRecv(void* handle, uint32_t session, int32_t command, zeb::DataBuffer* buffer, void* reserved)
{
    RequireHandle(handle);
    Require(buffer && !reserved, "ZEB_SendAndRecv2 has a wrong argument");
    Require((buffer->transmit || !buffer->transmit_length) && (buffer->receive || !buffer->receive_length),
            "a buffer has a length and no address");
    const Request request{session, command, Bytes(buffer->transmit, buffer->transmit + buffer->transmit_length),
                          buffer->receive_length};
    if (state_.records.requests.size() == kRequestsKept)
        state_.records.requests.pop_front();
    state_.records.requests.push_back(request);
    Session* open = Find(handle, session);
    Require(open, "a message is sent to a session that is not open");
    if (open->aborted)
        return zeb::kSessionAborted;

    std::optional<Bytes> answer = Exchange(request, open->applet);
    if (!answer)
        return zeb::kAppletRefused;
    buffer->receive_length = answer->size();
    if (answer->size() > request.capacity)
        return zeb::kBufferTooSmall;
    // A copy, since a hook may replace itself.
    if (const AnswerHook hook = state_.hook)
        hook(request, *answer, buffer->receive_length);
    std::copy_n(answer->begin(), std::min<size_t>(answer->size(), request.capacity), buffer->receive);
    return zeb::kSuccess;
}

Arrival& Host::Arrive(const Request& request)
{
    std::deque<Arrival>& arrivals = state_.records.arrivals;
    if (arrivals.size() == kRequestsKept)
        arrivals.pop_front();
    Arrival& arrival = arrivals.emplace_back();
    arrival.command = request.command;
    arrival.framed = IsFramed(request);
    arrival.payload = request.bytes;
    return arrival;
}

namespace {

void ReadHeader(Arrival& arrival, const Message& message)
{
    if (const std::optional<Header>& header = message.header) {
        arrival.context = header->context;
        arrival.data_type = header->data_type;
        arrival.payload_length = header->payload_length;
    }
    arrival.payload.assign(message.payload.begin(), message.payload.end());
    arrival.room = message.room;
}

} // namespace

std::optional<Bytes> Host::Exchange(const Request& request, Applet& applet)
{
    const bool framed = IsFramed(request);
    Arrival& arrival = Arrive(request);
    try {
        if (!state_.replies.empty() && state_.replies.front().skip-- == 0) {
            Reply reply = std::move(state_.replies.front());
            state_.replies.pop_front();
            try {
                ReadHeader(arrival, Unframe(request));
            } catch (const Refusal&) { // not looked at
            }
            if (reply.refusal)
                throw Refusal{*reply.refusal};
            return std::move(reply.bytes);
        }
        const Message message = Unframe(request);
        ReadHeader(arrival, message);
        Bytes payload = applet.Answer(request.command, message, state_.bench, arrival);
        return framed ? Frame(std::move(payload), Status::Ok) : std::move(payload);
    } catch (const Refusal& refusal) {
        Note(refusal);
        return framed ? std::optional(Frame({}, refusal.status)) : std::nullopt;
    }
}

} // namespace sim::applet
