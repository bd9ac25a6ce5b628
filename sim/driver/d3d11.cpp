// d3d11.dll: the device, its textures and its swap chain.
#include "d3d11_objects.h"

#include <algorithm>
#include <cstring>

namespace kiv::driver {
namespace {

using RenderTargetView = View<ID3D11RenderTargetViewVtbl>;

/// The refresh rate of every output, in hertz.
constexpr UINT kOutputRate = 60;

/// Flips between two buffers, so that presenting without drawing brings back the picture before the last.
class SwapChain : public Com<SwapChain> {
public:
    // The members are built in the order of their declaration: the checked description first, then
    // a front buffer of its final size, then a back buffer copied from that. A refusal in Checked
    // comes before the chain has taken a face.
    SwapChain(std::shared_ptr<Device> owner, const DXGI_SWAP_CHAIN_DESC& description)
        : Com(std::move(owner)),
          description_(Checked(description)),
          front_(description_.BufferDesc.Width, description_.BufferDesc.Height),
          back_(std::make_shared<Surface>(front_))
    {
        EXPOSE(IDXGISwapChain);
    }

    static void Fill(IDXGISwapChainVtbl& table)
    {
        IMPLEMENT(GetDesc);
        IMPLEMENT(GetBuffer);
        IMPLEMENT(Present);
        IMPLEMENT(SetFullscreenState);
    }

private:
    /// The description as the chain has it: a width or height of 0 is the window's.
    static DXGI_SWAP_CHAIN_DESC Checked(DXGI_SWAP_CHAIN_DESC description)
    {
        RECT client{};
        Require(IsWindow(description.OutputWindow) && GetClientRect(description.OutputWindow, &client), "no window",
                DXGI_ERROR_INVALID_CALL);
        Require(description.BufferDesc.Format == DXGI_FORMAT_B8G8R8A8_UNORM && description.BufferCount == 2 &&
                    description.SampleDesc.Count == 1 && description.SampleDesc.Quality == 0 && description.Windowed &&
                    description.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                "not a windowed flip chain of two 32-bit buffers", DXGI_ERROR_INVALID_CALL);
        // The buffers are what the window shows, and the renderer draws into them; they serve nothing else.
        Require(description.BufferUsage == (DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER),
                "buffers that are not render targets of the chain alone", DXGI_ERROR_INVALID_CALL);
        // A windowed chain is shown at the output's own rate and in its own mode, and keeps nothing from the caller
        // but its protection.
        const DXGI_RATIONAL rate = description.BufferDesc.RefreshRate;
        // The rate is compared by cross-multiplication, so equal fractions pass: 60/1, 120/2 and
        // 60000/1000 are all 60 hertz. 59940/1000 is refused, and so is 60/0. 0/0 leaves the
        // choice to the chain.
        Require((rate.Numerator == 0 && rate.Denominator == 0) ||
                    (rate.Denominator != 0 && rate.Numerator == kOutputRate * rate.Denominator),
                "a refresh rate that the output does not have", DXGI_ERROR_INVALID_CALL);
        Require(description.BufferDesc.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED &&
                    description.BufferDesc.Scaling == DXGI_MODE_SCALING_UNSPECIFIED,
                "a display mode for a windowed chain", DXGI_ERROR_INVALID_CALL);
        Require((description.Flags & ~DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED) == 0, "swap-chain flags other than protection",
                DXGI_ERROR_INVALID_CALL);
        // Only 0/0 can still have a zero denominator here. It becomes 60/1, so GetDesc reports a
        // real rate and not the caller's blank.
        if (rate.Denominator == 0)
            description.BufferDesc.RefreshRate = {kOutputRate, 1};
        // A client rectangle starts at 0, 0, so its right and bottom are its width and height.
        // Each side is replaced by itself: 1280 by 0 in a window of 1280 by 720 becomes 1280 by
        // 720. The size is fixed from then on and does not follow the window.
        if (description.BufferDesc.Width == 0)
            description.BufferDesc.Width = client.right;
        if (description.BufferDesc.Height == 0)
            description.BufferDesc.Height = client.bottom;
        return description;
    }

    HRESULT GetDesc(Call& call, DXGI_SWAP_CHAIN_DESC* out) { return call.Give(out, description_); }

