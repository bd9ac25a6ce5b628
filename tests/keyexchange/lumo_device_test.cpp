// The key exchange and the protected-path device against the simulated driver, by each of their three roads.
#include "keyexchange/auth_helper.h"
#include "keyexchange/lumo_device.h"
#include "keyexchange/maker_ids.h"

#include "driver/driver_control.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kiv::test {
namespace {

using Names = std::vector<std::string>;

enum class Road { Session11, Session9, Decoder9 };
constexpr Road kRoads[] = {Road::Session11, Road::Session9, Road::Decoder9};

constexpr driver::Key kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr driver::Key kOtherKey = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

void Must(HRESULT hr)
{
    if (FAILED(hr))
        throw std::runtime_error("setting up failed: " + testing::PrintToString(driver::Violations()));
}

/// A Direct3D device whose crypto session is bound to it through a channel that an `AuthHelper` serves.
class Gpu {
public:
    explicit Gpu(Road road) : road_(road) { road == Road::Session11 ? Open11() : Open9(); }

    LumoEpidStatusType Initialize(CLumoDevice& device, uint32_t mode11 = 1) const
    {
        if (road_ == Road::Session11)
            return device.InitializeDX11Device(device11_.Get(), context_.Get(), video_.Get(), session11_.Get(), mode11);
        return device.InitializeDevice(device9_.Get(), session9_.Get(), road_ == Road::Session9);
    }

    /// From initialisation to the first stream key, as far as the first failure.
    LumoEpidStatusType SetUp(CLumoDevice& device) const
    {
        uint32_t handle = 0;
        LumoEpidStatusType status = Initialize(device);
        if (!status)
            status = device.CreateLumoService(16, 1, nullptr, nullptr, nullptr);
        if (!status && road_ != Road::Decoder9)
            status = device.ForceHeavyMode(0x30000);
        if (!status)
            status = device.GetLumoHandle(&handle);
        EXPECT_EQ(handle != 0, !status);
        return status ? status : device.SetNewKey(4, kKey.data());
    }

    /// The Direct3D 11 initialisation with one of device, context, video context and crypto session left out.
    LumoEpidStatusType InitializeWithout(CLumoDevice& device, int missing) const
    {
        const auto given = [missing](int part, auto* object) { return part == missing ? nullptr : object; };
        return device.InitializeDX11Device(given(0, device11_.Get()), given(1, context_.Get()), given(2, video_.Get()),
                                           given(3, session11_.Get()), 1);
    }

    IDirect3DDevice9Ex* device9() const { return device9_.Get(); }

private:
    void Open11()
    {
        // The driver protects content only at the hardware's own level.
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
        ComPtr<ID3D11VideoDevice> videoDevice;
        Must(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels,
                               std::size(levels), D3D11_SDK_VERSION, &device11_, nullptr, &context_));
        Must(device11_.As(&videoDevice));
        Must(context_.As(&video_));
        Must(videoDevice->CreateAuthenticatedChannel(D3D11_AUTHENTICATED_CHANNEL_DRIVER_HARDWARE, &channel11_));
        Must(videoDevice->CreateCryptoSession(&kVelorCryptoTypeD3D11, &D3D11_DECODER_PROFILE_MPEG2_VLD,
                                              &kVelorCryptoTypeD3D11, &session11_));
        channel11_->GetChannelHandle(&channelHandle_);
        session11_->GetCryptoSessionHandle(&sessionHandle_);

        Must(video_->NegotiateAuthenticatedChannelKeyExchange(channel11_.Get(), 256, WrapKey(channel11_).data()));
        BindSession();
    }

