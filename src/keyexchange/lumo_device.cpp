// The library's side of the graphics driver's protected path.
#include "keyexchange/lumo_device.h"

#include "keyexchange/key_wrap.h"
#include "keyexchange/lumo_requests.h"
#include "keyexchange/maker_ids.h"
#include "trace/debug.h"

#include <algorithm>

namespace kiv {
namespace {

/// Writes `code` when it is a failure, otherwise the thread's last error.
void LogEpidStatus(const char* message, HRESULT code = E_FAIL)
{
    const uint32_t shown = FAILED(code) ? static_cast<uint32_t>(code) : GetLastError();
    trace::DebugPrintA("** EPID: %s returned %s (0x%x)", message, "", shown);
}

/// The functions that have a GUID of their own.
struct NamedFunction {
    LumoFunctionId id;
    const GUID& guid;
    const char* debugLine;
};

constexpr NamedFunction kNamedFunctions[] = {
    {LUMO_KEY_EXCHANGE, kLumoKeyExchangeGuid, "KeyExchange Function ID: LUMO_KEY_EXCHANGE\n"},
    {LUMO_KEY_EXCHANGE_HEAVY, kLumoKeyExchangeHeavyGuid, "KeyExchange Function ID: LUMO_KEY_EXCHANGE_HEAVY\n"},
    {LUMO_KEY_EXCHANGE_ID, kLumoKeyExchangeIdGuid, "KeyExchange Function ID: LUMO_KEY_EXCHANGE_ID\n"},
};

const NamedFunction* FindNamedFunction(uint32_t id)
{
    for (const NamedFunction& function : kNamedFunctions) {
        if (function.id == id)
            return &function;
    }
    return nullptr;
}

template <class Request>
constexpr LumoHeader HeaderOf(uint32_t mode, LumoCommand command)
{
    return {mode, command, 0, sizeof(Request) - sizeof(LumoHeader)};
}

} // namespace

CLumoDevice::~CLumoDevice()
{
    EndSigmaSession("CleanupEPID Called from CLumoDevice Destructor\n");
}

LumoEpidStatusType CLumoDevice::InitializeDX11Device(ID3D11Device* device, ID3D11DeviceContext* context,
                                                     ID3D11VideoContext* videoContext, ID3D11CryptoSession* session,
                                                     uint32_t mode)
{
    if (!session || !context || !videoContext)
        return LUMO_STATUS_BAD_POINTER;
    m_pDX11CryptoSession = session;
    m_pDX11DeviceContext = context;
    m_pDX11VideoContext = videoContext;
    if (mode != kCryptoSessionMode)
        return LUMO_STATUS_NOT_SUPPORTED;

    SelectCryptoSessionMode();
    if (!device)
        return LUMO_STATUS_BAD_POINTER;
    return FinishInitialization((this->*m_pfnInitDX11)(device), true);
}

LumoEpidStatusType CLumoDevice::InitializeDevice(IDirect3DDevice9Ex* device, IDirect3DCryptoSession9* session,
                                                 uint32_t heavy)
{
    if (!session)
        return LUMO_STATUS_BAD_POINTER;
    m_pDX9CryptoSession = session;

    const bool cryptoSessionMode = heavy == kCryptoSessionMode;
    if (cryptoSessionMode)
        SelectCryptoSessionMode();
    else
        SelectDecoderMode();
    if (!device)
        return LUMO_STATUS_BAD_POINTER;
    if (!cryptoSessionMode && state_ != State::NotInitialized)
        UninitializeDevice();
    return FinishInitialization((this->*m_pfnInitDX9)(device), cryptoSessionMode);
}

void CLumoDevice::SelectCryptoSessionMode()
{
    m_pfnInitDX9 = &CLumoDevice::InitCryptoSessionMode<IDirect3DDevice9>;
    m_pfnInitDX11 = &CLumoDevice::InitCryptoSessionMode<ID3D11Device>;
    m_pfnDestroyService = &CLumoDevice::DestroyServiceNone;
    m_pfnExecuteFunction = &CLumoDevice::ExecuteFunction;
    m_pfnCheckSupport = &CLumoDevice::CheckSupportNone;
}

void CLumoDevice::SelectDecoderMode()
{
    m_pfnInitDX9 = &LumoDecoderDevice::Initialize;
    m_pfnDestroyService = &LumoDecoderDevice::DestroyService;
    m_pfnExecuteFunction = &LumoDecoderDevice::ExecuteFunction;
    m_pfnCheckSupport = &CLumoDevice::CheckDecoderKeyExchangeSupport;
}

LumoEpidStatusType CLumoDevice::FinishInitialization(HRESULT initResult, bool cryptoSessionMode)
{
    if (FAILED(initResult))
        return LUMO_STATUS_INTERNAL_ERROR;
    if (FAILED((this->*m_pfnCheckSupport)())) {
        UninitializeDevice();
        return LUMO_STATUS_NOT_SUPPORTED;
    }
    m_bCryptoSessionMode = cryptoSessionMode;
    return LUMO_STATUS_SUCCESS;
}

template <class Device>
HRESULT CLumoDevice::InitCryptoSessionMode(Device*)
{
    state_ = State::Initialized;
    m_KeyExchangeType = kKeyExchangeEpid;
    return S_OK;
}

HRESULT CLumoDevice::DestroyServiceNone(const GUID*, void*)
{
    return S_OK;
}

HRESULT CLumoDevice::CheckSupportNone()
{
    return S_OK;
}

HRESULT CLumoDevice::CheckDecoderKeyExchangeSupport()
{
    UniqueTaskMemory<GUID> guids;
    uint32_t count = 0;
    if (const HRESULT hr = GetKeyExchangeGuids(guids.Put(), &count); FAILED(hr))
        return hr;
    return FindGuidIndex(count, guids.Get(), &kVelorDecoderKeyExchangeGuid) < count ? S_OK : E_FAIL;
}

bool CLumoDevice::DecoderSupports(uint32_t keyExchangeType)
{
    LumoDecoderCaps caps{};
    const uint32_t size = sizeof(caps);
    return SUCCEEDED(QueryCaps(&kVelorDecoderKeyExchangeGuid, &caps, &size)) &&
           (caps.keyExchangeTypes & keyExchangeType) != 0;
}

HRESULT CLumoDevice::CreateDecoderService(uint32_t keyExchangeType, uint32_t sessionType)
{
    const uint32_t session = sessionType << 8 | (sessionType != kSessionTypeDisplay ? 1 : 0);
    uint32_t serviceWord = session << 16 | (keyExchangeType & 0xFFFF);
    const uint32_t size = sizeof(serviceWord);
    return CreateService(&kVelorDecoderKeyExchangeGuid, &serviceWord, &size);
}

LumoEpidStatusType CLumoDevice::CreateLumoService(uint32_t keyExchangeType, uint32_t sessionType, const uint8_t* key1,
                                                  const uint8_t* key2, const uint8_t* key3)
{
    if (state_ != State::Initialized)
        return LUMO_STATUS_LUMO_DEVICE_NOT_INITIALIZED;
    if (!m_bCryptoSessionMode && !DecoderSupports(keyExchangeType))
        return LUMO_STATUS_KEY_EXCHANGE_TYPE_NOT_SUPPORTED;

    // Before the driver makes its service, which nothing would destroy after a refusal.
    if (keyExchangeType != kKeyExchangeEpid) {
        if (!key1 || !key2 || !key3)
            return LUMO_STATUS_BAD_POINTER;
        std::copy_n(key1, kKeyBytes, m_FixedKey1.begin());
        std::copy_n(key2, kKeyBytes, m_FixedKey2.begin());
        std::copy_n(key3, kKeyBytes, m_StreamKey0.begin());
    }

    const bool created = m_bCryptoSessionMode || SUCCEEDED(CreateDecoderService(keyExchangeType, sessionType));
    m_KeyExchangeType = keyExchangeType;
    m_SessionType = sessionType;
    state_ = State::ServiceCreated;
    return created ? LUMO_STATUS_SUCCESS : LUMO_STATUS_LUMO_SERVICE_CREATE_ERROR;
}

template <class Record>
HRESULT CLumoDevice::Negotiate(const GUID& function, Record record)
{
    LumoKeyExchangeBlock block{function, sizeof(record), &record};
    if (m_pDX9CryptoSession)
        return m_pDX9CryptoSession->NegotiateKeyExchange(sizeof(block), &block);
    return m_pDX11VideoContext->NegotiateCryptoSessionKeyExchange(m_pDX11CryptoSession.Get(), sizeof(block), &block);
}

HRESULT CLumoDevice::ExecuteFunction(uint32_t functionId, void* input, uint32_t inputSize, void* output,
                                     uint32_t outputSize)
{
    if (!HasCryptoSession())
        return E_FAIL;

    const NamedFunction* named = FindNamedFunction(functionId);
    LogEpidStatus(named ? named->debugLine : "KeyExchange Function ID: GUID_VELOR_PROPRIETARY_FUNCTION\n");
    LogEpidStatus(m_pDX9CryptoSession ? "m_pDX9CryptoSession entered\n" : "m_pDX11CryptoSession entered\n");

    const LumoBuffers buffers{input, inputSize, output, outputSize};
    const HRESULT hr = named ? Negotiate(named->guid, buffers)
                             : Negotiate(GUID_VELOR_PROPRIETARY_FUNCTION, LumoProprietaryCall{functionId, buffers});
    if (FAILED(hr))
        LogEpidStatus("LUMO Logging: Negotiate key exchange failed\n");
    return hr;
}

/// Sends a request by the road of the current mode; true when both the call and the answer tell of success.
template <class Request, class Answer>
bool CLumoDevice::Exchange(uint32_t functionId, Request request, Answer& answer)
{
    answer = {};
    return m_pfnExecuteFunction &&
           SUCCEEDED((this->*m_pfnExecuteFunction)(functionId, &request, sizeof(request), &answer, sizeof(answer))) &&
           answer.header.status == 0;
}

LumoEpidStatusType CLumoDevice::ForceHeavyMode(uint32_t mode)
{
    if (!m_bCryptoSessionMode)
        return LUMO_STATUS_API_UNSUPPORTED;
    if (!HasCryptoSession())
        return LUMO_STATUS_LUMO_SERVICE_NOT_CREATED;

    LumoHeader request = HeaderOf<LumoHeader>(mode, LumoCommand::ForceHeavyMode);
    LumoHeavyModeAnswer answer{};
    const LumoBuffers buffers{&request, sizeof(request), &answer, sizeof(answer)};
    if (FAILED(Negotiate(kLumoKeyExchangeHeavyGuid, buffers)) || answer.header.status != 0)
        return LUMO_STATUS_GET_CAPS_FAILED;
    m_HeavyMode = std::min(answer.grantedMode, kHeavyMode);
    return LUMO_STATUS_SUCCESS;
}

LumoEpidStatusType CLumoDevice::GetLumoHandle(uint32_t* handle)
{
    m_bHandleFetched = true;
    if (!handle)
        return LUMO_STATUS_BAD_POINTER;
    LumoAnswer answer;
    if (!Exchange(LUMO_GET_HANDLE, HeaderOf<LumoHeader>(m_HeavyMode, LumoCommand::GetHandle), answer))
        return LUMO_STATUS_GET_HANDLE_FAILED;
    *handle = answer.handle;
    return LUMO_STATUS_SUCCESS;
}

LumoEpidStatusType CLumoDevice::SetNewKey(uint32_t kind, const uint8_t* key)
{
    if (state_ != State::ServiceCreated)
        return LUMO_STATUS_LUMO_SERVICE_NOT_CREATED;
    if (!m_bSigmaSession && !m_bHandleFetched)
        return LUMO_STATUS_LUMO_KEY_NOT_EXCHANGED;
    if (!key)
        return LUMO_STATUS_BAD_POINTER;
    const bool stream1 = kind == kKeyKindStream1;
    if (stream1 && m_SessionType != kSessionTypeTwoStreams)
        return LUMO_STATUS_WRONG_SESSION_TYPE;
    if (!stream1 && kind != kKeyKindStream0 && kind != kKeyKindDisplay)
        return LUMO_STATUS_INVALID_PARAMS;

    Secret<LumoKeyRecord> record;
    record.kind = kind;
    auto& place = stream1 ? record.stream1Key : record.stream0Key;
    Key& current = stream1 ? m_StreamKey1 : m_StreamKey0;
    // The room is that of the key's place, not of the whole record, so that nothing can be written past the record.
    if (m_bHandleFetched)
        std::copy_n(key, kKeyBytes, place.begin());
    else if (AesEcbEncryptBuffer(key, kKeyBytes, place.data(), static_cast<int32_t>(place.size()), current.data(),
                                 kKeyBytes) != 0)
        return LUMO_STATUS_AES_ENCRYPT_FAILED;

    if (FAILED((this->*m_pfnExecuteFunction)(LUMO_SET_STREAM_KEY, &record, sizeof(LumoKeyRecord), nullptr, 0)))
        return LUMO_STATUS_SET_STREAM_KEY_FAILED;
    std::copy_n(key, kKeyBytes, current.begin());
    return LUMO_STATUS_SUCCESS;
}

LumoEpidStatusType CLumoDevice::UninitializeDevice()
{
    EndSigmaSession("CleanupEPID Called from CLumoDevice Uninitialize Device\n");
    m_pDX9CryptoSession.Reset();
    m_pDX11CryptoSession.Reset();
    m_pDX11DeviceContext.Reset();
    m_pDX11VideoContext.Reset();
    if (m_pfnDestroyService)
        (this->*m_pfnDestroyService)(&kVelorDecoderKeyExchangeGuid, nullptr);

    m_bSigmaSession = false;
    m_SigmaSessionId = 0;
    m_SigmaStreamKey = 0;
    m_bHandleFetched = false;
    m_HeavyMode = kHeavyMode;
    m_SessionType = kSessionTypeDisplay;
    m_KeyExchangeType = 0;
    for (Key* key : {&m_FixedKey1, &m_FixedKey2, &m_StreamKey0, &m_StreamKey1})
        key->Wipe();
    Release();
    return LUMO_STATUS_SUCCESS;
}

uint32_t CLumoDevice::SigmaFunctionId() const
{
    switch (m_KeyExchangeVariant) {
    case 1:
        return LUMO_KEY_EXCHANGE_HEAVY;
    case 2:
        return LUMO_KEY_EXCHANGE_ID;
    default:
        return LUMO_KEY_EXCHANGE;
    }
}

void CLumoDevice::EndSigmaSession(const char* debugLine)
{
    if (!m_bSigmaSession || !(m_KeyExchangeType & kKeyExchangeEpid))
        return;
    LogEpidStatus(debugLine);
    CleanupEPID();
}

HRESULT CLumoDevice::CleanupEPID()
{
    LogEpidStatus("CleanUp EPID called!\n");
    InvalidateStreamKey(0);
    InvalidateStreamKey(1);

    const LumoCleanupRequest request{HeaderOf<LumoCleanupRequest>(m_HeavyMode, LumoCommand::Cleanup), m_SigmaSessionId};
    LumoAnswer answer;
    const bool ended = Exchange(SigmaFunctionId(), request, answer);
    m_StreamKey0.Wipe();
    return ended ? S_OK : E_FAIL;
}

HRESULT CLumoDevice::InvalidateStreamKey(uint32_t stream)
{
    if (!m_bSigmaSession)
        return E_UNEXPECTED;
    const LumoInvalidateKeyRequest request{
        HeaderOf<LumoInvalidateKeyRequest>(m_HeavyMode, LumoCommand::InvalidateStreamKey), m_SigmaSessionId,
        stream == 1 ? m_SigmaStreamKey : 0, stream};
    LumoAnswer answer;
    return Exchange(SigmaFunctionId(), request, answer) ? S_OK : E_FAIL;
}

} // namespace kiv
