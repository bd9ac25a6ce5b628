// Test data.
#include "support/files.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kiv::test {
namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

} // namespace

std::string DataPath(std::string_view name)
{
    return std::string(KIV_TEST_DATA "/").append(name);
}

ByteVector ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), {}};
}

ByteVector FromHex(std::string_view hex)
{
    ByteVector bytes;
    bool high = true;
    for (unsigned char character : hex) {
        if (std::isspace(character))
            continue;
        const size_t digit = kDigits.find(static_cast<char>(std::tolower(character)));
        if (digit == std::string_view::npos)
            throw std::invalid_argument("not hexadecimal: " + std::string(hex));
        if (high)
            bytes.push_back(static_cast<uint8_t>(digit << 4));
        else
            bytes.back() |= static_cast<uint8_t>(digit);
        high = !high;
    }
    if (!high)
        throw std::invalid_argument("an odd number of digits: " + std::string(hex));
    return bytes;
}

std::string ToHex(std::span<const uint8_t> bytes)
{
    std::string hex;
    for (uint8_t byte : bytes)
        hex += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    return hex;
}

} // namespace kiv::test
