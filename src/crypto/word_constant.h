// Long constants, written in hexadecimal as the standards print them and held as word arrays.
#pragma once

#include "crypto/words.h"

#include <string_view>

namespace kiv::crypto {

struct WordConstant {
    /// P-521's words and a zero word above them.
    static constexpr int32_t kRoom = 18;

    /// Upper-case digits, most significant first.
    consteval WordConstant(const char* hex)
    {
        const std::string_view digits = hex;
        int32_t bit = 0;
        for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, bit += 4)
            words[bit / kWordBits] |= static_cast<Word>(*digit <= '9' ? *digit - '0' : *digit - 'A' + 10)
                                      << bit % kWordBits;
        length = WordsForBits(bit);
    }

    Word words[kRoom] = {};
    int32_t length = 0;
};

} // namespace kiv::crypto
