// Points and ECDSA against OpenSSL, on each standard curve with its own methods and with the generic ones.
#define OPENSSL_SUPPRESS_DEPRECATED // Only the old interface takes a raw digest and a raw signature.
#include "oracle.h"

#include "crypto/prng.h"

#include <openssl/ec.h>
#include <openssl/objects.h>

#include <memory>

namespace kiv::test {
namespace {

// Runs the same point arithmetic and the same signatures through OpenSSL and through the curves
// under test, and compares the results as hex text. GMP integers are the common form: Theirs and
// ValueOf carry them to and from OpenSSL, while Hex carries them to the tested side. Oracle wraps
// one OpenSSL curve, and the fixture pairs it with the curve of the same name, once as constructed
// and once made generic. Operands are random but seeded, and mixed with chosen edge cases. Owner
// frees each OpenSSL object with the function that belongs to its type.
template <class Object, auto Free>
using Owner = std::unique_ptr<Object, decltype([](Object* object) { Free(object); })>;
using TheirNumber = Owner<BIGNUM, BN_free>;
using TheirPoint = Owner<EC_POINT, EC_POINT_free>;
using TheirSignature = Owner<ECDSA_SIG, ECDSA_SIG_free>;

// BN_hex2bn allocates the number because the pointer is null, and the returned owner frees it. A
// leading minus sign is understood, so negative values pass unchanged.
TheirNumber Theirs(const Integer& value)
{
    BIGNUM* number = nullptr;
    BN_hex2bn(&number, Hex(value).c_str());
    return TheirNumber(number);
}

// The number stays with the caller. The text is OpenSSL's allocation and must go back through
// OPENSSL_free.
Integer ValueOf(const BIGNUM* number)
{
    char* hex = BN_bn2hex(number);
    Integer value(hex, 16);
    OPENSSL_free(hex);
    return value;
}

/// An affine point; (0, 0) is the point at infinity.
struct Affine {
    Integer x, y;

    // The member hides the free function, hence `test::`. This text is compared with Point::Hex(),
    // so both must write "x y", and "0 0" for infinity.
    std::string Hex() const { return test::Hex(x) + " " + test::Hex(y); }
};

// Sign and Verifies are const yet change the key behind `key_`. Each sets the half it needs before
// using it, so they can be called in any order, but not on one oracle from two threads.
class Oracle {
public:
    explicit Oracle(const char* name)
        : key_(EC_KEY_new_by_curve_name(OBJ_sn2nid(name))), group_(EC_KEY_get0_group(key_.get()))
    {
        // EC_GROUP_get_curve writes into numbers that exist already, so they are created first.
        const TheirNumber numbers[] = {Theirs(0), Theirs(0), Theirs(0)};
        EC_GROUP_get_curve(group_, numbers[0].get(), numbers[1].get(), numbers[2].get(), nullptr);
        p = ValueOf(numbers[0].get());
        a = ValueOf(numbers[1].get());
        b = ValueOf(numbers[2].get());
        n = ValueOf(EC_GROUP_get0_order(group_));
        cofactor = ValueOf(EC_GROUP_get0_cofactor(group_));
        g = Read(EC_GROUP_get0_generator(group_));
    }

    Affine Add(const Affine& first, const Affine& second) const
    {
        // `sum` begins as the first point and is then both operand and result.
        const TheirPoint sum = Write(first);
        EC_POINT_add(group_, sum.get(), sum.get(), Write(second).get(), nullptr);
        return Read(sum.get());
    }

    /// By doubling and adding, since OpenSSL's own ladder takes the scalar modulo the group's order.
    Affine Mul(const Integer& k, const Affine& point) const
    {
        const TheirPoint addend = Write(point), product = Write({});
        // A negative scalar is handled by negating the point and multiplying by the absolute
        // value.
        if (k < 0)
            EC_POINT_invert(group_, addend.get(), nullptr);
        // The digits come from the most significant down. For 5, or 101, the product goes from
        // infinity to P, then 2P, then 4P + P. Zero has the single digit 0, which doubles infinity
        // and leaves it there.
        for (char bit : Integer(abs(k)).get_str(2)) {
            EC_POINT_dbl(group_, product.get(), product.get(), context_.get());
            if (bit == '1')
                EC_POINT_add(group_, product.get(), product.get(), addend.get(), context_.get());
        }
        return Read(product.get());
    }

