// The P-256 context and the generator that are built while the library loads. Nothing reads them afterwards.
//
// Nothing here throws or reports: what cannot be allocated stays empty, with all that would be built on it.
#pragma once

#include "crypto/bignum.h"
#include "support/buffer.h"

#include <memory>

namespace kiv {

/// Owns a big number.
class BnHolder {
public:
    BnHolder() = default;
    BnHolder(const BnHolder& other) noexcept;
    BnHolder& operator=(const BnHolder&) = delete;

    /// Makes a number of `room` words from as many `words`, or zero when they are null; false without memory.
    bool Init(const crypto::Word* words, int32_t room, crypto::Sign sign) noexcept;

    /// Takes the other's value, and its room where that value needs it.
    void Assign(const BnHolder& other) noexcept;

    /// The number's buffer, or null.
    void* Get() const { return buffer_.data(); }

    void Reset() { buffer_ = {}; }

private:
    Buffer buffer_;
};

struct EcCurveHolder;

/// Owns a point of `curve`.
struct EcPointHolder {
    /// False without memory.
    bool InitAtInfinity(const EcCurveHolder& owner) noexcept;

    const EcCurveHolder* curve = nullptr;
    Buffer point;
};

struct EcCurveHolder {
    /// Frees the base point, the order and the state, in that order.
    ~EcCurveHolder();

    std::unique_ptr<EcPointHolder> base_point;
    BnHolder order;
    Buffer state;
};

class KivLumoEcGlobal {
public:
    KivLumoEcGlobal() noexcept;
    /// Frees the generator, the point at infinity and then the curve.
    ~KivLumoEcGlobal();
    KivLumoEcGlobal(const KivLumoEcGlobal&) = delete;
    KivLumoEcGlobal& operator=(const KivLumoEcGlobal&) = delete;

    /// Its seed is the system time, which anyone can guess: it must never make a key.
    Buffer generator;
    EcCurveHolder curve;
    std::unique_ptr<EcPointHolder> infinity;

private:
    static void InitCurveP256(EcCurveHolder& holder) noexcept;
    void InitPrng() noexcept;
};

extern const KivLumoEcGlobal g_lumo_ec_global;

} // namespace kiv
