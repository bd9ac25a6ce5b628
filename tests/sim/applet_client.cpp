// Builds requests, takes answers apart and decrypts images, with a counter mode of its own.
#include "applet_client.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace kiv::test {
namespace {

const ByteVector kHandleAndId = FromHex("00000001 80000001");
const ByteVector kBackground = FromHex("00 E9EDF4");
const ByteVector kFrameColors = FromHex("00 FCFCFD  00 C5CEDD");
const ByteVector kButtonColors = BigEndian(kButtonColor, 4) + FromHex("00 142747");

/// Counter blocks from `iv` on, as many as cover `size` bytes.
ByteVector Counters(const uint8_t* iv, size_t size)
{
    ByteVector counters((size + 15) / 16 * 16);
    uint8_t counter[16];
    std::copy_n(iv, 16, counter);
    for (uint8_t *next = counters.data(), *end = next + counters.size(); next != end; next += 16) {
        memcpy(next, counter, 16);
        for (int i = 15; i >= 0 && ++counter[i] == 0;)
            --i;
    }
    return counters;
}

} // namespace

ByteVector operator+(ByteVector left, const ByteVector& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

ByteVector BigEndian(uint32_t value, int bytes)
{
    ByteVector field;
    while (bytes-- > 0)
        field.push_back(static_cast<uint8_t>(value >> 8 * bytes));
    return field;
}

ByteVector StandardPayload(const WindowShape& shape)
{
    ByteVector logo(shape.logo_width * shape.logo_height * 3);
    for (size_t i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<uint8_t>(i % 3 + 1);
    return ByteVector{1, shape.type} + kHandleAndId + BigEndian(shape.width, 2) + BigEndian(shape.height, 2) +
           ByteVector{shape.border} + BigEndian(shape.button_width, 2) + BigEndian(shape.button_height, 2) +
           ByteVector{shape.border, 0, 5} + kBackground + kFrameColors + kButtonColors + BigEndian(kFontColor, 4) +
           BigEndian(shape.logo_width, 2) + BigEndian(shape.logo_height, 2) + logo;
}

ByteVector ExtendedPayload(const WindowShape& shape, uint8_t flags, const ByteVector& blocks)
{
    return ByteVector{static_cast<uint8_t>(flags ? 6 : 1), flags, shape.type} + kHandleAndId +
           BigEndian(shape.width, 2) + BigEndian(shape.height, 2) + ByteVector(4) + kBackground +
           BigEndian(kFontColor, 4) + kFrameColors + BigEndian(shape.border, 4) + BigEndian(shape.button_width, 2) +
           BigEndian(shape.button_height, 2) + kButtonColors + BigEndian(shape.border, 4) + blocks + ByteVector(17);
}

ByteVector Framed(const ByteVector& payload, uint16_t data_type, uint16_t room, uint32_t context)
{
    const bool extended = payload.size() > 2 && (payload[0] == 6 || (payload[0] == 1 && payload[1] == 0));
    return FromHex("00010000 0064") + BigEndian(payload.size() + 11, 2) + BigEndian(context, 4) +
           BigEndian(data_type, 2) + BigEndian(room + 14, 2) + BigEndian(extended ? 0 : payload.size(), 2) + payload +
           ByteVector{0};
}

uint32_t AppletAnswer::Field(size_t offset, int bytes) const
{
    uint32_t value = 0;
    while (bytes-- > 0)
        value = value << 8 | payload.at(offset++);
    return value;
}

AppletClient::AppletClient(bool framed) : framed_(framed)
{
    FindExport<sim::zeb::Initialize>(applet.Module(), "ZEB_Initialize")(&handle, nullptr, 0);
    if (Open("velor-secure-display", 1, &session) != 0)
        throw std::runtime_error("no session");
}

uint32_t AppletClient::Open(const char* name, uint32_t flags, uint32_t* opened)
{
    return FindExport<sim::zeb::CreateSession>(applet.Module(), "ZEB_CreateSession")(handle, name, flags, nullptr,
                                                                                     opened);
}

AppletAnswer AppletClient::SendRaw(const ByteVector& request, uint32_t capacity, int32_t command)
{
    AppletAnswer answer;
    answer.payload.resize(capacity);
    sim::zeb::DataBuffer buffer{request.data(), request.size(), answer.payload.data(), capacity};
    answer.code = FindExport<sim::zeb::SendAndRecv2>(applet.Module(), "ZEB_SendAndRecv2")(handle, session, command,
                                                                                          &buffer, nullptr);
    answer.length = buffer.receive_length;
    size_t payload_length = answer.code == 0 ? std::min(answer.length, capacity) : 0;
    if (framed_ && answer.code == 0) {
        const size_t trailer = answer.length - 14;
        if (answer.Field(trailer, 4) != 0x00010000 || answer.Field(trailer + 4, 2) != 101 ||
            answer.Field(trailer + 6, 2) != answer.length - 8)
            throw std::runtime_error("bad trailer");
        answer.status = answer.Field(trailer + 8, 4);
        payload_length = answer.Field(trailer + 12, 2);
    }
    answer.payload.resize(payload_length);
    return answer;
}

AppletAnswer AppletClient::Send(const ByteVector& payload, uint16_t data_type, uint16_t room, uint32_t context)
{
    return framed_ ? SendRaw(Framed(payload, data_type, room, context), room + 14) : SendRaw(payload, room);
}

Picture AppletClient::Fetch(const AppletAnswer& window, int width)
{
    const uint32_t size = window.Field(38, 4);
    Picture picture = Picture::Filled(width, size / 4 / width, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(picture.pixels.data());
    for (uint32_t done = 0; done < size; done += 8704) {
        const auto length = static_cast<uint16_t>(std::min(size - done, 8704u));
        const AppletAnswer chunk =
            Send(ByteVector{3} + BigEndian(window.Field(2, 4), 4) + BigEndian(length, 4), 200, length);
        if (chunk.payload.size() != length)
            throw std::runtime_error("bad chunk");
        std::ranges::copy(chunk.payload, bytes + done);
    }

    ByteVector stream = Counters(&window.payload[22], size);
    gcry_check_version(nullptr);
    gcry_cipher_hd_t cipher;
    gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(cipher, &window.payload[6], 16);
    gcry_cipher_encrypt(cipher, stream.data(), stream.size(), nullptr, 0);
    gcry_cipher_close(cipher);
    std::transform(bytes, bytes + size, stream.data(), bytes, std::bit_xor());
    return picture;
}

} // namespace kiv::test