    HRESULT GetBuffer(UINT index, const GUID& iid, void** out)
    {
        Require(index == 0 && iid == IID_ID3D11Texture2D, "not the back buffer's texture");
        D3D11_TEXTURE2D_DESC description{};
        description.Width = description_.BufferDesc.Width;
        description.Height = description_.BufferDesc.Height;
        // These fields have to be 1 and not 0: the texture skips CheckDescription, and later code
        // reads its description as that of an ordinary single texture.
        description.MipLevels = description.ArraySize = description.SampleDesc.Count = 1;
        description.Format = description_.BufferDesc.Format;
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = D3D11_BIND_RENDER_TARGET;
        // Protection passes from the chain to its texture, so the description tells the truth
        // about where the pixels end up.
        if (description_.Flags & DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED)
            description.MiscFlags = D3D11_RESOURCE_MISC_HW_PROTECTED;
        // Each call makes a new texture object with its own reference, but they all share the
        // surface in `back_`. Drawing through any of them is drawing on the chain's back buffer.
        Create<Texture>(out, device, description, back_);
        return S_OK;
    }

    HRESULT Present(UINT interval, UINT flags)
    {
        constexpr UINT kLongestInterval = 4;
        // Two tests, so that the message names the right reason. An interval of 5 is beyond any
        // flip chain and stops here; an interval of 1 is legal in Direct3D and is refused only by
        // the stricter test that follows.
        Require(interval <= kLongestInterval && !(flags & DXGI_PRESENT_DO_NOT_SEQUENCE),
                "a present that a flip chain cannot make", DXGI_ERROR_INVALID_CALL);
        // The protected path shows each picture at once and whole: a present that waits for the display, tests,
        // restarts or restricts its output shows something else, or later.
        Require(interval == 0 && flags == 0, "a present that is not immediate and plain", DXGI_ERROR_INVALID_CALL);
        // Tested before the swap, so a refused present leaves both buffers and the window as they
        // were.
        Require(!back_->secret || (description_.Flags & DXGI_SWAP_CHAIN_FLAG_HW_PROTECTED),
                "protected content on an unprotected swap chain", E_ACCESSDENIED);
        // A test of whether the window could be presented to presents nothing.
        if (flags & DXGI_PRESENT_TEST)
            return S_OK;
        // The contents change places, not the pointer, so textures from GetBuffer go on showing
        // the back buffer. Draw A and present, then draw B and present: the front holds B and the
        // back A. Another present without drawing shows A again.
        std::swap(front_, *back_);
        front_.Show(description_.OutputWindow);
        return S_OK;
    }

    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* output)
    {
        // A chain in a window may be told to stay there, which changes nothing and succeeds.
        Require(!fullscreen, "full screen");
        Require(!output, "an output for a chain in a window");
        return S_OK;
    }

