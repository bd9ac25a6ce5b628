// Images and frames for the end-to-end tests.
#include "e2e/descriptions.h"

#include <gcrypt.h>

namespace kiv::test {
namespace {

template <class Description>
Description Styled(uint32_t id)
{
    Description image = {};
    image.AppParam = id;
    image.ImageWidth = kImageWidth;
    image.ImageHeight = kImageHeight;
    image.FrameBorderWidth = 2;
    image.ButtonWidth = kButtonWidth;
    image.ButtonHeight = kButtonHeight;
    image.ButtonBorderWidth = 1;
    image.KivImageColor = 0x00603018;
    image.FrameColor = 0x00804828;
    image.FrameBorderColor = 0x00A06030;
    image.ButtonColor = kButtonColor;
    image.ButtonBorderColor = 0x002060E0;
    image.FontColor = kFontColor;
    return image;
}

void AppendWords(ByteVector& bytes, std::initializer_list<size_t> words)
{
    for (size_t word : words) {
        for (int shift : {24, 16, 8, 0})
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
}

void AppendField(ByteVector& message, uint8_t tag, const ByteVector& value)
{
    message.push_back(tag);
    AppendWords(message, {value.size()});
    message.insert(message.end(), value.begin(), value.end());
}

ByteVector Encrypt(ByteVector bytes, const ByteVector& iv)
{
    gcry_check_version(nullptr);
    gcry_cipher_hd_t cipher = nullptr;
    gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CTR, 0);
    gcry_cipher_setkey(cipher, kFrameKey.data(), kFrameKey.size());
    gcry_cipher_setctr(cipher, iv.data(), iv.size());
    gcry_cipher_encrypt(cipher, bytes.data(), bytes.size(), nullptr, 0);
    gcry_cipher_close(cipher);
    return bytes;
}

} // namespace

KivStdImage StandardImage(uint8_t type, uint32_t id)
{
    auto image = Styled<KivStdImage>(id);
    image.KivImageType = type;
    return image;
}

KivStdImageEx ExtendedImage(uint32_t id)
{
    return Styled<KivStdImageEx>(id);
}

KivStdImageEx ButtonPad(uint32_t id)
{
    static constexpr KivImagePosition kPositions[KIV_PAD_BUTTONS] = {
        {8, 68}, {60, 68}, {112, 68}, {8, 104}, {60, 104}, {112, 104}, {8, 140}, {60, 140}, {112, 140}, {60, 176}};
    static constexpr uint8_t kCaption[] = {'P', 'I', 'N'};
    static constexpr KivDataBlock kStrip = {sizeof kCaption, kCaption};

    KivStdImageEx image = ExtendedImage(id);
    image.ButtonPositions = kPositions;
    image.PadFrameData = &kStrip;
    return image;
}

ByteVector Frame(const Picture& picture, const std::vector<Rect>& elements)
{
    const ByteVector iv = FromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    ByteVector size;
    AppendWords(size, {size_t(picture.width), size_t(picture.height)});

    ByteVector fields;
    AppendField(fields, 8, size);
    AppendField(fields, 9, iv);
    if (!elements.empty()) {
        ByteVector records = {0};
        AppendWords(records, {elements.size()});
        for (const Rect& element : elements) {
            AppendWords(records, {size_t(element.left), size_t(element.top), element.Width(), element.Height()});
            records.resize(records.size() + 10);
        }
        AppendField(fields, 7, records);
    }
    AppendField(fields, 1, Encrypt(picture.Bytes(), iv));

    ByteVector message = {1, 2};
    AppendWords(message, {fields.size()});
    message.resize(8);
    message.insert(message.end(), fields.begin(), fields.end());
    return message;
}

} // namespace kiv::test
