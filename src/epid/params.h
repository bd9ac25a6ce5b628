// The issuer's parameters and a group's public key, read from their certificates.
//
// Neither the issuer's signature nor the curves, generators and points are checked: the certificates must come from a
// trusted source. A record serves one thread at a time.
#pragma once

#include "epid/blobs.h"
#include "epid/octets.h"
#include "epid/pairing.h"

namespace kiv::epid {

/// What is read of each certificate; the issuer's signature follows.
inline constexpr int kParameterCertificateBytes = 812;
inline constexpr int kGroupCertificateBytes = 328;

/// It owns every object that it points to. The numbers are those of the certificate.
struct Epid11Params {
    ECPField* g1_curve;
    ECFField* g2_curve;
    ECPField* g3_curve;
    QuadFieldExt* gt_field;
    TatePairing* pairing;
    PFECPoint* g1;
    PFXECPoint* g2;
    PFECPoint* g3;

    Word p12[kFieldWords]; ///< The order of G1, G2 and GT.
    Word q12[kFieldWords];
    Word h1;
    Word a12[kFieldWords];
    Word b12[kFieldWords];
    Word coeffs[kFq3Words + kFieldWords]; ///< The cubic modulus, its leading 1 included.
    Word qnr[kFieldWords];
    Word order_g2[kFq3Words];
    Word p3[kFieldWords]; ///< The order of G3.
    Word q3[kFieldWords];
    Word h3;
    Word a3[kFieldWords];
    Word b3[kFieldWords];
    Word g1x[kFieldWords];
    Word g1y[kFieldWords];
    Word g2x[kFq3Words];
    Word g2y[kFq3Words];
    Word g3x[kFieldWords];
    Word g3y[kFieldWords];

    PrimeField* q12_field;
    FiniteField* cubic_field;
    PrimeField* q3_field;
    PrimeField* p12_field;
    PrimeField* p3_field;
};

/// It owns every object that it points to.
struct Epid11GroupPubKey {
    uint8_t group_id[kGroupIdBytes];
    PFECPoint* h1;
    PFECPoint* h2;
    PFXECPoint* w;
    PFElement* h1x_element;
    PFElement* h1y_element;
    PFElement* h2x_element;
    PFElement* h2y_element;
    PFXElement* wx_element;
    PFXElement* wy_element;

    Word h1x[kFieldWords];
    Word h1y[kFieldWords];
    Word h2x[kFieldWords];
    Word h2y[kFieldWords];
    Word wx[kFq3Words];
    Word wy[kFq3Words];
};

static_assert(!kTargetLayout ||
              (sizeof(Epid11Params) == 223 * sizeof(Word) && sizeof(Epid11GroupPubKey) == 90 * sizeof(Word)));

/// Fills a record that holds no objects. `kErrNullPointer`; `kErrNoMemory`, with no object left, when one cannot be
/// allocated or made of the numbers: a modulus that is no prime of 225 to 256 bits, an order of zero, a cubic modulus
/// or a coefficient of g2 that is out of range, or a p12 that does not divide q12² − q12 + 1.
Status Epid11CreateParams(const uint8_t* certificate, Epid11Params* params);

/// Frees the objects and clears their pointers; the record stays the caller's. It may be null.
void Epid11DeleteParams(Epid11Params* params);

/// Fills a record that holds no objects. `kErrNullPointer`; `kErrNoMemory` when an object cannot be allocated or a
/// coefficient of w is not below q12. After that too the record must go to `Epid11DeleteGroupPubKey`.
Status Epid11CreateGroupPubKey(const uint8_t* certificate, const Epid11Params* params, Epid11GroupPubKey* key);

/// Frees the objects and clears their pointers; the record stays the caller's. It may be null.
void Epid11DeleteGroupPubKey(Epid11GroupPubKey* key);

} // namespace kiv::epid
