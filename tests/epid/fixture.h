// What the tests of the group-signature mathematics share.
//
// Every context is a heap block of exactly its reported size that ends with its pool, so under AddressSanitizer each
// test also shows that no pool is used beyond its room.
#pragma once

#include "epid/cubic_curve.h"
#include "epid/cubic_field.h"
#include "epid/known_answers.h"
#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/prime_element.h"
#include "epid/quadratic_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace kiv::epid {

using Words = std::vector<Word>;

Words ToWords(const ByteVector& big_endian);
Words HexWords(std::string_view hex);

inline int Length(const Words& words)
{
    return static_cast<int>(words.size());
}

/// `RandomFunction`s: the first takes a `std::mt19937`.
int SeededRandom(Word* words, int bits, void* generator);
int ZeroRandom(Word* words, int bits, void*);

Owned<PrimeField> MakeField(const Words& prime);
Owned<PFElement> Make(PrimeField* field, const Words& value = {});
Owned<PFXElement> Make(FiniteField* field, const Words& value = {});
Owned<PFXQElement> Make(QuadFieldExt* field, const Words& value = {});
Owned<PFECPoint> Make(ECPField* curve);
Owned<PFXECPoint> Make(ECFField* curve);

template <class Field>
Words ValueOf(const Owned<Element<Field>>& element, const Field* field)
{
    return {element->value, element->value + field->element_length};
}

template <class Field>
Owned<Point<Field>> Times(const Words& scalar, const Point<Field>* point, Curve<Field>* curve)
{
    auto product = Make(curve);
    Curves<Field>::MulPoint(point, scalar.data(), Length(scalar), product.get(), curve);
    return product;
}

ByteVector Octets(const PFECPoint* point, ECPField* curve);
ByteVector Octets(const PFXQElement* element, QuadFieldExt* field);

/// Expects a context's pool to be back at its top when the scope ends.
template <class Context>
class PoolWatch {
public:
    explicit PoolWatch(const Context* context) : context_(context), top_(context->pool_top) {}
    ~PoolWatch() { EXPECT_EQ(context_->pool_top, top_); }

private:
    const Context* context_;
    const Word* top_;
};

/// The groups of the known answers. Their pools must be back at their tops when a test ends.
class WithGroups : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Epid11Params params{};
    std::mt19937 generator{1};

private:
    std::vector<const Word*> tops_;
};

/// While it lives, the allocation of the given number, counted from 0, fails; the others must be freed by its end.
class FailingAllocation {
public:
    explicit FailingAllocation(int number);
    ~FailingAllocation();

    bool Happened() const;
};

/// Fails each allocation of `operation` in turn, and answers the statuses that it gave, without repetitions in a row.
/// `otherwise` is its status when, and only when, none fails.
std::vector<Status> StatusesWhenAllocationsFail(const std::function<Status()>& operation, Status otherwise = 0);

} // namespace kiv::epid
