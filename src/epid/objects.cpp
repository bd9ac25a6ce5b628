// Constructors that size, allocate and lay out the mathematical objects in one call.
#include "epid/objects.h"

#include "epid/cubic_curve.h"
#include "epid/cubic_field.h"
#include "epid/prime_curve.h"
#include "epid/prime_element.h"
#include "epid/quadratic_field.h"

namespace kiv::epid {
namespace {

/// The room of an object in the making. A block that it allocated is freed again unless it is kept.
template <class Object>
class Room {
public:
    // A caller's buffer rules out allocation even when it is too small; the object is then null
    // and construction fails. A negative size turns into a huge unsigned one, which NewBytes
    // refuses.
    Room(int size, Storage storage) : block_(storage.buffer ? nullptr : NewBytes(static_cast<uint64_t>(size)))
    {
        object_ = static_cast<Object*>(storage.buffer && storage.size >= size ? storage.buffer : block_.get());
    }

    Object* Get() const { return object_; }

    // Ends the ownership of an allocated block. With a caller's buffer there is none, and the
    // release does nothing.
    Object* Keep()
    {
        [[maybe_unused]] const uint8_t* kept = block_.release();
        return object_;
    }

private:
    Owned<uint8_t> block_;
    Object* object_;
};

/// What a get-size operation reports.
template <class GetSize, class... Arguments>
int SizeBy(GetSize get_size, Arguments... arguments)
{
    int size = 0;
    get_size(arguments..., &size);
    return size;
}

// Runs `init` on the room with the object first and the arguments after it. If it fails, Room
// frees what it allocated, while a caller's buffer stays with the caller and may be partly
// written.
template <class Object, class Init, class... Arguments>
Object* Construct(int size, Storage storage, Init init, Arguments... arguments)
{
    Room<Object> room(size, storage);
    return room.Get() && init(room.Get(), arguments...) == kOk ? room.Keep() : nullptr;
}

// The coefficients have their own length because on the cubic curve they are shorter than the
// coordinates.
struct CurveNumbers {
    const Word* a;
    const Word* b;
    int coefficient_length;
    const Word* gx;
    const Word* gy;
    int coordinate_length;
    const Word* order;
    int order_length;
    uint32_t cofactor;
};

// Takes over `field`, so each failing return frees it. The outputs are written only after
// everything has succeeded and are untouched otherwise.
template <class Field>
Curve<Field>* NewCurve(Owned<Field> field, const CurveNumbers& numbers, Field** field_out, Point<Field>** point_out,
                       Storage point_storage, Storage curve_storage)
{
    if (!field || !field_out || !point_out)
        return nullptr;
    const auto a = WorkingElement(numbers.a, numbers.coefficient_length, field.get());
    const auto b = WorkingElement(numbers.b, numbers.coefficient_length, field.get());
    const auto gx = WorkingElement(numbers.gx, numbers.coordinate_length, field.get());
    const auto gy = WorkingElement(numbers.gy, numbers.coordinate_length, field.get());
    Room<Curve<Field>> curve(SizeBy(Curves<Field>::GetSize, field.get()), curve_storage);
    if (!a || !b || !gx || !gy || !curve.Get() ||
        Curves<Field>::Init(curve.Get(), a.get(), b.get(), gx.get(), gy.get(), numbers.order, numbers.order_length,
                            numbers.cofactor, field.get()) != kOk)
        return nullptr;

    // Built last, because nothing owns the finished point: a failing step after this one would
    // leak it. What follows only hands over pointers.
    auto* const point = Construct<Point<Field>>(SizeBy(Curves<Field>::PointGetSize, curve.Get()), point_storage,
                                                Curves<Field>::PointInit, gx.get(), gy.get(), curve.Get());
    if (!point)
        return nullptr;
    *point_out = point;
    *field_out = field.release();
    return curve.Keep();
}

} // namespace

Owned<uint8_t> NewBytes(uint64_t size)
{
    // Tested before the cast, which on a machine with a 32-bit `size_t` would turn 2^32 + 16 into
    // 16.
    if (size > kLargestBuffer)
        return nullptr;
    return Owned<uint8_t>(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)));
}

PrimeField* NewFq(const Word* modulus, int bits, Storage storage)
{
    return Construct<PrimeField>(SizeBy(FqGetSize, bits), storage, FqInit, modulus, bits);
}

FiniteField* NewFq3(PrimeField* ground, int degree, const Word* modulus, Storage storage)
{
    return Construct<FiniteField>(SizeBy(Fq3GetSize, ground, degree), storage, Fq3Init, ground, degree, modulus);
}

