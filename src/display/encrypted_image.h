// An encrypted image on its way to the driver: its size, checked against its bytes, and its rows at the driver's pitch.
#pragma once

#include "display/diagnostics.h"
#include "display/kiv_lumo.h"
#include "support/buffer.h"
#include "support/d3d_declarations.h"

#include <array>

namespace kiv {

inline constexpr uint32_t kBytesPerPixel = 4;

struct PixelSize {
    static PixelSize Of(const Rect& rect) { return {rect.Width(), rect.Height()}; }

    uint32_t RowBytes() const { return width * kBytesPerPixel; }

    uint32_t width = 0;
    uint32_t height = 0;
};

/// Writes the Enter event of a decryption blit, or its stand-in.
void TraceRequest(const trace::Scope& scope, Direct3D version, const RenderTarget& target,
                  const DecryptionRequest& request);
/// Writes the message event with the edges of `rect`, unless that is null.
void TraceDimension(const trace::Scope& scope, const Rect* rect);

/// Where the size of a `kCaptcha` source would be read from it. It leaves the size as it is.
HRESULT ProcessCaptchaImage(const uint8_t* source, uint32_t* height, uint32_t* width);

/// The size of the request's image: that of `element` when given, else that of its rectangle.
/// `E_FAIL` without a rectangle; `E_INVALIDARG` unless the source holds every row of that size.
HRESULT MeasureImage(const DecryptionRequest& request, const KivImgButton* element, PixelSize& size);

/// Copies gapless rows to rows that are `pitch` bytes apart, and zeroes the gaps.
void CopyRowsPitched(uint8_t* destination, const uint8_t* source, PixelSize size, uint32_t pitch);
void CopyBlocks8(void* destination, const void* source, uint32_t count);

/// A measured image's rows in a surface of the driver's.
class PitchedLayout {
public:
    /// `E_FAIL` for a pitch that is narrower than a row, `E_INVALIDARG` for more bytes than 32 bits can count.
    static HRESULT Make(PixelSize size, uint32_t pitch, PitchedLayout& layout);

    uint32_t pitch() const { return pitch_; }
    uint32_t bytes() const { return pitch_ * size_.height; }
    /// Tells the driver to decrypt the rows and step over the gaps.
    D3D11_ENCRYPTED_BLOCK_INFO BlockInfo() const { return {size_.RowBytes(), pitch_ - size_.RowBytes(), 0}; }

    /// A block of `total` bytes, at least `bytes()`, that holds the rows and zeros elsewhere. False without memory.
    Buffer Stage(const uint8_t* source, uint64_t total, uint32_t alignment) const;

private:
    PixelSize size_;
    uint32_t pitch_ = 0;
};

/// A copy of the request's vector, since a driver may count on in the one that it is given.
using InitVector = std::array<uint8_t, DecryptionRequest::kIvBytes>;
/// `E_POINTER` when the request has none.
HRESULT CopyVector(const DecryptionRequest& request, InitVector& vector);

} // namespace kiv