    const DXGI_SWAP_CHAIN_DESC description_;
    Surface front_;
    // The pointer is const because the textures from GetBuffer hold the same surface; replacing it
    // would cut them off. Their share also keeps the surface alive after the chain is released.
    const std::shared_ptr<Surface> back_;
};

/// The rules of the runtime itself, on any driver: the fields of a description must go together.
void CheckDescription(const D3D11_TEXTURE2D_DESC& description, bool has_data)
{
    // The flags are sorted into those of buffers and those of textures, so that a flag which
    // exists but belongs to a buffer gets another message than one that does not exist.
    constexpr UINT kCpuAccess = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    constexpr UINT kBufferBindings =
        D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_STREAM_OUTPUT;
    constexpr UINT kTextureBindings = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                                      D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_DECODER | D3D11_BIND_VIDEO_ENCODER;
    constexpr UINT kBufferMisc = D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS | D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS |
                                 D3D11_RESOURCE_MISC_BUFFER_STRUCTURED | D3D11_RESOURCE_MISC_TILE_POOL;
    constexpr UINT kTextureMisc = D3D11_RESOURCE_MISC_GENERATE_MIPS | D3D11_RESOURCE_MISC_SHARED |
                                  D3D11_RESOURCE_MISC_TEXTURECUBE | D3D11_RESOURCE_MISC_RESOURCE_CLAMP |
                                  D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_GDI_COMPATIBLE |
                                  D3D11_RESOURCE_MISC_SHARED_NTHANDLE | D3D11_RESOURCE_MISC_RESTRICTED_CONTENT |
                                  D3D11_RESOURCE_MISC_RESTRICT_SHARED_RESOURCE |
                                  D3D11_RESOURCE_MISC_RESTRICT_SHARED_RESOURCE_DRIVER | D3D11_RESOURCE_MISC_GUARDED |
                                  D3D11_RESOURCE_MISC_TILED | D3D11_RESOURCE_MISC_HW_PROTECTED;
    const UINT bind = description.BindFlags;
    const UINT misc = description.MiscFlags;
    const UINT cpu = description.CPUAccessFlags;

    // Counts the halvings of the longer side down to 1, plus the full size. 1920 by 1080 goes
    // 1920, 960, 480, 240, 120, 60, 30, 15, 7, 3, 1, which makes 11 levels. A request for 0
    // levels, Direct3D's way to ask for the full chain, passes here and is refused by the driver's
    // own limit of one level further down.
    UINT levels = 1;
    for (UINT side = std::max(description.Width, description.Height); side > 1; side /= 2)
        ++levels;
    Require(description.MipLevels <= levels, "more levels than the size has");
    Require(description.ArraySize >= 1 && description.ArraySize <= D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION,
            "an array of no texture or beyond the largest");
    // One sample has one quality level; more are for render targets and depth buffers in video memory alone.
    Require(description.SampleDesc.Count >= 1 &&
                (description.SampleDesc.Count > 1 || description.SampleDesc.Quality == 0),
            "a quality level that one sample does not have");
    // Several samples need all of this at once: default usage, no CPU access, a single level, and
    // a binding as render target or depth buffer.
    Require(description.SampleDesc.Count == 1 ||
                (description.Usage == D3D11_USAGE_DEFAULT && cpu == 0 && description.MipLevels == 1 &&
                 (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL))),
            "samples for a texture that is not drawn on");

    Require(!(bind & kBufferBindings), "bind flags of a buffer");
    Require(!(bind & ~(kBufferBindings | kTextureBindings)), "unknown bind flags");
    Require(!((bind & D3D11_BIND_RENDER_TARGET) && (bind & D3D11_BIND_DEPTH_STENCIL)),
            "a render target that is also a depth buffer");
    Require(!(cpu & ~kCpuAccess), "unknown CPU access");
    Require(!(misc & kBufferMisc), "misc flags of a buffer");
    Require(!(misc & ~(kBufferMisc | kTextureMisc)), "unknown misc flags");

    // The usage decides who may touch the pixels, so each case holds CPU access and bind flags
    // against it. Default usage has no rule of its own here; CreateTexture2D decides whether it
    // may have CPU access.
    switch (description.Usage) {
    case D3D11_USAGE_DEFAULT:
        break;
    case D3D11_USAGE_IMMUTABLE:
        // Nothing can write an immutable texture after its creation, so its pixels must come with
        // it.
        Require(has_data, "an immutable texture without initial data");
        Require(cpu == 0 && (bind & ~D3D11_BIND_SHADER_RESOURCE) == 0, "an immutable texture that can be written");
        break;
    case D3D11_USAGE_DYNAMIC:
        // Compared for equality, so read access together with write is refused as well.
        Require(cpu == D3D11_CPU_ACCESS_WRITE, "a dynamic texture without CPU write alone");
        Require((bind & ~D3D11_BIND_SHADER_RESOURCE) == 0, "a dynamic texture that the GPU writes");
        Require(description.MipLevels == 1 && description.ArraySize == 1, "a dynamic texture of several subresources");
        break;
    case D3D11_USAGE_STAGING:
        Require(bind == 0, "a staging texture bound to the pipeline");
        Require(cpu != 0, "a staging texture without CPU access");
        // The only flag let through is the cube's, so a staging texture cannot be shared or
        // protected.
        Require(misc == 0 || misc == D3D11_RESOURCE_MISC_TEXTURECUBE, "misc flags for staging");
        break;
    default:
        Require(false, "unknown usage");
    }

