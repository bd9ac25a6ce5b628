// The decrypted surface that the display path hands out with an image.
#pragma once

#include <memory>

struct IDirect3DSurface9;

namespace kiv {

/// Carries the way to release a surface, so that its holder needs no Direct3D header.
struct SurfaceReleaser {
    void operator()(IDirect3DSurface9* surface) const { release(surface); }
    void (*release)(IDirect3DSurface9*) = nullptr;
};

/// Owns one reference. Empty on Direct3D 11, where the display path keeps the picture itself.
using RenderTarget = std::unique_ptr<IDirect3DSurface9, SurfaceReleaser>;

} // namespace kiv
