// The driver's test clients.
#include "sim/driver_client.h"

#include "keyexchange/maker_ids.h"

#include <bcrypt.h>
#include <gcrypt.h>
#include <wincrypt.h>

#include <cstring>
#include <stdexcept>

namespace kiv::test {
namespace {

// Talks to the simulated driver as a Direct3D application would, but builds the messages by hand
// so that a test can get them wrong on purpose. Constructing a client makes its window, device and
// crypto session. Send then carries a PathRequest to the protected path, through SendWrapped for
// the two session interfaces and through an extension call for the decoder. Client11 also speaks
// the authenticated channel, where OpenChannel, ExchangeKey and an initialising Command must come
// in that order. Failed setup throws through Must, while outcomes that a test asks about come back
// as an HRESULT or an empty optional.
constexpr GUID kMpeg2 = {0xee27417f, 0x5e28, 0x4e65, {0xbe, 0xea, 0x1d, 0x26, 0xb5, 0x08, 0xad, 0xc9}};
constexpr driver::Key kSessionKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr size_t kTagBytes = 16;

template <class T>
void Append(ByteVector& bytes, const T& value)
{
    // Copies the object representation, so integers land in the machine's little-endian order and
    // a handle or pointer takes as many bytes as the build gives it. T must therefore be trivially
    // copyable and without padding.
    const auto* first = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof value);
}

/// Overwrites a message's first bytes with the tag of the rest.
ByteVector Signed(ByteVector message)
{
    // libgcrypt wants its version check before other use. The tag is an AES-CMAC over the bytes
    // from 16 on, and it replaces bytes 0 to 15, whose former contents do not matter. A message
    // shorter than 16 bytes would make the length at the write wrap around.
    gcry_check_version(nullptr);
    gcry_mac_hd_t mac = nullptr;
    size_t size = kTagBytes;
    gcry_mac_open(&mac, GCRY_MAC_CMAC_AES, 0, nullptr);
    gcry_mac_setkey(mac, kSessionKey.data(), kSessionKey.size());
    gcry_mac_write(mac, message.data() + kTagBytes, message.size() - kTagBytes);
    gcry_mac_read(mac, message.data(), &size);
    gcry_mac_close(mac);
    return message;
}

ByteVector Header(ID3D11AuthenticatedChannel* channel, const GUID& type, uint32_t sequence)
{
    // The part that commands and queries share: with 32-bit handles, 16 bytes of type, 4 of
    // channel handle and 4 of sequence number, 24 in all. The handle comes from the channel
    // itself, so a message belongs to one channel and cannot be built before OpenChannel.
    HANDLE handle = nullptr;
    channel->GetChannelHandle(&handle);
    ByteVector header;
    Append(header, type);
    Append(header, handle);
    Append(header, sequence);
    return header;
}

/// Windows' own reading of the certificate, which shows that it is a real one.
ByteVector PublicKeyBlob(const ByteVector& pkcs7)
{
    CRYPT_DATA_BLOB data{pkcs7.size(), const_cast<BYTE*>(pkcs7.data())};
    const HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_PKCS7, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, 0, &data);
    // A null predecessor asks for the first certificate in the store. The context belongs to the
    // caller and is freed below, before its store is closed.
    const CERT_CONTEXT* certificate = CertEnumCertificatesInStore(store, nullptr);
    Must(certificate ? S_OK : E_FAIL);
    const CRYPT_BIT_BLOB& key = certificate->pCertInfo->SubjectPublicKeyInfo.PublicKey;
    ByteVector blob(1024);
    DWORD size = blob.size();
    // The result is kept rather than checked at once, so that the context and the store are
    // released before Must can throw. `size` goes in as the capacity and comes out as the length,
    // to which the blob is then cut; an RSA import refuses bytes after the numbers.
    const BOOL decoded =
        CryptDecodeObject(X509_ASN_ENCODING, CNG_RSA_PUBLIC_KEY_BLOB, key.pbData, key.cbData, 0, blob.data(), &size);
    CertFreeCertificateContext(certificate);
    CertCloseStore(store, 0);
    Must(decoded ? S_OK : E_FAIL);
    blob.resize(size);
    return blob;
}

