// What the tests of the group-signature mathematics share.
#include "epid/fixture.h"

#include <set>

namespace {

// What the wrappers of calloc and free keep while a `FailingAllocation` lives. `__wrap_calloc`
// counts down and adds each block that it hands out, `__wrap_free` takes blocks out, and what is
// left at the end was leaked.
struct Heap {
    // Goes on below 0 after the failure. With 2, two calls succeed, the third finds 0 and fails,
    // and a fourth finds -1 and succeeds again.
    int until_failure;
    std::set<void*> blocks;
};

Heap* g_heap = nullptr;

} // namespace

// The linker sends the program's calls of calloc and free here.
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void __real_free(void* block);

extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    if (!g_heap)
        return __real_calloc(count, size);
    // The comparison sees the count from before the decrement, so 0 fails the very next call.
    if (g_heap->until_failure-- == 0)
        return nullptr;
    return *g_heap->blocks.insert(__real_calloc(count, size)).first;
}

extern "C" void __wrap_free(void* block)
{
    // Erasing frees a node, and so comes back here.
    if (Heap* const heap = std::exchange(g_heap, nullptr)) {
        // Erasing a pointer that is not in the set does nothing, so blocks from malloc, or from
        // before the watch began, pass through unharmed.
        heap->blocks.erase(block);
        g_heap = heap;
    }
    __real_free(block);
}

namespace kiv::epid {

// The heap is one global, so only one of these may live at a time.
FailingAllocation::FailingAllocation(int number)
{
    g_heap = new Heap{number, {}};
}

FailingAllocation::~FailingAllocation()
{
    // Detached first, so that freeing the set's own nodes is no longer watched.
    const std::unique_ptr<Heap> heap(std::exchange(g_heap, nullptr));
    EXPECT_EQ(heap->blocks.size(), 0u) << "blocks were leaked";
}

bool FailingAllocation::Happened() const
{
    // Reaches -1 only in the call that failed. An operation that made exactly `number` calls
    // leaves 0, which is no failure.
    return g_heap->until_failure < 0;
}

std::vector<Status> StatusesWhenAllocationsFail(const std::function<Status()>& operation, Status otherwise)
{
    std::vector<Status> statuses;
    // An operation with three allocations runs four times, for 0 to 3, and the last run, in which
    // none fails, ends the loop.
    for (int number = 0;; ++number) {
        // Made anew in each round, so the leak check runs after each single failure.
        const FailingAllocation failure(number);
        const Status status = operation();
        EXPECT_EQ(status != otherwise, failure.Happened()) << "allocation " << number;
        if (!failure.Happened())
            return statuses;
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    }
}

// The lowest word comes first, and a short top word is filled with zeros: the octets 01 02 03 04
// 05 give {0x02030405, 0x00000001}.
Words ToWords(const ByteVector& big_endian)
{
    Words words((big_endian.size() + 3) / 4);
    for (size_t i = 0; i < big_endian.size(); ++i)
        words[i / 4] |= Word{big_endian[big_endian.size() - 1 - i]} << 8 * (i % 4);
    return words;
}

Words HexWords(std::string_view hex)
{
    return ToWords(test::FromHex(hex));
}

int SeededRandom(Word* words, int bits, void* generator)
{
    // The reference makes the draws advance the caller's generator; a copy would yield the same
    // words at each call.
    std::generate_n(words, WordsForBits(bits), std::ref(*static_cast<std::mt19937*>(generator)));
    return 0;
}

int ZeroRandom(Word* words, int bits, void*)
{
    std::fill_n(words, WordsForBits(bits), 0);
    return 0;
}

Owned<PrimeField> MakeField(const Words& prime)
{
    return Owned<PrimeField>(NewFq(prime.data(), Length(prime) * kWordBits));
}

Owned<PFElement> Make(PrimeField* field, const Words& value)
{
    return WorkingElement(value.data(), Length(value), field);
}

Owned<PFXElement> Make(FiniteField* field, const Words& value)
{
    return WorkingElement(value.data(), Length(value), field);
}

Owned<PFXQElement> Make(QuadFieldExt* field, const Words& value)
{
    return Owned<PFXQElement>(NewFq6Elem(value.data(), Length(value), field));
}

Owned<PFECPoint> Make(ECPField* curve)
{
    return Owned<PFECPoint>(NewFqEcPoint(curve));
}

Owned<PFXECPoint> Make(ECFField* curve)
{
    return Owned<PFXECPoint>(NewFq3EcPoint(curve));
}

ByteVector Octets(const PFECPoint* point, ECPField* curve)
{
    // An octet that the writer skips stays 0xEE and so does not pass for a zero.
    ByteVector octets(kPointBytes, 0xEE);
    EXPECT_EQ(Epid11WriteG1Point(point, octets.data(), kPointBytes, curve), 0);
    return octets;
}

ByteVector Octets(const PFXQElement* element, QuadFieldExt* field)
{
    ByteVector octets(kGtBytes, 0xEE);
    EXPECT_EQ(Epid11WriteGtElem(element, octets.data(), kGtBytes, field), 0);
    return octets;
}

void WithGroups::SetUp()
{
    // A failure returns from here with `tops_` still empty, which tells `TearDown` that there are
    // no pools to compare.
    ASSERT_EQ(Epid11CreateParams(Records("setup").front().Hex("parameters").data(), &params), 0);
    tops_ = PoolTops(params);
}

void WithGroups::TearDown()
{
    if (!tops_.empty()) {
        EXPECT_EQ(PoolTops(params), tops_);
    }
    Epid11DeleteParams(&params);
}

} // namespace kiv::epid
