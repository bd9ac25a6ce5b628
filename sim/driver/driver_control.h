// How a test steers and questions the simulated graphics driver. Every function may be called from any thread.
//
// The driver is velorgfx.dll, to which dxgi.dll, d3d11.dll, d3d9.dll and dxva2.dll forward. Once loaded it stays
// for the life of the process, so its settings and records outlive an unloading of kesKiv.dll.
//
// Calls have names of the form "Interface::Method" or "Interface::Method(Detail)"; an exported function has its own
// name. Wherever a call is asked for by name, the whole name, "Interface::Method", "Method" or "Detail" will do.
// The details are the same on both versions of Direct3D:
//
//   channel queries     DeviceHandle, Status
//   channel commands    Initialize, CryptoSession, Protection, SharedResource
//   protected path      HeavyMode, GetHandle, SetStreamKey, CleanUp, InvalidateKey
//   decoder extension   those of the protected path, and CountGuids, ListGuids, QueryCaps, CreateService,
//                       DestroyService
//   QueryInterface      the interface asked for, as in "IUnknown::QueryInterface(ID3D11VideoDevice)"
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef velorgfx_EXPORTS
#define DRIVER_CONTROL __declspec(dllexport)
#else
#define DRIVER_CONTROL __declspec(dllimport)
#endif

namespace kiv::driver {

// ---- The machine ----

enum class Monitor {
    None,    ///< Nothing is plugged in.
    Primary, ///< The real primary monitor.
    Second,  ///< A simulated monitor of the same size, directly to the right of the primary one.
    Invalid, ///< A handle on which GetMonitorInfoW fails.
};

struct Adapter {
    /// Empty: the maker's own.
    std::optional<uint32_t> vendor_id = std::nullopt;
    std::string description = "Velor Integrated Graphics";
    /// Direct3D 9Ex sees the first only.
    std::vector<Monitor> outputs = {Monitor::Primary};
};

/// The defaults describe a machine on which both display paths work with pictures of any size. A Direct3D 11 device
/// is made at the first feature level asked for that the hardware has, which is 11_1 and below; only at 11_1 does it
/// protect content.
struct Settings {
    std::vector<Adapter> adapters = {Adapter{}};
    /// The display mode and desktop size that outputs report. Empty: the monitor's true size.
    std::optional<SIZE> display_mode;

    bool hardware_protection = true; ///< The content-protection capability, on both paths.
    bool decryption_blt = true;      ///< The Direct3D 11 capability by which the factory chooses.
    bool overlay = true;             ///< Direct3D 9Ex overlays on the maker's adapters; other makers' have them.

    uint32_t block_alignment = 16;  ///< BlockAlignmentSize. 0 is reported as it is and enforced as 1.
    uint32_t buffer_alignment = 64; ///< BufferAlignmentStart of Direct3D 9Ex; likewise.
    uint32_t pitch_alignment = 64;  ///< A row pitch is the first multiple of this that is wider than the row.

    bool default_usage_cpu_access = false; ///< True: the CPU may reach textures in video memory, as few devices let it.
    bool processor_takes_rgb = true;       ///< False: the video processors do not list 32-bit RGB without alpha.
    bool has_processor = true;             ///< False: DXVA2 lists no video processor.
    bool has_maker_decoder = true;         ///< False: DXVA2 lists other decoders only.
    uint32_t granted_mode = 0x30000;       ///< The answer to a request for heavy mode.
    bool channel_handles = true;           ///< False: channels have the handle 0, as some drivers give them.