QuadFieldExt* NewFq6(FiniteField* ground, const Word* qnr, int length, Storage storage)
{
    // Builds x² − qnr as the coefficients −qnr, 0 and 1. The three slots must lie side by side,
    // since Fq6Init reads them as one word string from `modulus[0]`.
    const Scratch modulus(ground, 3);
    BnuSetWord(0, modulus[0], 2 * ground->element_length);
    // qnr is a value of the prime field, so it fills only the lowest coefficient of the constant
    // term. For q = 7 and qnr = 3 the negation below makes it 4, and x² + 4 is x² − 3.
    FqReduceBnu(qnr, length, modulus[0], ground->ground);
    FqNegCore(modulus[0], modulus[0], ground->ground);
    // One word is enough, because the leading coefficient of a modulus is read as a single word.
    modulus[2][0] = 1;
    return Construct<QuadFieldExt>(SizeBy(Fq6GetSize, ground), storage, Fq6Init, ground, modulus[0]);
}

PFElement* NewFqElem(const Word* words, int length, PrimeField* field, Storage storage)
{
    return Construct<PFElement>(SizeBy(FqElemGetSize, field), storage, FqElemInit, words, length, field);
}

PFXElement* NewFq3Elem(FiniteField* field, const Word* words, int length, Storage storage)
{
    return Construct<PFXElement>(SizeBy(Fq3ElemGetSize, field), storage, Fq3ElemInit, words, length, field);
}

PFXQElement* NewFq6Elem(const Word* words, int length, QuadFieldExt* field, Storage storage)
{
    return Construct<PFXQElement>(SizeBy(Fq6ElemGetSize, field), storage, Fq6ElemInit, words, length, field);
}

PFECPoint* NewFqEcPoint(ECPField* curve, Storage storage)
{
    return Construct<PFECPoint>(SizeBy(FqEcPointGetSize, curve), storage, FqEcPointInit, nullptr, nullptr, curve);
}

PFXECPoint* NewFq3EcPoint(ECFField* curve, Storage storage)
{
    return Construct<PFXECPoint>(SizeBy(Fq3EcPointGetSize, curve), storage, Fq3EcPointInit, nullptr, nullptr, curve);
}

ECPField* NewFqCurve(int bits, const Word* a, const Word* b, const Word* gx, const Word* gy, const Word* modulus,
                     const Word* order, uint32_t cofactor, PrimeField** field, PFECPoint** base_point,
                     Storage point_storage, Storage curve_storage)
{
    const int n = WordsForBits(bits);
    // The field gets no storage and is thus always allocated, as the Owned that holds it requires.
    // If it is refused, NewCurve sees a null field and gives up.
    return NewCurve(Owned<PrimeField>(NewFq(modulus, bits)), {a, b, n, gx, gy, n, order, n, cofactor}, field,
                    base_point, point_storage, curve_storage);
}

ECFField* NewFq3Curve(int bits, const Word* a, const Word* b, const Word* gx, const Word* gy, const Word* modulus,
                      int degree, const Word* order, int order_length, PrimeField* ground, FiniteField** field,
                      PFXECPoint** base_point, Storage point_storage, Storage curve_storage)
{
    const int n = WordsForBits(bits);
    // `a` and `b` have n words and so set only the constant coefficient. With degree 3 and n = 8
    // the coordinates have 24 words, the coefficients 8.
    return NewCurve(Owned<FiniteField>(NewFq3(ground, degree, modulus)),
                    {a, b, n, gx, gy, degree * n, order, order_length, 1}, field, base_point, point_storage,
                    curve_storage);
}

TatePairing* NewPairing(ECPField* g1, ECFField* g2, QuadFieldExt* gt, Storage storage)
{
    return Construct<TatePairing>(SizeBy(PairingGetSize, g1, g2), storage, PairingInit, g1, g2, gt);
}

void* NewBn(const void* value, int length, bool is_octets, Storage storage)
{
    const bool empty = !value || length < 1;
    // Rounds bytes up to words, with one word at least: lengths 0 and 4 give 1, length 5 gives 2.
    // Subtracting before dividing avoids the overflow that adding 3 to a length near INT_MAX would
    // cause.
    const int room = (std::max(length, 1) - 1) / kWordBytes + 1;
    return Construct<void>(BnSize(room), storage, [=](void* number) {
        BnInit(room, number);
        // An empty value takes the octet path even when words were announced, so that a null
        // pointer goes along with a count of 0 and never with `room` words to read.
        if (is_octets || empty)
            return BnSetOctStr(static_cast<const uint8_t*>(value), empty ? 0 : length, number);
        // `length` counts bytes here too, but whole words are read: a length of 5 needs two full
        // words at `value`.
        return BnSet(Sign::Positive, room, static_cast<const Word*>(value), number);
    });
}

} // namespace kiv::epid
