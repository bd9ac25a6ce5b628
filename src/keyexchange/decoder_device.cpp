// The road to the driver's protected path that leads through the extension call of a DXVA2 decoder.
#include "keyexchange/decoder_device.h"

#include "keyexchange/maker_ids.h"

#include <algorithm>

namespace kiv {
namespace {

enum ExtensionFunction : uint32_t {
    kCountKeyExchangeGuids = 1,
    kListKeyExchangeGuids = 2,
    kQueryCaps = 7,
    kCreateService = 8,
    kDestroyService = 9,
};

// The decoder decodes nothing, but cannot be made without a render target.
constexpr UINT kRenderTargetSide = 16;
constexpr auto kRenderTargetFormat = static_cast<D3DFORMAT>(MAKEFOURCC('I', 'M', 'C', '3'));

/// The outcome of a call that must give a list with something in it.
HRESULT RequireEntries(HRESULT hr, UINT count, const void* list)
{
    if (FAILED(hr))
        return hr;
    return count != 0 && list ? S_OK : E_FAIL;
}

HRESULT FindVelorDecoder(IDirectXVideoDecoderService* service)
{
    UINT count = 0;
    UniqueTaskMemory<GUID> guids;
    if (const HRESULT hr = service->GetDecoderDeviceGuids(&count, guids.Put()); FAILED(hr))
        return hr;
    if (FindGuidIndex(count, guids.Get(), &kVelorDecoderGuid) == count)
        return E_FAIL;

    count = 0;
    UniqueTaskMemory<D3DFORMAT> formats;
    const HRESULT hr = service->GetDecoderRenderTargets(kVelorDecoderGuid, &count, formats.Put());
    return RequireEntries(hr, count, formats.Get());
}

} // namespace

uint32_t FindGuidIndex(uint32_t count, const GUID* list, const GUID* wanted)
{
    if (!list || !wanted)
        return count;
    return static_cast<uint32_t>(std::find(list, list + count, *wanted) - list);
}

HRESULT LumoDecoderDevice::Initialize(IDirect3DDevice9* device)
{
    if (!device)
        return E_POINTER;
    Release();
    const HRESULT hr = MakeDecoder(device);
    if (FAILED(hr)) {
        Release();
        return hr;
    }
    state_ = State::Initialized;
    return S_OK;
}

HRESULT LumoDecoderDevice::MakeDecoder(IDirect3DDevice9* device)
{
    HRESULT hr = Delivered(DXVA2CreateVideoService(device, IID_IDirectXVideoDecoderService, &service_), service_);
    if (SUCCEEDED(hr))
        hr = FindVelorDecoder(service_.Get());
    if (FAILED(hr))
        return hr;

    const DXVA2_VideoDesc description{};
    UINT count = 0;
    // The toolchain's record has the wrong size, so the list is taken with the platform's.
    UniqueTaskMemory<Dxva2ConfigPictureDecode> configurations;
    hr = service_->GetDecoderConfigurations(kVelorDecoderGuid, &description, nullptr, &count,
                                            reinterpret_cast<DXVA2_ConfigPictureDecode**>(configurations.Put()));
    hr = RequireEntries(hr, count, configurations.Get());
    if (FAILED(hr))
        return hr;

    hr =
        Delivered(service_->CreateSurface(kRenderTargetSide, kRenderTargetSide, 0, kRenderTargetFormat, D3DPOOL_DEFAULT,
                                          0, DXVA2_VideoDecoderRenderTarget, surface_.GetAddressOf(), nullptr),
                  surface_);
    if (FAILED(hr))
        return hr;
    return Delivered(service_->CreateVideoDecoder(kVelorDecoderGuid, &description,
                                                  reinterpret_cast<DXVA2_ConfigPictureDecode*>(configurations.Get()),
                                                  surface_.GetAddressOf(), 1, decoder_.GetAddressOf()),
                     decoder_);
}

HRESULT LumoDecoderDevice::ExecuteFunction(uint32_t function, void* input, uint32_t inputSize, void* output,
                                           uint32_t outputSize)
{
    if (!decoder_)
        return E_UNEXPECTED;
    DXVA2_DecodeExtensionData extension{function, input, inputSize, output, outputSize};
    const DXVA2_DecodeExecuteParams parameters{0, nullptr, &extension};
    return decoder_->Execute(&parameters);
}

// The GUID is a copy because the driver receives its input as writable.
HRESULT LumoDecoderDevice::ExecuteOnService(uint32_t function, GUID guid, void* output, uint32_t outputSize)
{
    return ExecuteFunction(function, &guid, sizeof(guid), output, outputSize);
}

HRESULT LumoDecoderDevice::GetKeyExchangeGuids(GUID** list, uint32_t* count)
{
    if (!list || !count)
        return E_POINTER;
    *list = nullptr;
    *count = 0;
    if (!decoder_ || state_ == State::NotInitialized)
        return E_UNEXPECTED;

    uint32_t offered = 0;
    if (FAILED(ExecuteFunction(kCountKeyExchangeGuids, nullptr, 0, &offered, sizeof(offered))) || offered == 0)
        return E_FAIL;
    if (offered > UINT32_MAX / sizeof(GUID))
        return E_OUTOFMEMORY;
    const uint32_t size = offered * sizeof(GUID);
    UniqueTaskMemory<GUID> guids(static_cast<GUID*>(CoTaskMemAlloc(size)));
    if (!guids)
        return E_OUTOFMEMORY;
    std::fill_n(guids.Get(), offered, GUID{});
    if (FAILED(ExecuteFunction(kListKeyExchangeGuids, nullptr, 0, guids.Get(), size)))
        return E_FAIL;

    *list = guids.Detach();
    *count = offered;
    return S_OK;
}

HRESULT LumoDecoderDevice::QueryCaps(const GUID* guid, void* output, const uint32_t* outputSize)
{
    if (!guid || !output || !outputSize)
        return E_POINTER;
    if (!decoder_ || state_ == State::NotInitialized)
        return E_UNEXPECTED;
    return FAILED(ExecuteOnService(kQueryCaps, *guid, output, *outputSize)) ? E_FAIL : S_OK;
}

HRESULT LumoDecoderDevice::CreateService(const GUID* guid, void* output, const uint32_t* outputSize)
{
    if (!guid || !output || !outputSize)
        return E_POINTER;
    if (!decoder_ || state_ != State::Initialized)
        return E_UNEXPECTED;
    return ExecuteOnService(kCreateService, *guid, output, *outputSize);
}

HRESULT LumoDecoderDevice::DestroyService(const GUID* guid, void* output)
{
    if (!guid)
        return E_POINTER;
    if (!decoder_ || state_ != State::ServiceCreated)
        return E_UNEXPECTED;
    state_ = State::Initialized;
    return ExecuteOnService(kDestroyService, *guid, output, 0);
}

void LumoDecoderDevice::Release()
{
    decoder_.Reset();
    service_.Reset();
    surface_.Reset();
    state_ = State::NotInitialized;
}

} // namespace kiv