template <class Negotiate>
HRESULT SendWrapped(PathRequest& request, Negotiate negotiate)
{
    // Receives the driver's answer and dies with this call, so callers learn the HRESULT but not
    // the answer's contents. With output_bytes of 0 it is an empty buffer.
    ByteVector output(request.output_bytes);
    Words record = {reinterpret_cast<uintptr_t>(request.input.data()), 4 * request.input.size(),
                    reinterpret_cast<uintptr_t>(output.data()), output.size()};
    // The heavy-mode function is recognised by a GUID of its own and sends four words, 16 bytes.
    // The others share one GUID and are told apart by their number in front: GetHandle becomes
    // {524, input address, 16, output address, 20}, which is 20 bytes. Addresses are stored as
    // 32-bit words, so this needs a 32-bit build.
    const bool has_own_guid = request.function == HeavyMode().function;
    if (!has_own_guid)
        record.insert(record.begin(), request.function);
    // The block holds the record's address, not its words. The record must therefore be complete
    // before this point, since a later insertion could move it, and it must live until negotiate
    // returns.
    ByteVector block;
    Append(block, has_own_guid ? kLumoKeyExchangeHeavyGuid : GUID_VELOR_PROPRIETARY_FUNCTION);
    Append(block, 4 * record.size());
    Append(block, record.data());
    return negotiate(block.size(), block.data());
}

} // namespace

void Must(HRESULT result)
{
    // FAILED looks at the sign bit alone, so S_FALSE passes as success, and a BCrypt NTSTATUS
    // error, which is negative too, is caught as well.
    if (FAILED(result))
        throw std::runtime_error("a call failed with " + std::to_string(result));
}

PathRequest HeavyMode()
{
    return {525, {0x30000, 9, 0, 0}, 40};
}

PathRequest GetHandle()
{
    return {524, {0x30000, 16, 0, 0}, 20};
}

PathRequest SetKey(const ByteVector& key)
{
    // Nine words, 36 bytes, all zero at first. A 16-byte key fills words 1 to 4, and words 5 to 8
    // stay zero, as the driver demands. The copy has no bound of its own: a key of more than 32
    // bytes would run past the record.
    Words record(9);
    record[0] = 4;
    std::memcpy(&record[1], key.data(), key.size());
    return {523, record, 0};
}

Client11::Client11()
{
    const DXGI_SWAP_CHAIN_DESC description{{8, 6, {60, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, {}, {}},
                                           {1, 0},
                                           DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER,
                                           2,
                                           window.Handle(),
                                           TRUE,
                                           DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                           DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED};
    ComPtr<ID3D11DeviceContext> context;
    // The order matters, because the runtime takes the first level in the list that the device
    // supports. With 11_0 in front the device would come out at 11_0, and the driver would refuse
    // the crypto session below.
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    Must(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                       levels, std::size(levels), D3D11_SDK_VERSION, &description, &chain, &device,
                                       nullptr, &context));
    Must(device.As(&video_device));
    Must(context.As(&video));
    Must(video_device->CreateCryptoSession(&kVelorCryptoTypeD3D11, &kMpeg2, &kVelorCryptoTypeD3D11, &session));
}

HRESULT Client11::Send(PathRequest request)
{
    return SendWrapped(request, [&](UINT size, void* block) {
        return video->NegotiateCryptoSessionKeyExchange(session.Get(), size, block);
    });
}

void Client11::OpenChannel()
{
    // Calling this again drops the old channel and starts a new one, which needs its own key
    // exchange and initialisation.
    Must(video_device->CreateAuthenticatedChannel(D3D11_AUTHENTICATED_CHANNEL_DRIVER_HARDWARE,
                                                  channel.ReleaseAndGetAddressOf()));
}

HRESULT Client11::ExchangeKey(const wchar_t* hash, UINT size)
{
    UINT certificate_size = 0;
    Must(channel->GetCertificateSize(&certificate_size));
    ByteVector certificate(certificate_size);
    Must(channel->GetCertificate(certificate_size, certificate.data()));
    // The wrapped key is 256 bytes long, but the length told to the driver is the caller's: 255
    // provokes a refusal, while more than 256 would let the driver read beyond the buffer. A hash
    // other than the driver's yields a well-formed message that it cannot decrypt.
    ByteVector wrapped = WrapSessionKey(certificate, hash);
    return video->NegotiateAuthenticatedChannelKeyExchange(channel.Get(), size, wrapped.data());
}

ByteVector WrapSessionKey(const ByteVector& certificate, const wchar_t* hash, ByteVector* modulus)
{
    ByteVector blob = PublicKeyBlob(certificate);
    if (modulus) {
        const auto& header = *reinterpret_cast<const BCRYPT_RSAKEY_BLOB*>(blob.data());
        // The blob is a 24-byte header, the exponent and then the modulus, the numbers big-endian.
        // With a three-byte exponent the modulus starts at byte 27.
        const auto first = blob.begin() + sizeof header + header.cbPublicExp;
        modulus->assign(first, first + header.cbModulus);
    }

    BCRYPT_ALG_HANDLE rsa = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    Must(BCryptOpenAlgorithmProvider(&rsa, BCRYPT_RSA_ALGORITHM, nullptr, 0));
    Must(BCryptImportKeyPair(rsa, nullptr, BCRYPT_RSAPUBLIC_BLOB, &key, blob.data(), blob.size(), 0));
    BCRYPT_OAEP_PADDING_INFO padding{hash, nullptr, 0};
    // A copy, since BCryptEncrypt takes a pointer to non-const data. OAEP mixes in fresh random
    // bytes, so two calls with the same certificate give different ciphertexts; the test that
    // looks for a ciphertext with room for the modulus depends on that.
    driver::Key plain = kSessionKey;
    ByteVector wrapped(256);
    ULONG written = 0;
    Must(BCryptEncrypt(key, plain.data(), plain.size(), &padding, nullptr, 0, wrapped.data(), wrapped.size(), &written,
                       BCRYPT_PAD_OAEP));
    BCryptDestroyKey(key);
    BCryptCloseAlgorithmProvider(rsa, 0);
    return wrapped;
}