    /// The first point whose x is at least `x`; it need not lie in the base point's subgroup.
    Affine PointFrom(Integer x) const
    {
        // The parity of y is fixed by the argument 1, so an x gives the same point each time. When
        // no such point exists the next x is tried, and the remainder by p makes the search wrap
        // round.
        const TheirPoint point = Write({});
        while (!EC_POINT_set_compressed_coordinates(group_, point.get(), Theirs(x % p).get(), 1, nullptr))
            ++x;
        return Read(point.get());
    }

    std::pair<Integer, Integer> Sign(const Integer& digest, const Integer& private_key) const
    {
        EC_KEY_set_private_key(key_.get(), Theirs(private_key).get());
        const ByteVector bytes = DigestBytes(digest);
        const TheirSignature signature(ECDSA_do_sign(bytes.data(), Length(bytes), key_.get()));
        return {ValueOf(ECDSA_SIG_get0_r(signature.get())), ValueOf(ECDSA_SIG_get0_s(signature.get()))};
    }

    bool Verifies(const Integer& digest, const Integer& r, const Integer& s, const Affine& public_key) const
    {
        EC_KEY_set_public_key(key_.get(), Write(public_key).get());
        const TheirSignature signature(ECDSA_SIG_new());
        // ECDSA_SIG_set0 takes over both numbers, so they are released here and freed together
        // with the signature.
        ECDSA_SIG_set0(signature.get(), Theirs(r).release(), Theirs(s).release());
        const ByteVector bytes = DigestBytes(digest);
        // ECDSA_do_verify gives 0 for a wrong signature and -1 for an error; both count as a
        // refusal.
        return ECDSA_do_verify(bytes.data(), Length(bytes), signature.get(), key_.get()) == 1;
    }

    Integer p, a, b, n, cofactor;
    Affine g;

private:
    TheirPoint Write(const Affine& affine) const
    {
        TheirPoint point(EC_POINT_new(group_));
        // For (0, 0) the new point is returned as created, at infinity. Other coordinates are
        // checked by OpenSSL, so an operand that is off the curve fails the test here.
        if (affine.x != 0 || affine.y != 0) {
            EXPECT_TRUE(EC_POINT_set_affine_coordinates(group_, point.get(), Theirs(affine.x).get(),
                                                        Theirs(affine.y).get(), nullptr));
        }
        return point;
    }

    Affine Read(const EC_POINT* point) const
    {
        const TheirNumber x = Theirs(0), y = Theirs(0);
        // Infinity has no affine coordinates to fetch; x and y keep their zeros, which is how
        // Affine writes it.
        if (!EC_POINT_is_at_infinity(group_, point))
            EC_POINT_get_affine_coordinates(group_, point, x.get(), y.get(), nullptr);
        return {ValueOf(x.get()), ValueOf(y.get())};
    }

    /// OpenSSL takes the leftmost bits of a digest, as many as the order has.
    ByteVector DigestBytes(const Integer& digest) const
    {
        // The digest is shifted to the left end of the bytes, where OpenSSL looks for it. An order
        // of 521 bits takes 66 bytes, or 528 bits, so the shift is -521 & 7 = 7. The remainder by
        // n keeps a longer digest within the buffer and does not change the signature equation.
        const int bits = EC_GROUP_order_bits(group_);
        ByteVector bytes((bits + 7) / 8);
        BN_bn2binpad(Theirs(digest % n << (-bits & 7)).get(), bytes.data(), Length(bytes));
        return bytes;
    }

    // This must be declared before `group_`, which is initialised from it.
    Owner<EC_KEY, EC_KEY_free> key_;
    // Borrowed from `key_`, which frees it.
    const EC_GROUP* group_;
    Owner<BN_CTX, BN_CTX_free> context_{BN_CTX_new()};
};

class AgainstOpenSsl : public testing::TestWithParam<std::tuple<NamedCurve, bool>>, protected Operands {
protected:
    AgainstOpenSsl()
    {
        if (std::get<bool>(GetParam()))
            curve_.MakeGeneric();
    }