    void Open9()
    {
        // Nothing is presented, so the desktop will do, without an overlay.
        RECT desktop{};
        GetClientRect(GetDesktopWindow(), &desktop);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = desktop.right;
        parameters.BackBufferHeight = desktop.bottom;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = GetDesktopWindow();
        parameters.Windowed = TRUE;
        parameters.Flags = D3DPRESENTFLAG_VIDEO;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

        ComPtr<IDirect3D9Ex> direct3d;
        ComPtr<IDirect3DDevice9Video> videoDevice;
        Must(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d));
        Must(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_FPU_PRESERVE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                      nullptr, &device9_));
        Must(device9_.As(&videoDevice));
        Must(videoDevice->CreateAuthenticatedChannel(D3DAUTHENTICATEDCHANNEL_DRIVER_HARDWARE, &channel9_,
                                                     &channelHandle_));
        Must(videoDevice->CreateCryptoSession(&kVelorCryptoTypeD3D9, &D3D11_DECODER_PROFILE_MPEG2_VLD, &session9_,
                                              &sessionHandle_));

        Must(channel9_->NegotiateKeyExchange(256, WrapKey(channel9_).data()));
        BindSession();
    }

    template <class Channel>
    std::array<uint8_t, 256> WrapKey(const ComPtr<Channel>& channel)
    {
        UINT size = 0;
        Must(channel->GetCertificateSize(&size));
        std::vector<uint8_t> blob(size);
        Must(channel->GetCertificate(size, blob.data()));
        Must(auth_.InitPublicKey(blob.data(), size));
        std::array<uint8_t, 256> wrapped{};
        Must(auth_.PrepareKeyExchange(wrapped.data(), wrapped.size()));
        return wrapped;
    }

    template <class Command>
    void Configure(Command command)
    {
        auto* const bytes = reinterpret_cast<uint8_t*>(&command);
        Must(auth_.Sign(bytes + 16, sizeof(command) - 16, bytes, 16));
        D3D11_AUTHENTICATED_CONFIGURE_OUTPUT output{};
        Must(channel9_ ? channel9_->Configure(sizeof(command), bytes, &output)
                       : video_->ConfigureAuthenticatedChannel(channel11_.Get(), sizeof(command), bytes, &output));
    }

    void BindSession()
    {
        Configure(D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE_INPUT{
            {{}, D3D11_AUTHENTICATED_CONFIGURE_INITIALIZE, channelHandle_, 20}, 10, 20});

        const D3D11_AUTHENTICATED_QUERY_INPUT query{D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE, channelHandle_, 10};
        D3D11_AUTHENTICATED_QUERY_DEVICE_HANDLE_OUTPUT answer{};
        auto* const bytes = reinterpret_cast<uint8_t*>(&answer);
        Must(channel9_ ? channel9_->Query(24, &query, 48, bytes)
                       : video_->QueryAuthenticatedChannel(channel11_.Get(), 24, &query, 48, bytes));
        Must(auth_.VerifyOmac(bytes + 16, 32, bytes, 16));

        Configure(D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION_INPUT{
            {{}, D3D11_AUTHENTICATED_CONFIGURE_CRYPTO_SESSION, channelHandle_, 21},
            nullptr,
            sessionHandle_,
            answer.DeviceHandle});
    }

    const Road road_;
    AuthHelper auth_;
    HANDLE channelHandle_ = nullptr;
    HANDLE sessionHandle_ = nullptr;

    ComPtr<ID3D11Device> device11_;
    ComPtr<ID3D11DeviceContext> context_;
    ComPtr<ID3D11VideoContext> video_;
    ComPtr<ID3D11AuthenticatedChannel> channel11_;
    ComPtr<ID3D11CryptoSession> session11_;

    ComPtr<IDirect3DDevice9Ex> device9_;
    ComPtr<IDirect3DAuthenticatedChannel9> channel9_;
    ComPtr<IDirect3DCryptoSession9> session9_;
};

class LumoDevice : public testing::Test {
protected:
    LumoDevice() { driver::Reset(); }

    void TearDown() override
    {
        EXPECT_EQ(driver::Violations(), Names{});
        EXPECT_EQ(driver::LiveObjects(), Names{});
    }
};

