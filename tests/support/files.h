// Test data: files of tests/data, and bytes written out in hexadecimal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::test {

using ByteVector = std::vector<uint8_t>;

/// The path of a file of tests/data.
std::string DataPath(std::string_view name);

/// Throws when the file cannot be read.
ByteVector ReadBytes(const std::string& path);

/// Blanks between the digits are ignored; anything else that is no pair of digits throws.
ByteVector FromHex(std::string_view hex);
std::string ToHex(std::span<const uint8_t> bytes);

} // namespace kiv::test