    // (0, 0) has to mean infinity to Point as well, since some tests pass it.
    Point Ours(const Affine& point) const { return Point(curve_, Hex(point.x), Hex(point.y)); }
    // From 1 to n - 1, the range of private keys and nonces.
    Integer Scalar() { return Below(n_ - 1) + 1; }

    /// Both must give the expected verdict.
    void ExpectVerdict(const char* name, bool valid, const Integer& digest, const Integer& r, const Integer& s,
                       const Affine& public_key)
    {
        SCOPED_TRACE(std::string(name) + ": " + Hex(digest) + " " + Hex(r) + " " + Hex(s) + " " + public_key.Hex());
        EcpSetKeyPair(nullptr, Ours(public_key), 1, curve_);
        // If the expectation itself is mistaken, both checks fail; if only the tested verification
        // differs, just this one does.
        EXPECT_EQ(curve_.Verifies(Hex(digest), Hex(r), Hex(s)), valid);
        EXPECT_EQ(oracle_.Verifies(digest, r, s, public_key), valid);
    }

    // The order of these members matters: the oracle and the curve are built from `named_`, and
    // `n_` refers into the oracle.
    const NamedCurve named_ = std::get<NamedCurve>(GetParam());
    const Oracle oracle_{named_.name};
    const Integer& n_ = oracle_.n;
    Curve curve_{named_.bits, named_.id};
};

INSTANTIATE_TEST_SUITE_P(Curves, AgainstOpenSsl, testing::Combine(testing::ValuesIn(kCurves), testing::Bool()),
                         [](const auto& run) {
                             // Each curve runs twice, and test names must be unique, hence the
                             // suffix.
                             return std::get<NamedCurve>(run.param).name +
                                    std::string(std::get<bool>(run.param) ? "_generic" : "");
                         });

TEST_P(AgainstOpenSsl, DomainParameters)
{
    Number p, a, b, gx, gy, order;
    Word cofactor = 0;
    int32_t order_bits = 0;
    EcpGetCurve(p, a, b, gx, gy, order, &cofactor, curve_);
    EcpGetOrderBits(&order_bits, curve_);
    EXPECT_EQ(std::tuple(p.Hex(), a.Hex(), b.Hex(), gx.Hex() + " " + gy.Hex(), order.Hex()),
              std::tuple(Hex(oracle_.p), Hex(oracle_.a), Hex(oracle_.b), oracle_.g.Hex(), Hex(n_)));
    EXPECT_EQ(cofactor, oracle_.cofactor);
    EXPECT_EQ(order_bits, Length(n_.get_str(2)));
    // a is kept reduced, so a value of -3 appears as p - 3, and the flag must be set exactly then.
    EXPECT_EQ(curve_.Record()->a_is_minus_three != 0, oracle_.a + 3 == oracle_.p);
}

TEST_P(AgainstOpenSsl, SumsOfEveryKindOfPoint)
{
    // Small multiples of one point meet each other, their negatives and infinity, in affine and Jacobian form.
    const Affine base = oracle_.PointFrom(Below(oracle_.p));
    for (int run = 0; run < 80; ++run) {
        const int32_t k[] = {Between(-3, 3), Between(-3, 3), Between(-3, 3)};
        const Point points[] = {Ours(base), Ours(base), Ours(base)};
        for (int i = 0; i < 3; ++i) {
            // Source and result are the same point, so this also covers multiplication in place.
            EcpMulPointScalar(points[i], Number(Hex(k[i])), points[i], curve_);
            if (Between(0, 1))
                EcpMakeAffine(points[i].Record(), points[i].Record(), curve_.Record(), curve_.Record()->pool);
        }
        // The indices may coincide, which turns the addition into a doubling, and either may be 0,
        // in which case the result overwrites an operand. The comparison has to come before that
        // addition.
        const int32_t i = Between(0, 2), j = Between(0, 2);
        SCOPED_TRACE(std::to_string(k[i]) + " + " + std::to_string(k[j]));
        EXPECT_EQ(points[i].Equals(points[j]), k[i] == k[j]);
        EcpAddPoint(points[i], points[j], points[0], curve_);
        EXPECT_EQ(points[0].Hex(), oracle_.Mul(k[i] + k[j], base).Hex());
        EXPECT_EQ(points[0].Check(), k[i] + k[j] == 0 ? CheckResult::AtInfinity : CheckResult::Valid);
        // points[0] holds the sum by now; with i = 0 the negation is in place.
        EcpNegatePoint(points[0], points[i], curve_);
        EXPECT_EQ(points[i].Hex(), oracle_.Mul(-k[i] - k[j], base).Hex());
    }
}

TEST_P(AgainstOpenSsl, MultiplesAndProducts)
{
    // The 33 extra bits make the scalars at least a word longer than the field: 256 bits give 289,
    // which need 10 words.
    const int32_t longest = WordsForBits(named_.bits + 33);
    const Integer all_ones = (Integer(1) << 32 * longest) - 1;
    // The points need not lie in the base point's subgroup, so n times a point is not necessarily
    // infinity, and a scalar may not simply be reduced by n.
    const Integer scalars[] = {0, n_ - 2, n_, n_ + 1, all_ones, Signed(longest), Signed(longest), Scalar(), -Scalar()};
    for (const Integer& k : scalars) {
        SCOPED_TRACE(Hex(k));
        const Affine p = oracle_.PointFrom(Below(oracle_.p));
        // Half the time q is p, its negative or infinity, so the two products are related;
        // otherwise it is the base point.
        const Affine q = Between(0, 1) ? oracle_.Mul(Between(-1, 1), p) : oracle_.g;
        const Affine multiple = oracle_.Mul(k, p);
        const Point r(curve_);
        EcpMulPointScalar(Ours(p), Number(Hex(k)), r, curve_);
        EXPECT_EQ(r.Hex(), multiple.Hex());

        const Integer k2 = Between(0, 3) ? Signed(3) : 0;
        EcpState* state = curve_.Record();
        // Called through the method table, so each of the two variants of a curve runs the
        // function it has installed there.
        state->methods->ProdPoint(Ours(p).Record(), Number(Hex(k)).Record(), Ours(q).Record(), Number(Hex(k2)).Record(),
                                  r.Record(), state, state->pool);
        EXPECT_EQ(r.Hex(), oracle_.Add(multiple, oracle_.Mul(k2, q)).Hex());
    }
}

TEST(SmallOrder, MultiplesAndNegativesMatchOpenSsl)
{
    for (const NamedCurve& named : {kCurves[1], kCurves[3]}) {
        const Oracle oracle(named.name);
        const Curve curve(named.bits, named.id);
        int zero_ordinates = 0;
        for (int x = 0; x < 24; ++x) {
            // Multiplying by n removes the part in the base point's subgroup and leaves a point
            // whose order divides the cofactor.
            const Affine small = oracle.Mul(oracle.n, oracle.PointFrom(x));
            const Point point(curve, Hex(small.x), Hex(small.y)), r(curve);
            // A point other than infinity with y = 0 is its own negative, so it has order two.
            zero_ordinates += small.x != 0 && small.y == 0;
            EcpNegatePoint(point, r, curve);
            EXPECT_EQ(r.Equals(point), small.y == 0);
            // The range goes round these small orders several times, in both directions and
            // through zero.
            for (int k = -12; k <= 12; ++k) {
                EcpMulPointScalar(point, Number(Hex(k)), r, curve);
                EXPECT_EQ(r.Hex(), oracle.Mul(k, small).Hex()) << k << " times " << small.Hex();
            }
        }
        // Without a point of order two among the 24 the test would pass while missing the case it
        // is for.
        EXPECT_GT(zero_ordinates, 0) << named.name;
    }
}

TEST_P(AgainstOpenSsl, SignaturesInBothDirections)
{
    Context prng(PrngGetSize);
    PrngInit(256, prng);
    // All bits set in as many words as n has, so the digest is at least as large as n and must be
    // reduced.
    const Integer longest_digest = (Integer(1) << 32 * WordCount(n_)) - 1;
    for (const Integer& digest : {Integer(0), n_, longest_digest, Scalar()}) {
        Number private_key(WordCount(n_));
        Point public_key(curve_);
        EcpGenKeyPair(private_key, public_key, curve_, PrngGenerate, prng);
        const Integer d(private_key.Hex(), 16), k = Scalar();
        const Affine q = oracle_.Mul(d, oracle_.g);
        ASSERT_EQ(public_key.Hex(), q.Hex());

        // The signature by its definition, with r as the x of k·G and s = (digest + d·r) / k
        // modulo n. Given the same k, the tested code has to produce exactly these values.
        const Integer r = oracle_.Mul(k, oracle_.g).x % n_, s = Inverse(k, n_) * (digest + d * r) % n_;
        ASSERT_EQ(curve_.Sign(Hex(digest), Hex(d), Hex(k)), Hex(r) + " " + Hex(s));
        EXPECT_TRUE(oracle_.Verifies(digest, r, s, q));

        const auto [their_r, their_s] = oracle_.Sign(digest, d);
        ExpectVerdict("theirs", true, digest, their_r, their_s, q);
        // Flipping the lowest bit changes the digest by one, so it cannot be the same value modulo
        // n.
        ExpectVerdict("another digest", false, digest ^ 1, their_r, their_s, q);
    }
}

TEST_P(AgainstOpenSsl, CraftedSignatures)
{
    // The digest and the key under which (x of `sum`, s) is a signature whose verification computes u1·G + u2·Q.
    const auto craft = [&](const char* name, const Affine& sum, const Integer& u1, const Integer& s) {
        const Integer r = sum.x % n_, digest = u1 * s % n_;
        // Verification takes u2 = r / s, so Q has to be (sum - u1·G)·s / r for u1·G + u2·Q to come
        // out as `sum`.
        const Affine q = oracle_.Mul(s * Inverse(r, n_) % n_, oracle_.Add(sum, oracle_.Mul(-u1, oracle_.g)));
        ExpectVerdict(name, true, digest, r, s, q);
        // Moving r or s by n keeps it the same modulo n, so only a check of the range can refuse
        // it.
        for (const Integer& shift : {n_, Integer(-n_)}) {
            ExpectVerdict("r out of range", false, digest, r + shift, s, q);
            ExpectVerdict("s out of range", false, digest, r, s + shift, q);
        }
    };
    const auto in_subgroup_from = [&](Integer x) {
        Affine point = oracle_.PointFrom(x);
        // With a cofactor of 1 every point belongs to the subgroup; otherwise n times the point
        // must be infinity, whose x reads as 0.
        while (oracle_.cofactor != 1 && oracle_.Mul(n_, point).x != 0)
            point = oracle_.PointFrom(point.x + 1);
        return point;
    };
    const Integer k = Scalar();
    const Affine kg = oracle_.Mul(k, oracle_.g);
    craft("the least r and s", in_subgroup_from(1), Scalar(), 1);
    craft("the greatest r and s", in_subgroup_from(std::min(n_, oracle_.p) - 99), Scalar(), n_ - 1);
    // Here r is x - n, so verification has to compare modulo n and not x itself with r.
    if (n_ < oracle_.p)
        craft("x above n", in_subgroup_from(n_ + 1), Scalar(), Scalar());
    // With u1 = k / 2, both u1·G and u2·Q are half of k·G, so the final addition is a doubling.
    craft("the two multiples are equal", kg, k * Inverse(2, n_) % n_, Scalar());
    craft("the first multiple is infinity", kg, 0, Scalar());

    const Integer r = kg.x % n_, digest = Scalar();
    for (int d : {1, -1}) {
        const Affine q = oracle_.Mul(d, oracle_.g);
        ExpectVerdict("the key is ±G", true, digest, r, Mod(Inverse(k, n_) * (digest + d * r), n_), q);
        // With Q = d·G the sum is (digest + d·r) / s times G, which this digest makes zero
        // whatever s is. Infinity has no x to compare, so the answer must be no.
        ExpectVerdict("the sum is infinity", false, Mod(-d * r, n_), r, Scalar(), q);
    }
    // n stands for zero modulo n, so a test against 0 alone would let it pass.
    for (const Integer& zero : {Integer(0), n_}) {
        ExpectVerdict("r is zero", false, 0, zero, 1, kg);
        ExpectVerdict("s is zero", false, digest, r, zero, kg);
    }
}

} // namespace
} // namespace kiv::test