TEST_F(LumoDevice, StreamKeysReachTheDriverAndUninitializingLetsGo)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(static_cast<int>(road));
        CLumoDevice device;
        {
            const Gpu gpu(road);
            ASSERT_EQ(gpu.SetUp(device), 0u);
        }
        EXPECT_EQ(driver::StreamKey(0), kKey);
        // The display path's kind: the next image's key replaces the last.
        EXPECT_EQ(device.SetNewKey(4, kOtherKey.data()), 0u);
        EXPECT_EQ(driver::StreamKey(0), kOtherKey);
        EXPECT_EQ(driver::StreamKey(1), std::nullopt);

        EXPECT_EQ(device.UninitializeDevice(), 0u);
        EXPECT_EQ(driver::LiveObjects(), Names{});
        EXPECT_EQ(driver::CallCount("DestroyService"), road == Road::Decoder9 ? 1u : 0u);
        // Nor does it keep a copy of either key.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&device);
        for (const driver::Key& key : {kKey, kOtherKey})
            EXPECT_EQ(std::search(bytes, bytes + sizeof device, key.begin(), key.end()), bytes + sizeof device);
    }
}

TEST_F(LumoDevice, EachFailingDriverCallHasItsStatusAndTheNextSessionWorks)
{
    const std::vector<std::pair<std::string, uint32_t>> throughSession = {
        {"HeavyMode", 0x7010}, {"GetHandle", 0x701E}, {"SetStreamKey", 0x7013}};
    const std::vector<std::pair<std::string, uint32_t>> throughDecoder = {{"DXVA2CreateVideoService", 0x1000},
                                                                          {"GetDecoderDeviceGuids", 0x1000},
                                                                          {"GetDecoderRenderTargets", 0x1000},
                                                                          {"GetDecoderConfigurations", 0x1000},
                                                                          {"CreateSurface", 0x1000},
                                                                          {"CreateVideoDecoder", 0x1000},
                                                                          {"CountGuids", 0x5001},
                                                                          {"ListGuids", 0x5001},
                                                                          {"QueryCaps", 0x7000},
                                                                          {"CreateService", 0x7001},
                                                                          {"GetHandle", 0x701E},
                                                                          {"SetStreamKey", 0x7013}};

    for (Road road : kRoads) {
        const Gpu gpu(road);
        const Names before = driver::LiveObjects();
        CLumoDevice device;
        for (const auto& [call, status] : road == Road::Decoder9 ? throughDecoder : throughSession) {
            SCOPED_TRACE(call + " on road " + std::to_string(static_cast<int>(road)));
            driver::FailCall(call, E_FAIL, 1);
            EXPECT_EQ(gpu.SetUp(device), status);
            if (status == 0x1000 || status == 0x5001) {
                EXPECT_EQ(driver::LiveObjects(), before);
            }
            device.UninitializeDevice();

            driver::ClearCalls();
            EXPECT_EQ(gpu.SetUp(device), 0u);
            EXPECT_EQ(driver::FailableCalls().size(),
                      (road == Road::Decoder9 ? throughDecoder : throughSession).size());
            device.UninitializeDevice();
            EXPECT_EQ(driver::LiveObjects(), before);
        }
    }
}