    /// What channels present. Empty: the driver's own PKCS #7 blob.
    std::optional<std::vector<uint8_t>> certificate;
};

DRIVER_CONTROL void Configure(const Settings& settings);

/// Default settings; no failure, alteration or hook; no calls, violations or time on record. Objects stay alive.
DRIVER_CONTROL void Reset();

// ---- Trouble ----

inline constexpr unsigned kEveryTime = 0;

/// Makes the `nth` call of that name from now on (counted from 1), or every one, return `result` with its interface
/// outputs null and nothing done. With S_OK that is a driver which claims success and delivers nothing.
/// Only calls that return an HRESULT can fail. Requests add up.
DRIVER_CONTROL void FailCall(std::string_view name, HRESULT result = E_FAIL, unsigned nth = kEveryTime);

/// Likewise for the `nth` failable call from now on, whatever its name: entry nth - 1 of FailableCalls().
DRIVER_CONTROL void FailNthCall(unsigned nth, HRESULT result = E_FAIL);

/// The names of the calls that were made to fail.
DRIVER_CONTROL std::vector<std::string> FailedCalls();

enum class Tag {
    Stale, ///< The answer changes on its way: a channel's tag no longer fits.
    Valid, ///< The driver itself answers so: a channel signs the changed answer.
};

/// Lets `alter` change the data that every call of that name writes: a channel's or protected path's answer, a
/// certificate or its size, a handle, a description, capabilities, flags or the pitch of a mapping.
DRIVER_CONTROL void AlterAnswer(std::string_view name, std::function<void(std::span<uint8_t>)> alter,
                                Tag tag = Tag::Stale);

/// Inverts one byte of those answers that are long enough.
inline void CorruptAnswer(std::string_view name, size_t offset, Tag tag = Tag::Stale)
{
    const auto invert = [offset](std::span<uint8_t> answer) {
        if (offset < answer.size())
            answer[offset] ^= 0xFF;
    };
    AlterAnswer(name, invert, tag);
}

/// Runs `hook` on the caller's thread at the start of every call of that name. It may block: the thread then counts
/// as inside its device, while other threads can still use the driver and this interface.
DRIVER_CONTROL void SetHook(std::string_view name, std::function<void()> hook);

/// Withdraws all failures, alterations and hooks.
DRIVER_CONTROL void ClearTrouble();

/// Ends the protected session of every existing device: its status query says so, its key is gone and it takes no
/// new one. Later devices work.
DRIVER_CONTROL void LoseSession();

// ---- Records ----

/// The calls since Reset or ClearCalls, in order, without AddRef and Release. The lists end after 16,384 calls.
DRIVER_CONTROL std::vector<std::string> Calls();
DRIVER_CONTROL std::vector<std::string> FailableCalls();
/// Exact however many there were.
DRIVER_CONTROL unsigned CallCount(std::string_view name);
DRIVER_CONTROL void ClearCalls();

/// The interface names of the objects to which the caller still holds a reference.
DRIVER_CONTROL std::vector<std::string> LiveObjects();

/// The first hundred things that callers did wrong, each as "call: reason": a wrong length, tag, sequence number or
/// order, padding that is not zero, a released object, two threads inside one device at once. The driver refuses
/// such a call if it can. Once a device has given an altered answer, an empty success or a chosen certificate,
/// nothing but a second thread counts against its caller.
DRIVER_CONTROL std::vector<std::string> Violations();

/// The time spent inside the simulator since Reset or ClearCalls, for a benchmark to subtract.
DRIVER_CONTROL std::chrono::nanoseconds TimeInside();

using Key = std::array<uint8_t, 16>;

/// The key of stream 0 or 1 in the device that last received one; nothing once that session has ended.
DRIVER_CONTROL std::optional<Key> StreamKey(unsigned stream = 0);

// ---- The key exchange without a channel ----

/// Loading the driver mends what Wine lacks, in every module outside the Windows folder, loaded then or later:
/// BCryptEncrypt learns OAEP, and GetMonitorInfoW and MonitorFromWindow learn of Monitor::Second. A program that
/// calls nothing else of the driver calls this, so that it is loaded.
DRIVER_CONTROL void SupplyOaep();

/// The driver's own PKCS #7 blob.
DRIVER_CONTROL std::vector<uint8_t> Certificate();

/// The session key inside a key exchange made for that certificate; nothing when it does not decrypt to one.
DRIVER_CONTROL std::optional<Key> UnwrapSessionKey(std::span<const uint8_t> wrapped);

} // namespace kiv::driver
