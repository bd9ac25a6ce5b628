// Products of several powers in one pass over the exponents, in a curve's group and in GT.
#pragma once

#include "epid/points.h"

#include <array>
#include <span>

namespace kiv::epid {

inline constexpr int kMostFactors = 4;

/// One power of a product. A factor without a base, or without exponent words, counts as 1.
template <class Base>
struct Factor {
    const Base* base = nullptr;
    const Word* exponent = nullptr;
    int length = 0;
};

template <class Base>
using Factors = std::array<Factor<Base>, kMostFactors>;

/// The sum of the multiples, and the product of the powers. Each bit of the longest exponent costs one doubling and at
/// most one addition. `r` may be a base. `kErrUnspecified` when the table of partial sums cannot be allocated.
Status Epid11MultiExpEc(ECPField* curve, const Factors<PFECPoint>& factors, PFECPoint* r);
Status Epid11MultiExpGt(QuadFieldExt* field, const Factors<PFXQElement>& factors, PFXQElement* r);

struct ExponentBits {
    const Word* words = nullptr;
    int count = 0;
};

/// The number whose bit j is the bit `position` of exponent j.
int Epid11MultiExpIndex(std::span<const ExponentBits> exponents, int position);

} // namespace kiv::epid
