// The road to the driver's protected path that leads through the extension call of a DXVA2 decoder.
#pragma once

#include "support/d3d_declarations.h"
#include "support/owners.h"

#include <cstdint>

namespace kiv {

/// The index of the first of `count` GUIDs that equals `wanted`; `count` when there is none, or no list.
uint32_t FindGuidIndex(uint32_t count, const GUID* list, const GUID* wanted);

/// Its operations give `E_POINTER` for a null argument and `E_UNEXPECTED`, without a call to the driver, in the wrong
/// state.
class LumoDecoderDevice {
public:
    enum class State : uint32_t { NotInitialized = 0, Initialized = 1, ServiceCreated = 2 };

    LumoDecoderDevice() = default;
    LumoDecoderDevice(const LumoDecoderDevice&) = delete;
    LumoDecoderDevice& operator=(const LumoDecoderDevice&) = delete;
    ~LumoDecoderDevice() { Release(); }

    State state() const { return state_; }

    /// Makes Velor's private decoder, in place of any earlier one. `E_FAIL` when the driver does not offer it. After a
    /// failure nothing is referenced.
    HRESULT Initialize(IDirect3DDevice9* device);

    /// One extension call.
    HRESULT ExecuteFunction(uint32_t function, void* input, uint32_t inputSize, void* output, uint32_t outputSize);

    /// The driver's key-exchange services. The caller frees `*list` with `CoTaskMemFree`.
    HRESULT GetKeyExchangeGuids(GUID** list, uint32_t* count);

    /// Asks what the service `guid` can do. Any failure of the driver is `E_FAIL`.
    HRESULT QueryCaps(const GUID* guid, void* output, const uint32_t* outputSize);

    /// `output` carries the service word to the driver and back. The state is left for `CLumoDevice` to advance.
    HRESULT CreateService(const GUID* guid, void* output, const uint32_t* outputSize);

    /// Goes back to `State::Initialized`, whatever the driver answers.
    HRESULT DestroyService(const GUID* guid, void* output);

    void Release();

protected:
    State state_ = State::NotInitialized;

private:
    HRESULT MakeDecoder(IDirect3DDevice9* device);
    HRESULT ExecuteOnService(uint32_t function, GUID guid, void* output, uint32_t outputSize);

    ComPtr<IDirectXVideoDecoderService> service_;
    ComPtr<IDirectXVideoDecoder> decoder_;
    ComPtr<IDirect3DSurface9> surface_;
};

} // namespace kiv