    // The mask is compared with both flags because a plain test of the mask would already pass
    // with one of them.
    Require(!(misc & D3D11_RESOURCE_MISC_GENERATE_MIPS) ||
                (bind & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)) ==
                    (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE),
            "mipmaps generated for a texture that is not both drawn on and read");
    // A cube has six faces, so 6 or 12 textures pass and 7 do not. Even a proper cube is refused
    // later, where the driver allows an array of one texture only; the rule here makes sure that a
    // malformed one is refused for its own fault.
    Require(!(misc & D3D11_RESOURCE_MISC_TEXTURECUBE) ||
                (description.ArraySize % 6 == 0 && description.Width == description.Height),
            "a cube that is not made of square faces");
    Require(!((misc & D3D11_RESOURCE_MISC_SHARED) && (misc & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)),
            "two kinds of sharing");
    Require(!(misc & D3D11_RESOURCE_MISC_SHARED_NTHANDLE) ||
                (misc & (D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)),
            "a handle for sharing without sharing");
    Require(!(misc & D3D11_RESOURCE_MISC_GDI_COMPATIBLE) ||
                (description.Format == DXGI_FORMAT_B8G8R8A8_UNORM && (bind & D3D11_BIND_RENDER_TARGET) &&
                 description.MipLevels == 1 && description.SampleDesc.Count == 1),
            "a texture for GDI that GDI cannot draw on");
    // Protected pixels must stay out of the CPU's reach, which also rules out dynamic and staging
    // textures, since those need CPU access.
    Require(!(misc & D3D11_RESOURCE_MISC_HW_PROTECTED) || (description.Usage == D3D11_USAGE_DEFAULT && cpu == 0),
            "CPU access to a protected texture");

    // The driver makes nothing but the plain 32-bit textures of the protected path. Neither of their formats can be
    // a depth buffer, an unordered view, or a decoder's or encoder's surface.
    Require(description.MipLevels == 1 && description.ArraySize == 1 && description.SampleDesc.Count == 1 &&
                (description.Format == DXGI_FORMAT_B8G8R8A8_UNORM || description.Format == DXGI_FORMAT_B8G8R8X8_UNORM),
            "not a plain 32-bit texture");
    Require((bind & ~(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET)) == 0,
            "bind flags that the format does not support");
    // Pixels that the CPU hands over go where the video hardware reads them, and where no renderer draws.
    Require(!has_data || description.Usage == D3D11_USAGE_STAGING || !(bind & D3D11_BIND_RENDER_TARGET),
            "a render target with initial data");
}

void Upload(const D3D11_SUBRESOURCE_DATA& data, Surface& surface)
{
    // A pitch larger than a row is fine, as rows may be padded. A smaller one would make the rows
    // overlap.
    Require(data.pSysMem && data.SysMemPitch >= surface.RowBytes(), "the initial data do not fit the texture");
    // Memory laid out like the texture arrives with its padding, at which the decryption blit takes a look.
    const bool whole = data.SysMemPitch == surface.Pitch() && data.SysMemSlicePitch >= surface.Size();
    // The rows are copied one by one because the two pitches may differ. Padding is copied only if
    // the pitches agree and the caller's slice pitch covers the whole surface; otherwise copying
    // it could read past the end of the caller's last row.
    for (uint32_t y = 0; y < surface.Height(); ++y)
        std::memcpy(surface.Row(y), static_cast<const uint8_t*>(data.pSysMem) + y * data.SysMemPitch,
                    whole ? surface.Pitch() : surface.RowBytes());
}

// Gathers the arguments that both entry points share. `chain` may be null as long as no swap chain
// is asked for, and an empty `levels` stands for the runtime's own list.
struct DeviceRequest {
    IDXGIAdapter* adapter;
    D3D_DRIVER_TYPE type;
    HMODULE software;
    UINT flags;
    std::span<const D3D_FEATURE_LEVEL> levels;
    UINT sdk_version;
    const DXGI_SWAP_CHAIN_DESC* chain;
};

