// The payloads of the requests to the applet. Integers are big-endian; a colour travels as 0, red, green, blue.
#pragma once

#include "session/framing.h"

namespace kiv {

inline constexpr KivDataType kImageDataType = 200;
inline constexpr KivDataType kInputDataType = 201;
inline constexpr KivDataType kIndependentButtonDataType = 202;

/// The first byte of a payload.
enum class SubCommand : uint8_t {
    Window = 1,
    ImageChunk = 3,
    Submit = 4,
    Cancel = 5,
    WindowWithFlags = 6,
    AlternativeSubmit = 7,
};

/// What an extended request asks for: the whole image, button i of an independent-button pad
/// (`kFirstButtonContext` + i), or that pad's frame strip.
inline constexpr KivContextHandle kWholeImageContext = 0;
inline constexpr KivContextHandle kFirstButtonContext = 1;
inline constexpr KivContextHandle kPadFrameContext = 11;
inline constexpr uint16_t kPadFrameHeight = 62;

inline constexpr uint32_t kImageChunkBytes = 8704;

/// The most clicks or characters that one request can count.
inline constexpr size_t kMostInputItems = 255;

/// The fixed part of an extended description, as an application counts it.
inline constexpr uint32_t kExtendedFixedBytes = 68;

/// The length that the application has to state for a description: with its logo, or with the blocks that are
/// present but not the bytes that they point to. It is the same for either pointer width.
uint64_t DescriptionLength(const KivStdImage& image);
uint32_t DescriptionLength(const KivStdImageEx& image);

// Each request knows the length of its payload, and writes it into that many zero-filled bytes.

struct StdWindowRequest {
    const KivStdImage& image; ///< followed in memory by its logo

    uint64_t Length() const { return DescriptionLength(image); }
    void Write(ByteWriter& out) const;
};

struct ExtendedWindowRequest {
    uint32_t imageType;
    uint32_t flags;
    const KivStdImageEx& image;
    uint32_t descriptionLength;
    uint32_t sessionHandle;
    KivContextHandle contextHandle;

    /// False when a data block has a length and no bytes; such a request must not be written.
    bool IsComplete() const;
    uint64_t Length() const;
    void Write(ByteWriter& out) const;
};

struct ChunkRequest {
    uint32_t imageHandle;
    uint32_t chunkLength;

    static constexpr uint64_t Length() { return 9; }
    void Write(ByteWriter& out) const;
};

/// One of the two lists is empty, and the other has at most `kMostInputItems`.
struct ClickRequest {
    SubCommand subCommand;
    std::span<const KivImagePosition> points;
    Bytes buttonKeys;

    size_t Count() const { return points.size() + buttonKeys.size(); }
    uint64_t Length() const { return 2 + uint64_t{points.size_bytes()} + buttonKeys.size(); }
    void Write(ByteWriter& out) const;
};

/// The text travels in the C runtime's narrow encoding, in as many bytes as it has units (at most
/// `kMostInputItems`). Zeros stand from a terminator, or a unit that has no narrow form, to the end.
struct CaptchaRequest {
    std::span<const wchar_t> text;

    uint64_t Length() const { return 2 + uint64_t{text.size()}; }
    void Write(ByteWriter& out) const;
};

/// A message of the application's own.
struct PassThroughRequest {
    Bytes payload;

    uint64_t Length() const { return payload.size(); }
    void Write(ByteWriter& out) const { out.Put(payload); }
};

struct CancelRequest {
    static constexpr uint64_t Length() { return 1; }
    static void Write(ByteWriter& out);
};

} // namespace kiv