ByteVector Client11::Command(const GUID& type, uint32_t sequence, const Words& body) const
{
    ByteVector command = Header(channel.Get(), type, sequence);
    // Sixteen zero bytes make room for the tag, which Signed fills in last because it covers the
    // rest, body included. With 32-bit handles a body of one word gives 16 + 24 + 4 = 44 bytes,
    // the sequence number at 36 and the body at 40.
    command.insert(command.begin(), kTagBytes, 0);
    for (uint32_t word : body)
        Append(command, word);
    return Signed(command);
}

HRESULT Client11::Configure(const ByteVector& command)
{
    D3D11_AUTHENTICATED_CONFIGURE_OUTPUT answer;
    return video->ConfigureAuthenticatedChannel(channel.Get(), command.size(), command.data(), &answer);
}

std::optional<uint32_t> Client11::Query(const GUID& type, uint32_t sequence, UINT answer_size)
{
    // Unlike a command, a query carries no tag; the answer does. Signed recomputes that tag on a
    // copy, so the comparison holds only if the driver signed these very bytes with the session
    // key. It runs only after the call has succeeded.
    const ByteVector query = Header(channel.Get(), type, sequence);
    ByteVector answer(answer_size);
    if (FAILED(
            video->QueryAuthenticatedChannel(channel.Get(), query.size(), query.data(), answer_size, answer.data())) ||
        answer != Signed(answer))
        return std::nullopt;
    uint32_t word = 0;
    // The word sits at the answer's end: bytes 44 to 47 of the usual 48.
    std::memcpy(&word, &answer[answer.size() - sizeof word], sizeof word);
    return word;
}

ComPtr<ID3D11Texture2D> Client11::Texture(UINT width, UINT height, D3D11_USAGE usage, UINT cpu_access, UINT misc,
                                          const D3D11_SUBRESOURCE_DATA* data, DXGI_FORMAT format)
{
    // Staging and dynamic textures get no bind flag, because a staging texture may not be bound at
    // all and a dynamic one may not be a render target.
    const UINT bind = usage == D3D11_USAGE_DEFAULT ? D3D11_BIND_RENDER_TARGET : 0;
    const D3D11_TEXTURE2D_DESC description{width, height, 1, 1, format, {1, 0}, usage, bind, cpu_access, misc};
    ComPtr<ID3D11Texture2D> texture;
    Must(device->CreateTexture2D(&description, data, &texture));
    return texture;
}

void Client11::Compose(ID3D11Texture2D* source, ID3D11Texture2D* target, const RECT& area, float alpha)
{
    // The decrypted picture's size, which the processor scales onto the area.
    const D3D11_VIDEO_PROCESSOR_CONTENT_DESC content{{}, {}, 3, 2, {}, 3, 2, {}};
    const D3D11_VIDEO_PROCESSOR_INPUT_VIEW_DESC input_description{0, D3D11_VPIV_DIMENSION_TEXTURE2D, {}};
    const D3D11_VIDEO_PROCESSOR_OUTPUT_VIEW_DESC output_description{D3D11_VPOV_DIMENSION_TEXTURE2D, {}};
    ComPtr<ID3D11VideoProcessorEnumerator> enumerator;
    ComPtr<ID3D11VideoProcessor> processor;
    ComPtr<ID3D11VideoProcessorInputView> input;
    ComPtr<ID3D11VideoProcessorOutputView> output;
    Must(video_device->CreateVideoProcessorEnumerator(&content, &enumerator));
    Must(video_device->CreateVideoProcessor(enumerator.Get(), kSingleFrames, &processor));
    Must(video_device->CreateVideoProcessorInputView(source, enumerator.Get(), &input_description, &input));
    Must(video_device->CreateVideoProcessorOutputView(target, enumerator.Get(), &output_description, &output));

    D3D11_VIDEO_COLOR blue{};
    blue.RGBA.B = 1;
    // FALSE says that the colour is RGB and not YCbCr. These setters return nothing, so a value
    // that the driver rejects shows up in its list of violations instead.
    video->VideoProcessorSetOutputBackgroundColor(processor.Get(), FALSE, &blue);
    video->VideoProcessorSetStreamDestRect(processor.Get(), 0, TRUE, &area);
    video->VideoProcessorSetStreamAlpha(processor.Get(), 0, TRUE, alpha);
    D3D11_VIDEO_PROCESSOR_STREAM stream{};
    stream.Enable = TRUE;
    stream.pInputSurface = input.Get();
    Must(video->VideoProcessorBlt(processor.Get(), output.Get(), 0, 1, &stream));
}

