// The hardware's protected path, which takes in this order: heavy mode, the request for its handle, stream keys.
#pragma once

#include "ciphers.h"

namespace kiv::driver {

class ProtectedPath {
public:
    /// Runs one of the driver's functions 512 to 526. It begins the call.
    HRESULT Execute(Call& call, uint32_t function, Bytes input, MutableBytes output);

    /// The same, for a function wrapped in the data of a crypto session's key-exchange call.
    HRESULT ExecuteWrapped(Call& call, Bytes block);

    /// A decoder's service runs in heavy mode from its creation on.
    void EnterHeavyMode(uint32_t mode);

    /// Back to the start, without keys.
    void Close();

    bool Lost() const { return sessions_lost_ != TheState().sessions_lost; }

    /// Null when that stream has none.
    const Key* StreamKey(unsigned stream) const;

private:
    enum class Stage { Idle, Heavy, HandleFetched };

    HRESULT HeavyMode(Call& call, Bytes input, MutableBytes output);
    HRESULT GetHandle(Call& call, Bytes input, MutableBytes output);
    HRESULT SetStreamKey(Call& call, Bytes record, MutableBytes output);
    HRESULT CleanUp(Call& call, Bytes input, MutableBytes output);
    HRESULT InvalidateKey(Call& call, Bytes input, MutableBytes output);

    Stage stage_ = Stage::Idle;
    uint32_t mode_ = 0;
    std::array<std::optional<SecretKey>, 2> keys_;
    const unsigned sessions_lost_ = TheState().sessions_lost;
};

/// The highest mode that a caller knows of.
inline constexpr uint32_t kHeavyMode = 0x30000;

} // namespace kiv::driver
