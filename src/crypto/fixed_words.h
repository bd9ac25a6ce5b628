// Arithmetic on word arrays whose length is known when compiling, written out without loops.
//
// This is the inner loop of all field arithmetic, and it neither branches on nor indexes by the values.
#pragma once

#include "crypto/unroll.h"
#include "crypto/words.h"

#include <algorithm>

#if defined(__i386__) || defined(__x86_64__)
#define KIV_X86_CARRY_FLAG 1
#endif

namespace kiv::crypto {

/// The three-word sum of one column of a product. C++ cannot name the carry flag, and what compilers make of the
/// portable form on 32-bit x86 takes twice as long; hence the few instructions of assembly in this file.
class ColumnSum {
public:
    [[gnu::always_inline]] void AddProduct(Word a, Word b)
    {
#ifdef KIV_X86_CARRY_FLAG
        asm("mull %[b]; addl %%eax, %[low]; adcl %%edx, %[middle]; adcl $0, %[high]"
            : [low] "+r"(low_), [middle] "+r"(middle_), [high] "+r"(high_), "+a"(a)
            : [b] "rm"(b)
            : "edx", "cc");
#else
        AddPortably(DoubleWord{a} * b);
#endif
    }

    [[gnu::always_inline]] void AddProductTwice(Word a, Word b)
    {
#ifdef KIV_X86_CARRY_FLAG
        asm("mull %[b]; addl %%eax, %[low]; adcl %%edx, %[middle]; adcl $0, %[high];"
            "addl %%eax, %[low]; adcl %%edx, %[middle]; adcl $0, %[high]"
            : [low] "+r"(low_), [middle] "+r"(middle_), [high] "+r"(high_), "+a"(a)
            : [b] "rm"(b)
            : "edx", "cc");
#else
        AddProduct(a, b);
        AddProduct(a, b);
#endif
    }

    /// Only at the start of a column, where the sum is so small that nothing carries into the third word.
    [[gnu::always_inline]] void AddFirst(Word word)
    {
#ifdef KIV_X86_CARRY_FLAG
        asm("addl %[word], %[low]; adcl $0, %[middle]"
            : [low] "+r"(low_), [middle] "+r"(middle_)
            : [word] "rm"(word)
            : "cc");
#else
        AddPortably(word);
#endif
    }

    Word Low() const
    {
        return low_;
    }

    /// Answers the finished column's word and keeps the carry for the next.
    [[gnu::always_inline]] Word Shift()
    {
        return std::exchange(low_, std::exchange(middle_, std::exchange(high_, 0)));
    }

private:
#ifndef KIV_X86_CARRY_FLAG
    void AddPortably(DoubleWord value)
    {
        const DoubleWord sum = JoinWords(middle_, low_) + value;
        high_ += sum < value;
        middle_ = HighWord(sum);
        low_ = LowWord(sum);
    }
#endif

    Word low_ = 0;
    Word middle_ = 0;
    Word high_ = 0;
};

/// The signed two-word sum of one column of a reduction.
class SignedSum {
public:
    /// Adds a small multiple of a word.
    template <int32_t Factor>
    [[gnu::always_inline]] void Add(Word word)
    {
        constexpr int32_t kMostRepeats = 3;
        if constexpr (Factor > kMostRepeats) {
            const DoubleWord product = DoubleWord{word} * Factor;
            AddWords(HighWord(product), LowWord(product));
        } else {
            Unroll<0, Factor>([&](auto) KIV_INLINE { AddWords(0, word); });
            Unroll<Factor, 0>([&](auto) KIV_INLINE { Subtract(word); });
        }
    }

    [[gnu::always_inline]] void AddSigned(int32_t value) { AddWords(SignWord(value), static_cast<Word>(value)); }

    /// Answers the finished column's word and keeps the carry for the next.
    [[gnu::always_inline]] Word Shift()
    {
        return std::exchange(low_, std::exchange(high_, SignWord(static_cast<int32_t>(high_))));
    }

    /// What `Shift` has kept.
    int32_t Carry() const { return static_cast<int32_t>(low_); }

private:
    static Word SignWord(int32_t value) { return static_cast<Word>(value >> (kWordBits - 1)); }

    [[gnu::always_inline]] void AddWords(Word high, Word low)
    {
#ifdef KIV_X86_CARRY_FLAG
        asm("addl %2, %0; adcl %3, %1" : "+&r"(low_), "+r"(high_) : "g"(low), "g"(high) : "cc");
#else
        low_ += low;
        high_ += high + (low_ < low);
#endif
    }

    [[gnu::always_inline]] void Subtract(Word word)
    {
#ifdef KIV_X86_CARRY_FLAG
        asm("subl %2, %0; sbbl $0, %1" : "+r"(low_), "+r"(high_) : "g"(word) : "cc");
#else
        high_ -= low_ < word;
        low_ -= word;
#endif
    }