D3DPRESENT_PARAMETERS OverlayChain(HWND window, UINT width, UINT height)
{
    // The members left at zero matter too: the driver refuses a chain that names a depth format,
    // even while automatic depth buffers are off.
    D3DPRESENT_PARAMETERS chain{};
    chain.BackBufferWidth = width;
    chain.BackBufferHeight = height;
    chain.BackBufferFormat = D3DFMT_X8R8G8B8;
    chain.SwapEffect = D3DSWAPEFFECT_OVERLAY;
    chain.hDeviceWindow = window;
    chain.Windowed = TRUE;
    chain.Flags = D3DPRESENTFLAG_VIDEO;
    chain.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return chain;
}

Client9::Client9()
{
    ComPtr<IDirect3D9Ex> direct3d;
    Must(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d));
    ComPtr<IDirect3D9ExOverlayExtension> overlay;
    D3DOVERLAYCAPS caps{};
    Must(direct3d.As(&overlay));
    Must(overlay->CheckDeviceOverlayType(0, D3DDEVTYPE_HAL, 8, 6, D3DFMT_X8R8G8B8, nullptr, D3DDISPLAYROTATION_IDENTITY,
                                         &caps));
    // The window goes into the chain's parameters, and the focus window stays null; the driver
    // refuses a focus window for a device in a window.
    D3DPRESENT_PARAMETERS chain = OverlayChain(window.Handle(), 8, 6);
    Must(direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, kBehaviour9, &chain, nullptr, &device));

    ComPtr<IDirect3DDevice9Video> video_device;
    HANDLE handle = nullptr;
    Must(device.As(&video_device));
    Must(video_device->CreateCryptoSession(&kVelorCryptoTypeD3D9, &kMpeg2, &session, &handle));
}

HRESULT Client9::Send(PathRequest request)
{
    return SendWrapped(request, [&](UINT size, void* block) { return session->NegotiateKeyExchange(size, block); });
}

DecoderClient::DecoderClient()
{
    ComPtr<IDirectXVideoDecoderService> service;
    Must(DXVA2CreateVideoService(device.Get(), IID_PPV_ARGS(service.GetAddressOf())));
    ComPtr<IDirect3DSurface9> surface;
    Must(service->CreateSurface(16, 16, 0, static_cast<D3DFORMAT>(MAKEFOURCC('I', 'M', 'C', '3')), D3DPOOL_DEFAULT, 0,
                                DXVA2_VideoDecoderRenderTarget, &surface, nullptr));
    const DXVA2_VideoDesc description{};
    UINT count = 0;
    Dxva2ConfigPictureDecode* configurations = nullptr;
    // The driver allocates the array and the caller frees it with CoTaskMemFree. The decoder is
    // created from its first entry, so the array is freed only afterwards.
    Must(service->GetDecoderConfigurations(kVelorDecoderGuid, &description, nullptr, &count,
                                           reinterpret_cast<DXVA2_ConfigPictureDecode**>(&configurations)));
    Must(service->CreateVideoDecoder(kVelorDecoderGuid, &description,
                                     reinterpret_cast<DXVA2_ConfigPictureDecode*>(configurations),
                                     surface.GetAddressOf(), 1, &decoder_));
    CoTaskMemFree(configurations);
}

HRESULT DecoderClient::Send(PathRequest request)
{
    // No GUID or record is needed here: the function number and both buffers have members of their
    // own in the extension structure, heavy mode included. CreateService must have succeeded
    // before, or the driver answers that there is no service yet.
    ByteVector output(request.output_bytes);
    return Execute({request.function, request.input.data(), 4 * request.input.size(), output.data(), output.size()});
}

HRESULT DecoderClient::CreateService()
{
    GUID service = kVelorDecoderKeyExchangeGuid;
    uint32_t word = 0x01000010;
    return Execute({8, &service, sizeof service, &word, sizeof word});
}

HRESULT DecoderClient::Execute(DXVA2_DecodeExtensionData extension)
{
    // No compressed buffers are sent, just the extension. It is this function's own parameter, so
    // the pointer to it is good for the length of the call.
    const DXVA2_DecodeExecuteParams parameters{0, nullptr, &extension};
    return decoder_->Execute(&parameters);
}

} // namespace kiv::test
