// Turns a fuzzer's input into edits of valid group-signature material.
#include "group_edits.h"

#include "epid/objects.h"
#include "epid/prime_curve.h"
#include "epid/prime_element.h"

namespace kiv::epid {
namespace {

// Interprets the input as a series of four-byte edits, each applied to one field of a scenario in
// place. A field is first resolved to a span of its blob, empty if the blob is too short, and the
// operations then work on that span alone, except the one that resizes a free blob. Replacement
// points are computed on curves from an untouched scenario, so they stay well formed whatever
// earlier edits did to the parameters.
enum class Operation : uint8_t { FlipBits, Overwrite, SetNotable, AddNotable, CopyField, Reshape, Count };

const Epid11Params& SoundParams()
{
    // Built once and shared by later calls, so whoever changes a curve in it must put it back.
    static Epid11Params params;
    static const Status status = Epid11CreateParams(ValidScenarios().front().parameters.data(), &params);
    Require(status == kOk);
    return params;
}

/// Zero, the four primes, and others of the shortest and the longest length allowed.
ByteVector NotableNumber(uint8_t which)
{
    static const std::vector<ByteVector> numbers = [] {
        std::vector<ByteVector> all = {ByteVector(kFieldBytes)};
        for (const size_t at : {offset::kP12, offset::kQ12, offset::kP3, offset::kQ3})
            all.push_back(Slice(ValidScenarios().front().parameters, at, kFieldBytes));
        all.push_back(test::FromHex("00000001 00000000 00000000 00000000 00000000 00000000 00000000 000002df"));
        all.push_back(test::FromHex("7fffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffed"));
        all.push_back(test::FromHex("ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffff43"));
        return all;
    }();
    return numbers[which % numbers.size()];
}

/// Adds a big-endian number, and a small one that may be negative, at the field's low end.
void Add(MutableBytes field, const ByteVector& number, int carry)
{
    // Works from the last byte to the first, and a carry out of the top byte is dropped. The shift
    // keeps the sign, so borrowing works: 01 00 plus a carry of -1 gives FF with -1 carried on,
    // then 00, which makes 00 FF.
    for (size_t i = 1; i <= field.size(); ++i) {
        carry += field[field.size() - i] + (i <= number.size() ? number[number.size() - i] : 0);
        field[field.size() - i] = static_cast<uint8_t>(carry);
        carry >>= 8;
    }
}

/// A multiple of a point of the curve: of the generator, or of one that the cofactor may keep outside the group.
void WritePoint(MutableBytes field, Word start, Word factor, ECPField* curve, const PFECPoint* generator)
{
    const Owned<PFECPoint> point(NewFqEcPoint(curve));
    FqEcCpyPoint(generator, point.get(), curve);
    // A zero `start` keeps the generator, so operands 0 and 3 write three times the generator.
    if (start != 0) {
        // A counter in place of randomness makes the same input give the same point on each run.
        const RandomFunction counting = [](Word* words, int, void* counter) {
            words[0] = ++*static_cast<Word*>(counter);
            return 0;
        };
        // With the cofactor at 1 the chosen point is not multiplied into the group. The true value
        // must return afterwards, because the curve is shared between edits.
        const uint32_t cofactor = std::exchange(curve->cofactor, 1);
        FqEcSetPointRandom(point.get(), curve, counting, &start);
        curve->cofactor = cofactor;
    }
    FqEcMulPoint(point.get(), &factor, 1, point.get(), curve);
    Require(Epid11WriteG1Point(point.get(), field.data(), kPointBytes, curve) == kOk);
}

/// Empty when the blob lacks the field.
MutableBytes BytesOf(const EditableField& field, Scenario& scenario)
{
    ByteVector& blob = scenario.*field.blob;
    if (field.holds == Holds::FreeBytes)
        return blob;
    return field.at + field.size <= blob.size() ? MutableBytes(blob).subspan(field.at, field.size) : MutableBytes();
}

void Reshape(const EditableField& field, uint8_t first, uint8_t second, Scenario& scenario)
{
    const Epid11Params& params = SoundParams();
    const MutableBytes bytes = BytesOf(field, scenario);
    // The new length is at most 7 * 256 + 255 = 2047 bytes. Resizing may move the blob, so `bytes`
    // must not be used after it.
    if (field.holds == Holds::FreeBytes)
        (scenario.*field.blob).resize(static_cast<size_t>(first % 8 * 256 + second));
    else if (field.holds == Holds::Number)
        std::fill(bytes.begin() + static_cast<ptrdiff_t>(first % (bytes.size() + 1)), bytes.end(), second);
    else if (!bytes.empty() && field.holds == Holds::G1Point)
        WritePoint(bytes, first, second, params.g1_curve, params.g1);
    else if (!bytes.empty())
        WritePoint(bytes, first, second, params.g3_curve, params.g3);
}

/// Copies as much as both have.
size_t Overwrite(MutableBytes field, Bytes source)
{
    const size_t count = std::min(field.size(), source.size());
    // Source and field may overlap when both lie in one blob, hence the separate copy.
    const ByteVector apart(source.begin(), source.begin() + static_cast<ptrdiff_t>(count));
    std::copy(apart.begin(), apart.end(), field.begin());
    return count;
}

} // namespace

// `fields` must not be empty, because its size is used as a divisor.
void ApplyEdits(ByteReader script, std::span<const EditableField> fields, Scenario& scenario)
{
    // More edits than these would only cost time: each one may hide those before it.
    constexpr int kMostEdits = 12;
    uint8_t edit[4];
    for (int done = 0; done < kMostEdits && script.Copy(edit); ++done) {
        const auto [which, operation, first, second] = edit;
        const EditableField& field = fields[which % fields.size()];
        const MutableBytes bytes = BytesOf(field, scenario);
        // The remainder maps any byte to an operation: with six of them, 7 means Overwrite and 11
        // means Reshape.
        switch (static_cast<Operation>(operation % static_cast<uint8_t>(Operation::Count))) {
        case Operation::FlipBits:
            if (!bytes.empty())
                bytes[first % bytes.size()] ^= second;
            break;
        case Operation::Overwrite:
            // The bytes copied into the field are consumed, so the next edit starts after them.
            Require(script.Skip(Overwrite(bytes, script.Rest())));
            break;
        // Clearing first turns the addition into an assignment. Operands 1 and 0xFF select the
        // second number of the table and add -1, leaving the field one below that prime.
        case Operation::SetNotable:
            std::fill(bytes.begin(), bytes.end(), 0);
            [[fallthrough]];
        case Operation::AddNotable:
            Add(bytes, NotableNumber(first), static_cast<int8_t>(second));
            break;
        case Operation::CopyField:
            Overwrite(bytes, BytesOf(fields[first % fields.size()], scenario));
            break;
        default:
            Reshape(field, first, second, scenario);
        }
    }
}

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

void RequireOneOf(Status status, std::initializer_list<Status> allowed)
{
    Require(std::find(allowed.begin(), allowed.end(), status) != allowed.end());
}

} // namespace kiv::epid
