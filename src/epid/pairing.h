// The reduced Tate pairing G1 × G2 → GT for curves of embedding degree 6. The rules of fields.h hold here too.
#pragma once

#include "epid/arithmetic.h"
#include "epid/points.h"

namespace kiv::epid {

/// The exponent and the constants follow the record. It owns none of the three groups.
struct TatePairing {
    static constexpr uint32_t kId = 0x4B617388;

    uint32_t id;
    ECPField* g1;
    ECFField* g2;
    QuadFieldExt* gt;
    int exponent_length;
    Word* exponent;  ///< (q² − q + 1)/p, plain.
    Word* frobenius; ///< 1, x^q and x^2q, encoded.
    uint32_t reserved[5];
};
static_assert(!kTargetLayout || sizeof(TatePairing) == 48);

Status PairingGetSize(const ECPField* g1, const ECFField* g2, int* size);

/// `gt` must be GF(q³)[y]/(y² − qnr) for a non-residue qnr of GF(q), and `g2` the twist of `g1` by qnr over GF(q³).
/// `kErrBadArgument` when the order p of `g1` is zero or does not divide q² − q + 1.
Status PairingInit(TatePairing* pairing, ECPField* g1, ECFField* g2, QuadFieldExt* gt);

/// Any output may be null.
Status PairingGet(const TatePairing* pairing, ECPField** g1, ECFField** g2, QuadFieldExt** gt);

/// r = e(p, q), which is 1 when either is at infinity. The points are not checked, and outside their groups give a
/// meaningless value.
Status PairingCompute(const PFECPoint* p, const PFXECPoint* q, PFXQElement* r, TatePairing* pairing);

/// The plain value of the pairing of the affine point `p` with the point (x, y) over GF(q⁶), given encoded.
void PairingComputeCore(const PFECPoint* p, const Word* x, const Word* y, Word* r, TatePairing* pairing);

/// a^q for a value of GF(q³).
void PairingFrobenius(const Word* a, Word* r, TatePairing* pairing);

inline constexpr auto& PairingAddFqToCoeff0 = Arithmetic<QuadFieldExt>::AddPrime;
inline constexpr auto& PairingSubFqFromCoeff0 = Arithmetic<QuadFieldExt>::SubPrime;

} // namespace kiv::epid
