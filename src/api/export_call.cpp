// The frame of an exported function.
#include "api/export_call.h"

#include "trace/debug.h"

#include <atomic>

namespace kiv {
namespace {

constexpr const char* kDebugTag = "KIV";

// The entry line is written before the lock is taken.
std::atomic<uint32_t> g_logLevel = 0;

} // namespace

void ExportCall::SetLogLevel(uint32_t level)
{
    g_logLevel = level;
}

ExportCall::ExportCall(const char* debugName, unsigned reported, EntryLine entryLine) noexcept
    : debugName_(debugName), reported_(reported)
{
    if (entryLine == EntryLine::AtOnce)
        WriteEntryLine();
    KivApiLock.Enter();
}

ExportCall::~ExportCall()
{
    WriteExitLine(debugName_, words_, status_);
    StatusThread::LeaveLockAndJoin();
}

void ExportCall::WriteEntryLine() const
{
    trace::TraceApi(g_logLevel != 0, kDebugTag, "%s\n", debugName_);
}

void ExportCall::WriteExitLine(const char* debugName, const StatusWords& words, KivResultType status)
{
    trace::TraceApi(g_logLevel != 0, kDebugTag, "%s:0x%X:0x%X:0x%X:0x%X:%d\n", debugName, words.oqa, words.zeb,
                    words.hresult, words.lumo, status);
}

void ExportCall::ReadWords(const KesKiv& kesKiv)
{
    if (reported_ & StatusWords::kOqa)
        words_.oqa = kesKiv.GetOqaLastError();
    if (reported_ & StatusWords::kZeb)
        words_.zeb = kesKiv.GetZebLastStatus();
    if (reported_ & StatusWords::kHResult)
        words_.hresult = static_cast<uint32_t>(kesKiv.GetLumoLastHResult());
    if (reported_ & StatusWords::kLumo)
        words_.lumo = kesKiv.GetLumoLastStatus();
}

} // namespace kiv
