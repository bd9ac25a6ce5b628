// What every exported function does around its own work: the lock, the debug lines, the look-up of a session, and
// the barrier against exceptions.
#pragma once

#include "api/library.h"
#include "core/api_lock.h"
#include "trace/trace.h"

#include <new>

namespace kiv {

/// The last-status words of an export's exit line.
struct StatusWords {
    enum : unsigned { kNone = 0, kOqa = 1, kZeb = 2, kHResult = 4, kLumo = 8, kAll = 15 };

    int32_t oqa = 0;
    ZebWord zeb = 0;
    uint32_t hresult = 0;
    uint32_t lumo = 0;
};

/// Holds KivApiLock for as long as it lives:
///
///     ExportCall call("KIVClearButton");
///     const trace::Scope scope(Fn::KIVClearInput, ev::ClearInputEnter, sessionHandle, imageId);
///     call.OnSession(sessionHandle, [&](KesKiv& kesKiv) { return kesKiv.Clear(imageId); });
///     return call.Exit(scope, ev::ClearInputExit);
class ExportCall {
public:
    enum class EntryLine { AtOnce, Later };

    /// Any level but 0 turns the entry and exit lines on.
    static void SetLogLevel(uint32_t level);
    static void WriteExitLine(const char* debugName, const StatusWords& words, KivResultType status);

    /// `reported` says which words `OnSession` reads back from the library object.
    explicit ExportCall(const char* debugName, unsigned reported = StatusWords::kNone,
                        EntryLine entryLine = EntryLine::AtOnce) noexcept;
    ExportCall(const ExportCall&) = delete;
    ~ExportCall();

    void WriteEntryLine() const;

    /// Makes `status` the call's result.
    KivResultType Answer(KivResultType status) { return status_ = status; }

    /// Answers what `operation` returns, or what it throws as a status. A call from within another export is
    /// refused: it would find the state half changed, or free what that one is working on.
    template <class Operation>
    KivResultType Run(Operation operation) noexcept
    {
        if (KivApiLock.IsNested())
            return Answer(KIV_E_FAILURE);
        try {
            return Answer(operation());
        } catch (const std::bad_alloc&) {
            return Answer(KIV_E_MEMORY);
        } catch (...) {
            return Answer(KIV_E_FAILURE);
        }
    }

    /// Runs `operation` on the library object of a session, or answers `unknownSession`.
    template <class Operation>
    KivResultType OnSession(uint32_t sessionHandle, Operation operation,
                            KivResultType unknownSession = KIV_E_INVALID_SESSION_HANDLE) noexcept
    {
        const std::shared_ptr<KesKiv> kesKiv = FindKesKivBySession(sessionHandle);
        if (!kesKiv)
            return Answer(unknownSession);
        Run([&] { return operation(*kesKiv); });
        ReadWords(*kesKiv);
        return status_;
    }

    /// Writes an Exit event whose last field is the result, and hands the result back.
    template <class Event, class... Fields>
    KivResultType Exit(const trace::Scope& scope, const Event& event, Fields... fields) const
    {
        scope.Exit(event, fields..., status_);
        return status_;
    }

    StatusWords& words() { return words_; }

private:
    void ReadWords(const KesKiv& kesKiv);

    TerminationShield shield_;
    const char* debugName_;
    unsigned reported_;
    StatusWords words_;
    KivResultType status_ = KIV_E_FAILURE;
};

} // namespace kiv
