// dxgi.dll: the factory, its adapters and their outputs.
#include "com.h"
#include "machine.h"

namespace kiv::driver {
namespace {

class DxgiOutput : public Com<DxgiOutput> {
public:
    explicit DxgiOutput(Monitor monitor) : monitor_(monitor) { EXPOSE(IDXGIOutput); }

    static void Fill(IDXGIOutputVtbl& table) { IMPLEMENT(GetDesc); }

private:
    HRESULT GetDesc(Call& call, DXGI_OUTPUT_DESC* out)
    {
        return call.Give(out, {L"\\\\.\\DISPLAY", DesktopOf(monitor_), monitor_ != Monitor::None,
                               DXGI_MODE_ROTATION_IDENTITY, HandleOf(monitor_)});
    }

    const Monitor monitor_;
};

class DxgiAdapter : public Com<DxgiAdapter> {
public:
    explicit DxgiAdapter(Adapter adapter) : adapter_(std::move(adapter)) { EXPOSE(IDXGIAdapter); }

    static void Fill(IDXGIAdapterVtbl& table)
    {
        IMPLEMENT(EnumOutputs);
        IMPLEMENT(GetDesc);
    }

private:
    HRESULT EnumOutputs(UINT index, IDXGIOutput** out)
    {
        if (index >= adapter_.outputs.size())
            return DXGI_ERROR_NOT_FOUND;
        Create<DxgiOutput>(out, adapter_.outputs[index]);
        return S_OK;
    }

    HRESULT GetDesc(Call& call, DXGI_ADAPTER_DESC* out)
    {
        DXGI_ADAPTER_DESC description{};
        const std::string& text = adapter_.description;
        std::copy_n(text.begin(), std::min(text.size(), std::size(description.Description) - 1),
                    description.Description);
        description.VendorId = VendorOf(adapter_);
        return call.Give(out, description);
    }

    const Adapter adapter_;
};

class DxgiFactory : public Com<DxgiFactory> {
public:
    DxgiFactory() { EXPOSE(IDXGIFactory); }

    static void Fill(IDXGIFactoryVtbl& table) { IMPLEMENT(EnumAdapters); }

private:
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** out)
    {
        const std::vector<Adapter>& adapters = TheState().settings.adapters;
        if (index >= adapters.size())
            return DXGI_ERROR_NOT_FOUND;
        Create<DxgiAdapter>(out, adapters[index]);
        return S_OK;
    }
};

} // namespace

DRIVER_ENTRY VelorCreateDXGIFactory(const GUID& iid, void** out)
{
    binding::ClearOutput(out);
    return RunEntry("CreateDXGIFactory", [&](Call&) {
        Require(iid == IID_IDXGIFactory, "unknown interface", E_NOINTERFACE);
        Create<DxgiFactory>(out);
        return S_OK;
    });
}

} // namespace kiv::driver
