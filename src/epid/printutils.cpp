// Dumps of the mathematical objects on the standard output.
#include "epid/printutils.h"

#include "epid/curves.h"
#include "epid/elements.h"
#include "epid/extension.h"
#include "epid/objects.h"

#include <cstdio>
// The assertions are this file's only error handling, so they stay in every build.
#undef NDEBUG
#include <cassert>

namespace kiv::epid {
namespace {

// Writes parameters, fields, elements, curves and points to the standard output as framed blocks
// of hexadecimal text. The numbers all pass through one byte printer at the end. The templates
// fetch plain values through the accessors of each type and assert the status, so a failed call
// ends the process instead of printing nonsense. Blocks nest: a curve prints its field first, and
// an extension prints the field below it, down to the prime field.
void Print(const char* text)
{
    std::fputs(text, stdout);
}

// Words are stored lowest first, so the bytes are printed from the last to the first and the
// number reads from its top digit: the words 1 and 2 come out as 00000002 00000001. This relies on
// a little-endian machine.
void PrintWords(const char* label, const Word* words, int length)
{
    Print(label);
    PrintHexBytes(reinterpret_cast<const uint8_t*>(words), length * kWordBytes, true);
}

// Reads `kFieldWords` words whatever the number's real length, so a shorter array must be padded
// first.
void PrintValue(const char* label, const Word* words)
{
    PrintWords(label, words, kFieldWords);
}

// The wide parameter takes signed lengths and unsigned cofactors alike, but only the low 32 bits
// are shown: 8 prints as 00000008.
void PrintCount(const char* label, int64_t count)
{
    const auto word = static_cast<Word>(count);
    PrintWords(label, &word, 1);
}

// The label carries the index of the first coefficient; the other two follow at a distance of
// `kFieldWords`.
void PrintCoefficients(const char* label, const Word* words)
{
    PrintValue(label, words);
    PrintValue("   [1] : ", words + kFieldWords);
    PrintValue("   [2] : ", words + 2 * kFieldWords);
}

void PrintNumbers(const Epid11Params& p)
{
    PrintValue("p12    : ", p.p12);
    PrintValue("q12    : ", p.q12);
    PrintCount("h1     : ", p.h1);
    PrintValue("a12    : ", p.a12);
    PrintValue("b12    : ", p.b12);
    Print("coeffs : \n");
    // The bound is inclusive, because a polynomial of degree d has d + 1 coefficients with its
    // leading one.
    for (int i = 0; i <= kCubicDegree; ++i) {
        std::printf("coeff%d", i);
        PrintValue(" : ", p.coeffs + i * kFieldWords);
    }
    PrintValue("qnr    : ", p.qnr);
    PrintWords("orderG2: ", p.order_g2, kFq3Words);
    PrintValue("p3     : ", p.p3);
    PrintValue("q3     : ", p.q3);
    PrintCount("h3     : ", p.h3);
    PrintValue("a3     : ", p.a3);
    PrintValue("b3     : ", p.b3);
    PrintValue("g1x    : ", p.g1x);
    PrintValue("g1y    : ", p.g1y);
    PrintCoefficients("g2x[0] : ", p.g2x);
    PrintCoefficients("g2y[0] : ", p.g2y);
    PrintValue("g3x    : ", p.g3x);
    PrintValue("g3y    : ", p.g3y);
}

// This overload and the next let the templates print a field without naming its kind. The type of
// the ground field picks the function, and the descent ends here.
void PrintField(const PrimeField* field)
{
    PrintPrimeField(field);
}

void PrintField(const FiniteField* field)
{
    PrintFiniteField(field);
}

// The branch is chosen at compile time, since each printer accepts just one type of element and
// the other call would not compile.
template <class Field>
void PrintElement(const char* label, const Owned<Element<Field>>& element, const Field* field)
{
    Print(label);
    if constexpr (std::is_same_v<Field, PrimeField>)
        PrintPFElement(element.get(), field);
    else
        PrintPFXElement(element.get(), field);
}

// `Values` counts the GF(q) values in the element. It is a template argument because it sizes the
// array on the stack.
template <int Values, class Field>
void PrintExtensionElement(const Element<Field>* element, const Field* field)
{
    Word words[Values * kFieldWords];
    const Status sts = Elements<Field>::Get(element, words, Values * kFieldWords, field);
    assert(!sts);
    for (int i = 0; i < Values; ++i) {
        std::printf(" elem %d", i);
        PrintValue(": ", words + i * kFieldWords);
    }
}

template <class Field>
void PrintExtension(const Field* field)
{
    const int step = field->ground->element_length;
    // An element has as many coefficients as the degree, the modulus one more, hence the extra
    // `step`. A cubic extension of a field with 8-word elements needs 24 + 8 = 32 words.
    const auto block = NewBytes(sizeof(Word) * static_cast<uint64_t>(field->element_length + step));
    auto* const pModulus = reinterpret_cast<Word*>(block.get());
    assert(pModulus);

    typename Field::Ground* ground = nullptr;
    int degree = 0;
    int modulus_length = 0;
    int element_length = 0;
    const Status sts = Extension<Field>::Get(field, &ground, pModulus, &degree, &modulus_length, &element_length);
    assert(!sts);

    // The ground field is printed whole, inside this field's frame, before the figures of the
    // extension.
    PrintField(ground);
    PrintCount(" degree: ", degree);
    PrintCount(" modlen: ", modulus_length);
    PrintCount(" elmlen: ", element_length);
    Print(" coeffs: \n");
    for (int i = 0; i <= degree; ++i) {
        std::printf("    [%d]", i);
        // A coefficient is an element of the ground field. Over GF(q³) it has three values of
        // GF(q), so its length is `step` and not `kFieldWords`.
        PrintWords(": ", pModulus + i * step, step);
    }
}

template <class Field>
void PrintCurve(const Curve<Field>* curve)
{
    Field* const field = curve->field;
    // These elements receive copies of the coefficients and of the base point, and free themselves
    // at the end of the function.
    const auto pA = WorkingElement(nullptr, 0, field);
    const auto pB = WorkingElement(nullptr, 0, field);
    const auto pX = WorkingElement(nullptr, 0, field);
    const auto pY = WorkingElement(nullptr, 0, field);
    assert(pA && pB && pX && pY);

    int element_length = 0;
    const Word* order = nullptr;
    int order_length = 0;
    uint32_t cofactor = 0;
    const Status sts = Curves<Field>::Get(curve, nullptr, &element_length, pA.get(), pB.get(), pX.get(), pY.get(),
                                          &order, &order_length, &cofactor);
    assert(!sts);

    PrintField(field);
    PrintCount("elemlen: ", element_length);
    PrintElement("      A: ", pA, field);
    PrintElement("      B: ", pB, field);
    PrintElement("      X: ", pX, field);
    PrintElement("      Y: ", pY, field);
    // The order is printed with its own length, which need not be that of a field element. It is
    // borrowed through a pointer, so nothing is freed here.
    PrintWords("order  : ", order, order_length);
    PrintCount("order_L: ", order_length);
    PrintCount("cofactr: ", cofactor);
}

// A point does not record its curve, so the caller must pass the one it belongs to; the curve's
// field also decides how the coordinates are read and printed.
template <class Field>
void PrintPoint(const Point<Field>* point, Curve<Field>* curve)
{
    const auto pX = WorkingElement(nullptr, 0, curve->field);
    const auto pY = WorkingElement(nullptr, 0, curve->field);
    assert(pX && pY);
    const Status sts = Curves<Field>::GetPoint(point, pX.get(), pY.get(), curve);
    assert(!sts);
    PrintElement("      X: ", pX, curve->field);
    PrintElement("      Y: ", pY, curve->field);
}

} // namespace

void PrintHexBytes(const uint8_t* octets, int count, bool reverse)
{
    for (int i = 0; i < count; ++i) {
        // A blank parts the words, and a line break comes after each `kFieldBytes` bytes. The nine
        // blanks after it line up with the nine-character labels. Testing i > 0 keeps a separator
        // from coming first.
        if (i > 0 && i % kWordBytes == 0)
            Print(i % kFieldBytes == 0 ? " \n         " : " ");
        std::printf("%02X", octets[reverse ? count - 1 - i : i]);
    }
    Print("\n");
}

void Epid11PrintParams(const Epid11Params* params)
{
    Print("======= Little Endian Context ======= \n");
    // Null is allowed here and gives a block that says so.
    if (params)
        PrintNumbers(*params);
    else
        Print("UNDEFINED\n");
    Print("--------------------------------------\n");
}

void PrintPrimeField(const PrimeField* field)
{
    const Word* modulus = nullptr;
    int length = 0;
    const Status sts = FqGetModulus(field, &modulus, &length);
    assert(!sts);
    Word words[kFieldWords];
    // The modulus may be shorter than the `kFieldWords` words that get printed, so it is filled up
    // with zeros; the count below shows its true length.
    BnuCopyPad(modulus, length, words, kFieldWords);

    Print("xxxxx PrimeField xxxxx\n");
    PrintValue(" prime : ", words);
    PrintCount(" len   : ", length);
    Print("xxxxxxxxxxxxxxxxxxxxxx\n");
}

void PrintFiniteField(const FiniteField* field)
{
    Print("##### FiniteField #####\n");
    PrintExtension(field);
    Print("#######################\n");
}

// The output holds two more frames, as the ground field is a `FiniteField` that in turn prints its
// prime field.
void PrintQuadFieldExt(const QuadFieldExt* field)
{
    Print("##### QuadFieldExt #####\n");
    PrintExtension(field);
    Print("########################\n");
}

void PrintPFElement(const PFElement* element, const PrimeField* field)
{
    Word words[kFieldWords];
    const Status sts = Elements<PrimeField>::Get(element, words, kFieldWords, field);
    assert(!sts);
    Print("+++++ PF Element +++++\n");
    PrintValue(" elem  : ", words);
    Print("++++++++++++++++++++++\n");
}

void PrintPFXElement(const PFXElement* element, const FiniteField* field)
{
    Print("..... PFXElement .....\n");
    PrintExtensionElement<kCubicDegree>(element, field);
    Print("......................\n");
}

void PrintPFXQElement(const PFXQElement* element, const QuadFieldExt* field)
{
    Print("_____ PFXQElement ____\n");
    // A quadratic extension of GF(q³) has two coefficients of `kCubicDegree` values each.
    PrintExtensionElement<2 * kCubicDegree>(element, field);
    Print("______________________\n");
}

void PrintECPField(const ECPField* curve)
{
    Print("!!!!! EC  PField !!!!!\n");
    PrintCurve(curve);
    Print("!!!!!!!!!!!!!!!!!!!!!!\n");
}

void PrintECFField(const ECFField* curve)
{
    Print("@@@@@ EC  FField @@@@@\n");
    PrintCurve(curve);
    Print("@@@@@@@@@@@@@@@@@@@@@@\n");
}

void PrintPFECPoint(const PFECPoint* point, ECPField* curve)
{
    Print("^^^^^ PF ECPoint ^^^^^\n");
    PrintPoint(point, curve);
    Print("^^^^^^^^^^^^^^^^^^^^^^\n");
}

void PrintPFXECPoint(const PFXECPoint* point, ECFField* curve)
{
    Print("$$$$$ PFXECPoint $$$$$\n");
    PrintPoint(point, curve);
    Print("$$$$$$$$$$$$$$$$$$$$$$\n");
}

} // namespace kiv::epid