TEST_F(LumoDevice, ADecoderThatLacksSomethingIsRefused)
{
    const auto answer = [](const char* call, size_t offset, uint32_t word) {
        return [=] { driver::AlterAnswer(call, [=](std::span<uint8_t> bytes) { memcpy(&bytes[offset], &word, 4); }); };
    };
    const auto nothingFrom = [](const char* call) { return [=] { driver::FailCall(call, S_OK); }; };
    const struct {
        const char* name;
        std::function<void()> arrange;
        uint32_t status;
        /// A request that must not follow.
        const char* next = "";
    } cases[] = {
        {"other decoders only", answer("GetDecoderDeviceGuids", 16, 0), 0x1000},
        {"no service", nothingFrom("DXVA2CreateVideoService"), 0x1000},
        {"no decoders", nothingFrom("GetDecoderDeviceGuids"), 0x1000},
        {"no formats", nothingFrom("GetDecoderRenderTargets"), 0x1000},
        {"no configurations", nothingFrom("GetDecoderConfigurations"), 0x1000},
        {"no key exchanges", answer("CountGuids", 0, 0), 0x5001, "ListGuids"},
        {"a count whose size wraps to two entries", answer("CountGuids", 0, 0x10000002), 0x5001},
        {"other key exchanges only", answer("ListGuids", 16, 0), 0x5001},
        {"other types of key exchange only", answer("QueryCaps", 4, 0xFFFFFFEF), 0x7000, "CreateService"},
    };
    const Gpu gpu(Road::Decoder9);
    for (const auto& c : cases) {
        CLumoDevice device;
        driver::ClearCalls();
        c.arrange();
        EXPECT_EQ(gpu.SetUp(device), c.status) << c.name;
        if (*c.next) {
            EXPECT_EQ(driver::CallCount(c.next), 0u) << c.name;
        }
        driver::ClearTrouble();
    }
}

TEST_F(LumoDevice, TheDecoderModeMakesOneServiceAtATime)
{
    const Gpu gpu(Road::Decoder9);
    CLumoDevice device;
    ASSERT_EQ(gpu.Initialize(device), 0u);
    EXPECT_EQ(device.ForceHeavyMode(0x30000), 0x701Cu);
    EXPECT_EQ(device.CreateLumoService(1, 1, kKey.data(), nullptr, kKey.data()), 0x5000u);
    EXPECT_EQ(device.CreateLumoService(1, 1, kKey.data(), kKey.data(), kKey.data()), 0u);
    EXPECT_EQ(driver::CallCount("CreateService"), 1u);

    const size_t objects = driver::LiveObjects().size();
    EXPECT_EQ(gpu.SetUp(device), 0u);
    EXPECT_EQ(driver::CallCount("DestroyService"), 1u);
    EXPECT_EQ(driver::LiveObjects().size(), objects);
}

TEST_F(LumoDevice, TheDecoderAsksNothingOfTheDriverInTheWrongState)
{
    const Gpu gpu(Road::Decoder9);
    const GUID* const service = &kVelorDecoderKeyExchangeGuid;
    uint32_t word = 0, size = sizeof(word), count = 1;
    GUID* list = reinterpret_cast<GUID*>(&word);
    LumoDecoderDevice decoder;

    driver::ClearCalls();
    EXPECT_EQ(decoder.Initialize(nullptr), E_POINTER);
    EXPECT_EQ(decoder.QueryCaps(service, &word, &size), E_UNEXPECTED);
    EXPECT_EQ(decoder.CreateService(service, &word, &size), E_UNEXPECTED);
    EXPECT_EQ(decoder.GetKeyExchangeGuids(&list, &count), E_UNEXPECTED);
    EXPECT_TRUE(!list && count == 0);
    EXPECT_EQ(driver::Calls(), Names{});

    ASSERT_EQ(decoder.Initialize(gpu.device9()), S_OK);
    EXPECT_EQ(decoder.DestroyService(service, nullptr), E_UNEXPECTED);
    EXPECT_EQ(driver::CallCount("Execute"), 0u);
}

TEST_F(LumoDevice, Direct3D11HasNoDecoderMode)
{
    CLumoDevice device;
    EXPECT_EQ(device.InitializeDX11Device(nullptr, nullptr, nullptr, nullptr, 1), 0x5000u);
    const Gpu gpu(Road::Session11);
    for (int missing = 0; missing < 4; ++missing)
        EXPECT_EQ(gpu.InitializeWithout(device, missing), 0x5000u) << missing;
    EXPECT_EQ(gpu.Initialize(device, 0), 0x5001u);
    EXPECT_EQ(device.state(), CLumoDevice::State::NotInitialized);
}

} // namespace
} // namespace kiv::test
