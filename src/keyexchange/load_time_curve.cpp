// The curve object that is built at load and destroyed at exit.
#include "keyexchange/load_time_curve.h"

#include "crypto/point.h"
#include "crypto/prng.h"

#include <windows.h>

#include <array>
#include <bit>
#include <new>

namespace kiv {

using namespace crypto;

namespace {

constexpr int32_t kCurveBits = 256;
constexpr int32_t kCurveWords = WordsForBits(kCurveBits);
constexpr int32_t kSeedBits = 256;

std::unique_ptr<EcPointHolder> NewPointAtInfinity(const EcCurveHolder& curve)
{
    std::unique_ptr<EcPointHolder> holder(new (std::nothrow) EcPointHolder);
    if (holder && !holder->InitAtInfinity(curve))
        holder.reset();
    return holder;
}

} // namespace

BnHolder::BnHolder(const BnHolder& other) noexcept
{
    Init(nullptr, kCurveWords, Sign::Positive);
    Assign(other);
}

bool BnHolder::Init(const Word* words, int32_t room, Sign sign) noexcept
{
    buffer_ = Buffer::Zeroed(BnSize(room));
    if (!buffer_)
        return false;
    BnInit(room, Get());
    if (words)
        BnSet(sign, room, words, Get());
    else
        BnSetZero(Locate<BigNum>(Get()));
    return true;
}

void BnHolder::Assign(const BnHolder& other) noexcept
{
    if (!other.Get()) {
        buffer_ = {};
        return;
    }
    const auto* source = Locate<BigNum>(other.Get());
    const bool fits = Get() && Locate<BigNum>(Get())->room >= source->length;
    if (fits || Init(nullptr, source->room, Sign::Positive))
        BnCopy(source, Locate<BigNum>(Get()));
}

bool EcPointHolder::InitAtInfinity(const EcCurveHolder& owner) noexcept
{
    curve = &owner;
    point = Buffer::Zeroed(EcpPointSize(kCurveBits));
    if (!point)
        return false;
    EcpPointInit(kCurveBits, point.data());
    EcpSetPointAtInfinity(point.data(), owner.state.data());
    return true;
}

EcCurveHolder::~EcCurveHolder()
{
    base_point.reset();
    order.Reset();
    state = {};
}

KivLumoEcGlobal::KivLumoEcGlobal() noexcept
{
    InitCurveP256(curve);
    InitPrng();
    infinity = NewPointAtInfinity(curve);
}

KivLumoEcGlobal::~KivLumoEcGlobal()
{
    generator = {};
    infinity.reset();
}

void KivLumoEcGlobal::InitCurveP256(EcCurveHolder& holder) noexcept
{
    int32_t size = 0;
    EcpGetSize(kCurveBits, &size);
    holder.state = Buffer::Zeroed(size);
    if (!holder.state)
        return;
    void* state = holder.state.data();
    EcpInit(kCurveBits, state);
    EcpSetStdCurve(EcpStdCurve::Secp256r1, state);

    BnHolder p, a, b, gx, gy, order;
    for (BnHolder* number : {&p, &a, &b, &gx, &gy, &order}) {
        if (!number->Init(nullptr, kCurveWords, Sign::Positive))
            return;
    }
    Word cofactor = 0;
    EcpGetCurve(p.Get(), a.Get(), b.Get(), gx.Get(), gy.Get(), order.Get(), &cofactor, state);

    holder.base_point = NewPointAtInfinity(holder);
    if (holder.base_point)
        EcpSetPoint(gx.Get(), gy.Get(), holder.base_point->point.data(), state);
    holder.order.Assign(order);
}

void KivLumoEcGlobal::InitPrng() noexcept
{
    constexpr int32_t kTimeWords = kSizeOf<SYSTEMTIME> / kWordBytes;
    SYSTEMTIME now;
    GetSystemTime(&now);
    BnHolder seed;
    if (!seed.Init(std::bit_cast<std::array<Word, kTimeWords>>(now).data(), kTimeWords, Sign::Positive))
        return;

    int32_t size = 0;
    PrngGetSize(&size);
    generator = Buffer::Zeroed(size);
    if (!generator)
        return;
    PrngInit(kSeedBits, generator.data());
    PrngSetSeed(seed.Get(), generator.data());
}

const KivLumoEcGlobal g_lumo_ec_global;

} // namespace kiv