    Word low_ = 0;
    Word high_ = 0;
};

#ifdef KIV_X86_CARRY_FLAG
// r = a op b over N words, with `first` on the lowest word and `next` on the others; leaves the carry flag in `carry`.
#define KIV_CARRY_CHAIN(first, next)                                                                                   \
    asm volatile("movl (%[a]), %[t]\n" first " (%[b]), %[t]\n movl %[t], (%[r])\n"                                     \
                 ".set kiv_offset, 4\n"                                                                                \
                 ".rept %c[n] - 1\n"                                                                                   \
                 "movl kiv_offset(%[a]), %[t]\n" next " kiv_offset(%[b]), %[t]\n movl %[t], kiv_offset(%[r])\n"        \
                 ".set kiv_offset, kiv_offset + 4\n"                                                                   \
                 ".endr\n"                                                                                             \
                 "sbbl %[t], %[t]\n negl %[t]"                                                                         \
                 : [t] "=&r"(carry)                                                                                    \
                 : [a] "r"(a), [b] "r"(b), [r] "r"(r), [n] "i"(N)                                                      \
                 : "cc", "memory")
#endif

/// r = a + b; answers the carry. `r` may be an operand.
template <int32_t N>
[[gnu::always_inline]] inline Word AddFixed(const Word* a, const Word* b, Word* r)
{
    Word carry = 0;
#ifdef KIV_X86_CARRY_FLAG
    KIV_CARRY_CHAIN("addl", "adcl");
#else
    for (int32_t i = 0; i < N; ++i) {
        const DoubleWord sum = DoubleWord{a[i]} + b[i] + carry;
        r[i] = LowWord(sum);
        carry = HighWord(sum);
    }
#endif
    return carry;
}

/// r = a - b; answers the borrow. `r` may be an operand.
template <int32_t N>
[[gnu::always_inline]] inline Word SubFixed(const Word* a, const Word* b, Word* r)
{
    Word carry = 0;
#ifdef KIV_X86_CARRY_FLAG
    KIV_CARRY_CHAIN("subl", "sbbl");
#else
    for (int32_t i = 0; i < N; ++i) {
        const DoubleWord difference = DoubleWord{a[i]} - b[i] - carry;
        r[i] = LowWord(difference);
        carry = HighWord(difference) & 1;
    }
#endif
    return carry;
}

#undef KIV_CARRY_CHAIN

/// r = `mask` ? a : b, for a mask of all ones or all zeros. `r` may be an operand.
template <int32_t N>
[[gnu::always_inline]] inline void SelectFixed(Word mask, const Word* a, const Word* b, Word* r)
{
    Unroll<0, N>([&](auto i) KIV_INLINE { r[i] = b[i] ^ ((a[i] ^ b[i]) & mask); });
}

/// r (2N words, apart from the operands) = a·b, column by column.
template <int32_t N>
[[gnu::always_inline]] inline void MulFixed(const Word* a, const Word* b, Word* r)
{
    ColumnSum sum;
    Unroll<0, 2 * N - 1>([&](auto column) KIV_INLINE {
        constexpr int32_t k = decltype(column)::value;
        Unroll<std::max(0, k - N + 1), std::min(k + 1, N)>([&](auto i) KIV_INLINE { sum.AddProduct(a[i], b[k - i]); });
        r[k] = sum.Shift();
    });
    r[2 * N - 1] = sum.Low();
}

/// r (2N words, apart from `a`) = a², forming each mixed product once.
template <int32_t N>
[[gnu::always_inline]] inline void SqrFixed(const Word* a, Word* r)
{
    ColumnSum sum;
    Unroll<0, 2 * N - 1>([&](auto column) KIV_INLINE {
        constexpr int32_t k = decltype(column)::value;
        Unroll<std::max(0, k - N + 1), (k + 1) / 2>([&](auto i) KIV_INLINE { sum.AddProductTwice(a[i], a[k - i]); });
        if constexpr (k % 2 == 0)
            sum.AddProduct(a[k / 2], a[k / 2]);
        r[k] = sum.Shift();
    });
    r[2 * N - 1] = sum.Low();
}

/// r = t·R⁻¹ mod m, with R = 2^(32N), for `t` of 2N words below m·R and n0 = -m⁻¹ mod 2^32. Overwrites `t`.
template <int32_t N>
[[gnu::always_inline]] inline void MontReduceFixed(Word* r, Word* t, const Word* m, Word n0)
{
    // Each low word of t gives way to the multiple of m that clears it; each high word to the quotient by R.
    ColumnSum sum;
    Unroll<0, 2 * N>([&](auto column) KIV_INLINE {
        constexpr int32_t k = decltype(column)::value;
        sum.AddFirst(t[k]);
        Unroll<std::max(0, k - N + 1), std::min(k, N)>([&](auto i) KIV_INLINE { sum.AddProduct(t[i], m[k - i]); });
        if constexpr (k < N) {
            t[k] = sum.Low() * n0;
            sum.AddProduct(t[k], m[0]);
            sum.Shift();
        } else {
            t[k] = sum.Shift();
        }
    });
    const Word borrow = SubFixed<N>(t + N, m, t);
    SelectFixed<N>(sum.Low() - borrow, t + N, t, r);
}

} // namespace kiv::crypto