/// The first level asked for that the hardware has; with no list, the runtime's own, which stops below 11_1.
D3D_FEATURE_LEVEL ChooseLevel(std::span<const D3D_FEATURE_LEVEL> levels)
{
    static constexpr D3D_FEATURE_LEVEL kDefaults[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                      D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                      D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    static constexpr D3D_FEATURE_LEVEL kKnown[] = {
        D3D_FEATURE_LEVEL_12_1, D3D_FEATURE_LEVEL_12_0, D3D_FEATURE_LEVEL_11_1,
        D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    // The defaults are static, so the span stays valid and its address can tell them from a
    // caller's list further down.
    if (levels.empty())
        levels = kDefaults;
    // The whole list is checked before anything is chosen, so an unknown value fails the call even
    // when it comes after a level that would have been taken.
    for (const D3D_FEATURE_LEVEL level : levels)
        Require(std::find(std::begin(kKnown), std::end(kKnown), level) != std::end(kKnown), "unknown feature level");
    // The maker's adapters of level 11_0 make no device from a list without that level.
    Require(levels.data() == kDefaults ||
                std::find(levels.begin(), levels.end(), D3D_FEATURE_LEVEL_11_0) != levels.end(),
            "no feature level that the maker's older adapters have", E_INVALIDARG);
    // The order of the list decides, not the height of the levels. Given 10_0 before 11_0,
    // hardware that has both gets 10_0, so a caller must put the best level first. Levels above
    // the hardware's are passed over.
    const auto found =
        std::find_if(levels.begin(), levels.end(), [](D3D_FEATURE_LEVEL level) { return level <= kHardwareLevel; });
    Require(found != levels.end(), "no feature level that the hardware has");
    return *found;
}

HRESULT CreateDevice(const char* name, const DeviceRequest& request, IDXGISwapChain** chain, ID3D11Device** device,
                     D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
{
    // Done before RunEntry, so that the caller finds null in these outputs however the call fails.
    // A null `chain` or `context` is left alone, since both are optional.
    binding::ClearOutput(chain);
    binding::ClearOutput(device);
    binding::ClearOutput(context);
    return RunEntry(name, [&](Call&) {
        // A hardware device is made on the default adapter, by the runtime's own driver.
        Require(!request.adapter && !request.software, "an adapter or module with a hardware driver type");
        Require(request.type == D3D_DRIVER_TYPE_HARDWARE && request.sdk_version == D3D11_SDK_VERSION &&
                    (request.flags & D3D11_CREATE_DEVICE_BGRA_SUPPORT),
                "not a hardware device with BGRA support");
        Require(!(request.flags & D3D11_CREATE_DEVICE_DEBUG), "the debug layer, which end users do not have",
                DXGI_ERROR_SDK_COMPONENT_MISSING);
        // Any other flag changes how the device runs: without its own locking, for instance, which the thread that
        // polls the session status would share.
        Require(request.flags == D3D11_CREATE_DEVICE_BGRA_SUPPORT, "creation flags beyond BGRA support");
        // Tested before anything is made. If a null device pointer were found only at its own
        // Create, the swap chain would already have been handed out by a call that fails.
        Required(device);
        if (TheState().settings.adapters.empty())
            return DXGI_ERROR_UNSUPPORTED;

        const D3D_FEATURE_LEVEL made = ChooseLevel(request.levels);
        // Chain, device and context share this one model. Object::Sibling compares it, so objects
        // of one creation accept each other as arguments and refuse those of another.
        const auto model = std::make_shared<Device>();
        // The chain comes first because its description can still be refused, and at that point
        // neither device nor context has been given out. A description without a place for the
        // chain is ignored.
        if (chain)
            Create<SwapChain>(chain, model, Required(request.chain));
        Create<Device11>(device, model, made);
        if (context)
            Create<Context>(context, model);
        // Optional, and written last: unlike the interface pointers it is not cleared, so a failed
        // call leaves the caller's value as it was.
        if (level)
            *level = made;
        return S_OK;
    });
}

} // namespace

Texture::Texture(std::shared_ptr<Device> owner, const D3D11_TEXTURE2D_DESC& desc, std::shared_ptr<Surface> pixels)
    : Com(std::move(owner)), description(desc), surface(std::move(pixels))
{
    // ID3D11Texture2D must stay first. Create casts the first face to the type of its output,
    // which is a 2D texture for both callers, and with another face in front they would call
    // through the wrong table.
    EXPOSE(ID3D11Texture2D);
    EXPOSE(ID3D11Resource);
    EXPOSE(IDXGISurface);
}

void Texture::Fill(IDXGISurfaceVtbl& table)
{
    IMPLEMENT(Map);
    IMPLEMENT(Unmap);
}

HRESULT Texture::Map(Call& call, DXGI_MAPPED_RECT* out, UINT flags)
{
    // Comes before the other tests, so protected pixels are refused whatever the flags and the CPU
    // access say.
    Require(!surface->secret, "protected content cannot be mapped", E_ACCESSDENIED);
    Require(!(flags & ~(DXGI_MAP_READ | DXGI_MAP_WRITE | DXGI_MAP_DISCARD)), "unknown map flags");
    // Translates the map flags into the CPU access they need. Reading and writing needs both bits
    // in the description; a discard alone asks for none and is refused by the next test.
    const UINT needed =
        (flags & DXGI_MAP_READ ? D3D11_CPU_ACCESS_READ : 0) | (flags & DXGI_MAP_WRITE ? D3D11_CPU_ACCESS_WRITE : 0);
    Require(needed != 0 && (description.CPUAccessFlags & needed) == needed, "the texture allows no such access");
    // Discarding hands out fresh memory for a texture that is written whole; only a dynamic one is, and only so.
    const bool discard = flags & DXGI_MAP_DISCARD;
    // A dynamic texture has to be mapped with write and discard, and a staging one without
    // discard. A discard with read is refused because fresh memory has nothing in it to read.
    Require(discard == (description.Usage == D3D11_USAGE_DYNAMIC) && !(discard && (flags & DXGI_MAP_READ)),
            "a discard of a texture that is not dynamic, or a dynamic one mapped otherwise");
    Require(!mapped, "wrong order: mapped already");
    // The output comes before the flag, so a null `out` is refused while the texture still counts
    // as unmapped. The pointer leads straight to the surface's first row, and rows follow at the
    // surface's pitch, which may be longer than the pixels need.
    Required(out) = {static_cast<INT>(surface->Pitch()), reinterpret_cast<BYTE*>(surface->Row(0))};
    mapped = true;
    call.Answer(BytesOf(*out));
    return S_OK;
}

HRESULT Texture::Unmap()
{
    // Map and Unmap must alternate; a second Unmap is refused just as a second Map is.
    Require(mapped, "wrong order: not mapped");
    mapped = false;
    return S_OK;
}

const Texture& RenderTarget(const Object& user, ID3D11Resource* resource)
{
    // Sibling refuses a null, released or foreign resource. The reference returned is not counted,
    // so it is good only while the caller's own reference keeps the texture alive.
    const Texture& texture = user.Sibling<Texture>(resource);
    Require(texture.description.BindFlags & D3D11_BIND_RENDER_TARGET, "the texture is no render target");
    return texture;
}

Context::Context(std::shared_ptr<Device> owner) : Com(std::move(owner))
{
    // The video interfaces are faces of the same object, so a caller reaches them with
    // QueryInterface on the device context, and they share its reference count.
    // ID3D11DeviceContext comes first because that is what CreateDevice hands out.
    EXPOSE(ID3D11DeviceContext);
    EXPOSE(ID3D11VideoContext);
    EXPOSE(ID3D11VideoContext1);
}

void Context::Fill(ID3D11DeviceContextVtbl& table)
{
    // Slots not named here keep the function from StartTable that aborts with the slot's number,
    // so using a further method of this interface takes a line here and a method of that name.
    IMPLEMENT(OMSetRenderTargets);
    IMPLEMENT(ClearRenderTargetView);
}

void Context::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView*)
{
    // Only the arguments are checked; no target is remembered and the depth view is ignored. A
    // count of 0 passes even with a null array, while with a larger count each entry must be a
    // live view of this device.
    Require(count <= D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, "more render targets than the pipeline has");
    for (UINT i = 0; i < count; ++i)
        Sibling<RenderTargetView>(Required(views + i));
}

void Context::ClearRenderTargetView(ID3D11RenderTargetView* view, const float* colour)
{
    // The view leads to the texture's own surface, so clearing the view of a swap chain's buffer
    // changes what the next Present shows.
    Surface& surface = *Sibling<RenderTargetView>(view).surface;
    surface.Fill(surface.Bounds(), ToPixel(Required(colour), colour[1], colour[2], colour[3]));
}

Device11::Device11(std::shared_ptr<Device> model, D3D_FEATURE_LEVEL made) : Com(std::move(model)), level(made)
{
    EXPOSE(ID3D11Device);
    EXPOSE(ID3D11VideoDevice);
}

void Device11::Fill(ID3D11DeviceVtbl& table)
{
    IMPLEMENT(CreateTexture2D);
    IMPLEMENT(CreateRenderTargetView);
}

HRESULT Device11::CreateTexture2D(const D3D11_TEXTURE2D_DESC* description, const D3D11_SUBRESOURCE_DATA* data,
                                  ID3D11Texture2D** out)
{
    // Checked before the surface is allocated, so its size and format can be relied on from here
    // on.
    CheckDescription(Required(description), data != nullptr);
    // Protection needs both the hardware's top level and the setting. A device made at a lower
    // level has none, even with the setting on.
    Require(!(description->MiscFlags & D3D11_RESOURCE_MISC_HW_PROTECTED) ||
                (level == kHardwareLevel && TheState().settings.hardware_protection),
            "a protected texture on a device that protects nothing");
    // The description is legal, but not every driver serves it, so the setting decides. The answer
    // is an ordinary result and not a refusal through Require.
    if (description->Usage == D3D11_USAGE_DEFAULT && description->CPUAccessFlags != 0 &&
        !TheState().settings.default_usage_cpu_access)
        return E_INVALIDARG;

    // CheckDescription has left two formats, so one bool tells them apart: true with alpha, false
    // for B8G8R8X8.
    const auto surface = std::make_shared<Surface>(description->Width, description->Height,
                                                   description->Format == DXGI_FORMAT_B8G8R8A8_UNORM);
    if (data)
        Upload(*data, *surface);
    // Comes last, so if the initial data are refused no texture exists and the surface goes with
    // its pointer.
    Create<Texture>(out, device, *description, surface);
    return S_OK;
}

HRESULT Device11::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* description,
                                         ID3D11RenderTargetView** out)
{
    const Texture& texture = RenderTarget(*this, resource);
    // No description means the whole texture, and an unknown format means the texture's own.
    // Anything else must name the one format and the one level there are.
    Require(!description ||
                (description->ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D && description->Texture2D.MipSlice == 0 &&
                 (description->Format == DXGI_FORMAT_UNKNOWN || description->Format == texture.description.Format)),
            "the view is not of the texture's one slice");
    Create<RenderTargetView>(out, texture, "ID3D11RenderTargetView", IID_ID3D11RenderTargetView);
    return S_OK;
}

