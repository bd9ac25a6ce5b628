// An encrypted image on its way to the driver.
#include "display/encrypted_image.h"

#include <algorithm>
#include <cstring>

namespace kiv {

using namespace trace;

namespace {

// Checks a request's image size against the bytes that came with it, and lays its rows out at the
// pitch the driver wants. `MeasureImage` gives the size, `PitchedLayout::Make` accepts it for one
// pitch, and `Stage` relies on both checks when it copies, so the three belong in that order.
// `CopyVector` and the trace helpers stand apart, and none of the functions keeps state between
// calls.
constexpr uint32_t kBlockBytes = 8;

} // namespace

void TraceRequest(const Scope& scope, Direct3D version, const RenderTarget& target, const DecryptionRequest& request)
{
    if (!request.imageRect || !request.windowRect || !request.button) {
        scope.EnterNull(NullWording(version));
        return;
    }
    scope.Enter(ev::DecryptionBltEnter, target.get(), request.source.data(), request.source.size(), *request.imageRect,
                request.sourceType, request.encrypted, request.scaleToFit, *request.windowRect, request.button->width,
                request.button->height, request.button->color);
}

void TraceDimension(const Scope& scope, const Rect* rect)
{
    if (rect)
        scope.Note(ev::ImageDimension, Msg::DisplayImageDimension, rect->left, rect->top, rect->right, rect->bottom);
}

HRESULT ProcessCaptchaImage(const uint8_t* /*source*/, uint32_t* /*height*/, uint32_t* /*width*/)
{
    return S_OK;
}

HRESULT MeasureImage(const DecryptionRequest& request, const KivImgButton* element, PixelSize& size)
{
    size = {};
    if (request.sourceType == DecryptionRequest::kCaptcha)
        return ProcessCaptchaImage(request.source.data(), &size.height, &size.width);
    if (!request.imageRect)
        return E_FAIL;

    size = element ? PixelSize{element->width, element->height} : PixelSize::Of(*request.imageRect);
    // The width test keeps `RowBytes` from wrapping at 32 bits, and the product is taken in 64. An
    // image of 100 x 50 needs 400 x 50 = 20000 bytes; a longer source is accepted.
    const bool complete =
        size.width <= UINT32_MAX / kBytesPerPixel && uint64_t{size.RowBytes()} * size.height <= request.source.size();
    return complete ? S_OK : E_INVALIDARG;
}

void CopyRowsPitched(uint8_t* destination, const uint8_t* source, PixelSize size, uint32_t pitch)
{
    const uint32_t rowBytes = size.RowBytes();
    for (uint32_t row = 0; row < size.height; ++row, source += rowBytes, destination += pitch) {
        std::copy_n(source, rowBytes, destination);
        // A row of 400 bytes at a pitch of 512 leaves 112 to zero. The pitch must not be below the
        // row size, which `Make` ensures.
        std::fill(destination + rowBytes, destination + pitch, 0);
    }
}

void CopyBlocks8(void* destination, const void* source, uint32_t count)
{
    std::memcpy(destination, source, count * kBlockBytes);
}

HRESULT PitchedLayout::Make(PixelSize size, uint32_t pitch, PitchedLayout& layout)
{
    if (pitch < size.RowBytes())
        return E_FAIL;
    // Keeps the 32-bit product in `bytes()` from wrapping.
    if (uint64_t{pitch} * size.height > UINT32_MAX)
        return E_INVALIDARG;
    layout.size_ = size;
    layout.pitch_ = pitch;
    return S_OK;
}

Buffer PitchedLayout::Stage(const uint8_t* source, uint64_t total, uint32_t alignment) const
{
    Buffer buffer = Buffer::Aligned(total, alignment);
    if (buffer) {
        CopyRowsPitched(buffer.data(), source, size_, pitch_);
        // Clears the tail behind the last row; it needs `total` to be at least `bytes()`.
        std::fill(buffer.data() + bytes(), buffer.data() + buffer.size(), 0);
    }
    return buffer;
}

HRESULT CopyVector(const DecryptionRequest& request, InitVector& vector)
{
    if (!request.iv16)
        return E_POINTER;
    CopyBlocks8(vector.data(), request.iv16, sizeof vector / kBlockBytes);
    return S_OK;
}

} // namespace kiv
