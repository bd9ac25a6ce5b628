// The library's side of the graphics driver's protected path: heavy mode, the path's handle and the stream keys.
#pragma once

#include "keyexchange/decoder_device.h"
#include "keyexchange/lumo_status.h"
#include "support/wipe.h"

namespace kiv {

enum LumoFunctionId : uint32_t {
    LUMO_KEY_EXCHANGE = 512,
    LUMO_SET_STREAM_KEY = 523,
    LUMO_GET_HANDLE = 524,
    LUMO_KEY_EXCHANGE_HEAVY = 525,
    LUMO_KEY_EXCHANGE_ID = 526,
};

/// The order of calls:
///
///     device.InitializeDevice(d3dDevice, session, CLumoDevice::kCryptoSessionMode);   // or InitializeDX11Device
///     device.CreateLumoService(CLumoDevice::kKeyExchangeEpid, CLumoDevice::kSessionTypeDisplay, nullptr, nullptr,
///                              nullptr);
///     device.ForceHeavyMode(CLumoDevice::kHeavyMode);
///     device.GetLumoHandle(&handle);
///     device.SetNewKey(CLumoDevice::kKeyKindDisplay, key);                            // any number of times
///     device.UninitializeDevice();
///
/// No operation throws. Destruction drops whatever references are still held and wipes the keys.
class CLumoDevice : private LumoDecoderDevice {
public:
    static constexpr uint32_t kKeyBytes = 16;

    /// Requests travel through the crypto session. On Direct3D 9Ex every other mode is that of `LumoDecoderDevice`.
    static constexpr uint32_t kCryptoSessionMode = 1;
    static constexpr uint32_t kDecoderMode = 0;

    /// The one key-exchange type that needs no fixed keys.
    static constexpr uint32_t kKeyExchangeEpid = 16;

    static constexpr uint32_t kSessionTypeDisplay = 1;
    static constexpr uint32_t kSessionTypeTwoStreams = 2;

    /// The highest mode of the path, and the one assumed until the driver grants a lower one.
    static constexpr uint32_t kHeavyMode = 0x30000;

    static constexpr uint32_t kKeyKindStream0 = 0;
    static constexpr uint32_t kKeyKindStream1 = 1; ///< needs `kSessionTypeTwoStreams`
    static constexpr uint32_t kKeyKindDisplay = 4; ///< shares the slot of stream 0

    CLumoDevice() = default;
    ~CLumoDevice();

    using LumoDecoderDevice::State;
    using LumoDecoderDevice::state;

    /// References the session and both contexts. `LUMO_STATUS_NOT_SUPPORTED` unless `mode` is `kCryptoSessionMode`.
    LumoEpidStatusType InitializeDX11Device(ID3D11Device* device, ID3D11DeviceContext* context,
                                            ID3D11VideoContext* videoContext, ID3D11CryptoSession* session,
                                            uint32_t mode);

    /// References the session. In the decoder mode, `LUMO_STATUS_INTERNAL_ERROR` when the decoder cannot be made and
    /// `LUMO_STATUS_NOT_SUPPORTED` when it lacks Velor's key exchange.
    LumoEpidStatusType InitializeDevice(IDirect3DDevice9Ex* device, IDirect3DCryptoSession9* session, uint32_t heavy);

    /// Types other than `kKeyExchangeEpid` need all three 16-byte keys: two fixed ones and the first key of stream 0.
    /// The state advances even with `LUMO_STATUS_LUMO_SERVICE_CREATE_ERROR`.
    LumoEpidStatusType CreateLumoService(uint32_t keyExchangeType, uint32_t sessionType, const uint8_t* key1,
                                         const uint8_t* key2, const uint8_t* key3);

    /// Asks for `mode`; later requests carry what the driver granted. For the crypto-session mode only.
    LumoEpidStatusType ForceHeavyMode(uint32_t mode);

    /// From this call on, even if it fails, stream keys go to the driver as they are.
    LumoEpidStatusType GetLumoHandle(uint32_t* handle);

    /// Hands the driver a 16-byte stream key. Within a sigma session whose handle has not been fetched, it travels
    /// encrypted under the key that it replaces.
    LumoEpidStatusType SetNewKey(uint32_t kind, const uint8_t* key);

    /// Drops every reference and wipes the keys; the device can then be initialised again. Always succeeds.
    LumoEpidStatusType UninitializeDevice();

    /// One driver function through the crypto session; `E_FAIL` without one.
    HRESULT ExecuteFunction(uint32_t functionId, void* input, uint32_t inputSize, void* output, uint32_t outputSize);

    /// Ends the sigma session, after invalidating the keys of both its streams.
    HRESULT CleanupEPID();
    /// `E_UNEXPECTED` outside a sigma session.
    HRESULT InvalidateStreamKey(uint32_t stream);

protected:
    // An EPID sigma session. This class only ends one; a key exchange that opens one sets these.
    bool m_bSigmaSession = false;
    uint32_t m_SigmaSessionId = 0;
    uint32_t m_SigmaStreamKey = 0;
    uint32_t m_KeyExchangeVariant = 0;

private:
    using Key = SecretBytes<kKeyBytes>;

    void SelectCryptoSessionMode();
    void SelectDecoderMode();
    LumoEpidStatusType FinishInitialization(HRESULT initResult, bool cryptoSessionMode);

    template <class Device>
    HRESULT InitCryptoSessionMode(Device* device);
    HRESULT DestroyServiceNone(const GUID* guid, void* output);
    HRESULT CheckSupportNone();
    HRESULT CheckDecoderKeyExchangeSupport();
    bool DecoderSupports(uint32_t keyExchangeType);
    HRESULT CreateDecoderService(uint32_t keyExchangeType, uint32_t sessionType);

    bool HasCryptoSession() const { return m_pDX9CryptoSession || m_pDX11CryptoSession; }
    template <class Record>
    HRESULT Negotiate(const GUID& function, Record record);
    template <class Request, class Answer>
    bool Exchange(uint32_t functionId, Request request, Answer& answer);

    uint32_t SigmaFunctionId() const;
    void EndSigmaSession(const char* debugLine);

    // The operations that differ between the modes.
    HRESULT (CLumoDevice::*m_pfnInitDX9)(IDirect3DDevice9*) = nullptr;
    HRESULT (CLumoDevice::*m_pfnInitDX11)(ID3D11Device*) = nullptr;
    HRESULT (CLumoDevice::*m_pfnDestroyService)(const GUID*, void*) = nullptr;
    HRESULT (CLumoDevice::*m_pfnExecuteFunction)(uint32_t, void*, uint32_t, void*, uint32_t) = nullptr;
    HRESULT (CLumoDevice::*m_pfnCheckSupport)() = nullptr;

    bool m_bCryptoSessionMode = false;
    bool m_bHandleFetched = false;
    uint32_t m_HeavyMode = kHeavyMode;
    uint32_t m_SessionType = kSessionTypeDisplay;
    uint32_t m_KeyExchangeType = 0;

    Key m_FixedKey1;
    Key m_FixedKey2;
    Key m_StreamKey0;
    Key m_StreamKey1;

    ComPtr<IDirect3DCryptoSession9> m_pDX9CryptoSession;
    ComPtr<ID3D11CryptoSession> m_pDX11CryptoSession;
    ComPtr<ID3D11DeviceContext> m_pDX11DeviceContext;
    ComPtr<ID3D11VideoContext> m_pDX11VideoContext;
};

} // namespace kiv
