// A caller of the simulated driver that owes nothing to the library, and that can be made to misbehave.
#pragma once

#include "driver/driver_control.h"
#include "support/d3d_declarations.h"
#include "support/files.h"
#include "support/window.h"

#include <wrl/client.h>

namespace kiv::test {

using Microsoft::WRL::ComPtr;
using Words = std::vector<uint32_t>;

/// One of the driver's functions 512 to 526.
struct PathRequest {
    uint32_t function;
    Words input;
    size_t output_bytes;
};

PathRequest HeavyMode();
PathRequest GetHandle();
PathRequest SetKey(const ByteVector& key);

/// The only Direct3D 9Ex device that the driver makes: the protected path's overlay, for a window of that size.
inline constexpr DWORD kBehaviour9 = D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
D3DPRESENT_PARAMETERS OverlayChain(HWND window, UINT width, UINT height);

/// Each operation throws when a call fails that the test does not ask about.
class DriverClient {
public:
    virtual ~DriverClient() = default;

    virtual HRESULT Send(PathRequest request) = 0;

    TestWindow window{8, 6};
};

class Client11 : public DriverClient {
public:
    /// The driver's rate conversion that takes pictures one at a time.
    static constexpr UINT kSingleFrames = 1;

    Client11();
    HRESULT Send(PathRequest request) override;

    void OpenChannel();
    HRESULT ExchangeKey(const wchar_t* hash = L"SHA512", UINT size = 256);
    ByteVector Command(const GUID& type, uint32_t sequence, const Words& body) const;
    HRESULT Configure(const ByteVector& command);
    /// The answer's own word, after checking its tag; nothing when the query or the check fails.
    std::optional<uint32_t> Query(const GUID& type, uint32_t sequence, UINT answer_size = 48);

    ComPtr<ID3D11Texture2D> Texture(UINT width, UINT height, D3D11_USAGE usage, UINT cpu_access, UINT misc,
                                    const D3D11_SUBRESOURCE_DATA* data = nullptr,
                                    DXGI_FORMAT format = DXGI_FORMAT_B8G8R8X8_UNORM);
    /// Draws `source` into `area` of `target`, on a blue background.
    void Compose(ID3D11Texture2D* source, ID3D11Texture2D* target, const RECT& area, float alpha = 1);

    ComPtr<IDXGISwapChain> chain;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11VideoDevice> video_device;
    ComPtr<ID3D11VideoContext> video;
    ComPtr<ID3D11CryptoSession> session;
    ComPtr<ID3D11AuthenticatedChannel> channel;
};

class Client9 : public DriverClient {
public:
    Client9();
    HRESULT Send(PathRequest request) override;

    ComPtr<IDirect3DDevice9Ex> device;
    ComPtr<IDirect3DCryptoSession9> session;
};

/// Sends through the decoder's extension call.
class DecoderClient : public Client9 {
public:
    DecoderClient();
    HRESULT Send(PathRequest request) override;
    HRESULT CreateService();

private:
    HRESULT Execute(DXVA2_DecodeExtensionData extension);

    ComPtr<IDirectXVideoDecoder> decoder_;
};

/// The key with which Client11 signs, wrapped for `certificate` as BCrypt wraps it; `modulus` receives the
/// certificate's, big-endian.
ByteVector WrapSessionKey(const ByteVector& certificate, const wchar_t* hash, ByteVector* modulus = nullptr);

void Must(HRESULT result);

} // namespace kiv::test