DRIVER_ENTRY VelorD3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software, UINT flags,
                                    const D3D_FEATURE_LEVEL* levels, UINT level_count, UINT sdk_version,
                                    ID3D11Device** device, D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context)
{
    // The count is used only with a list: a null list with a count of 7 becomes an empty span, and
    // ChooseLevel takes the defaults. The two nulls say that no swap chain is wanted.
    return CreateDevice("D3D11CreateDevice",
                        {adapter, type, software, flags, {levels, levels ? level_count : 0}, sdk_version, nullptr},
                        nullptr, device, level, context);
}

DRIVER_ENTRY VelorD3D11CreateDeviceAndSwapChain(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software,
                                                UINT flags, const D3D_FEATURE_LEVEL* levels, UINT level_count,
                                                UINT sdk_version, const DXGI_SWAP_CHAIN_DESC* description,
                                                IDXGISwapChain** chain, ID3D11Device** device, D3D_FEATURE_LEVEL* level,
                                                ID3D11DeviceContext** context)
{
    // `chain` may be null here too; then only the device and context are made, and `description`
    // is not looked at.
    return CreateDevice("D3D11CreateDeviceAndSwapChain",
                        {adapter, type, software, flags, {levels, levels ? level_count : 0}, sdk_version, description},
                        chain, device, level, context);
}

} // namespace kiv::driver
