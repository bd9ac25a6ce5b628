// The host interface: handles and sessions, the way to each session's applet, and a test's orders and records.
#pragma once

#include "applet.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace sim::applet {

class Host final : public Control {
public:
    /// Runs an entry point's `work`, one of the functions below, unless a test has ordered the call to fail.
    uint32_t Call(Entry entry, const std::function<uint32_t()>& work) noexcept;

    uint32_t Initialize(void** handle, void* reserved, uint32_t flags);
    uint32_t Deinit(void* handle);
    uint32_t CreateSession(void* handle, const char* name, uint32_t flags, void* reserved, uint32_t* session);
    uint32_t CloseSession(void* handle, uint32_t* session);
    uint32_t SendAndRecv(void* handle, uint32_t session, int32_t command, zeb::DataBuffer* buffer, void* reserved);
    uint32_t GetSessionInfo(void* handle, uint32_t session, zeb::SessionInfo* info);

    void Reset() override;
    void ClearRecords() override;
    void Seed(uint32_t seed) override;
    std::vector<Request> Requests() const override;
    std::vector<Arrival> Arrivals() const override;
    unsigned Calls(Entry entry) const override;
    unsigned TotalCalls() const override;
    size_t OpenHandles() const override;
    std::vector<SessionRecord> OpenSessions() const override;
    std::string LastPin() const override;
    IssuedWindow LastWindow() const override;
    std::vector<std::string> Violations() const override;
    std::chrono::nanoseconds TimeInside() const override;
    void FailCall(unsigned n, uint32_t code) override;
    void FailNext(Entry entry, uint32_t code, unsigned skip) override;
    void AnswerNext(const Bytes& answer, unsigned skip) override;
    void RefuseNext(uint32_t applet_status, unsigned skip) override;
    void SetAnswerHook(AnswerHook hook) override;
    void RefuseSharedSessions(bool refuse) override;
    uint32_t AddForeignSession() override;
    void AbortSession(uint32_t session) override;

private:
    struct Session {
        void* owner = nullptr; ///< the handle that created it; none for another process's
        bool shared = true;
        bool foreign = false;
        bool aborted = false;
        Applet applet;
    };
    struct Failure {
        std::optional<Entry> entry; ///< none for any
        uint32_t code;
        unsigned skip;
    };
    /// What a request is answered with in place of the applet's own answer.
    struct Reply {
        Bytes bytes;
        std::optional<Status> refusal;
        unsigned skip;
    };
    struct Records {
        std::deque<Request> requests;
        std::deque<Arrival> arrivals;
        std::map<Entry, unsigned> calls;
        std::vector<std::string> violations;
        std::chrono::nanoseconds time{};
    };
    struct State {
        std::set<void*> handles;
        std::map<uint32_t, Session> sessions;
        std::vector<Failure> failures;
        std::deque<Reply> replies;
        AnswerHook hook;
        bool refuse_shared = false;
        Workbench bench;
        Records records;
    };

    /// The state, locked until the end of the expression.
    template <class Data>
    struct Locked {
        std::unique_lock<std::recursive_mutex> lock;
        Data* data;
        Data* operator->() const { return data; }
    };
    Locked<State> Lock() { return {std::unique_lock(mutex_), &state_}; }
    Locked<const State> Lock() const { return {std::unique_lock(mutex_), &state_}; }

    void RequireHandle(void* handle) const;
    /// The open session, if `handle` may use it.
    Session* Find(void* handle, uint32_t session);
    void Note(const Refusal& refusal);
    std::optional<uint32_t> TakeFailure(Entry entry);
    /// None when a direct request is refused.
    std::optional<Bytes> Exchange(const Request& request, Applet& applet);
    /// A new arrival, as yet with its bytes alone.
    Arrival& Arrive(const Request& request);

    mutable std::recursive_mutex mutex_;
    State state_;
    // Not reset, so that a stale handle is never taken for a new one.
    uintptr_t last_handle_ = 0x5EB00000;
    uint32_t last_session_ = 0x1000;
};

} // namespace sim::applet
