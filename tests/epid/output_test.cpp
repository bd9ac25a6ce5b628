// Key-material files, and the text of the printers.
#include "epid/blob_files.h"
#include "epid/fixture.h"
#include "epid/printutils.h"

#include <filesystem>
#include <functional>

namespace kiv::epid {
namespace {

namespace fs = std::filesystem;

/// Works in a fresh current directory.
class BlobFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The first round only makes a name, since `folder_` is still empty. After that
        // `create_directory` answers false for a folder that exists, so if "blob-files-0" is left
        // over, the next try is "blob-files-1". Other failures throw and end the loop.
        for (int i = 0; folder_.empty() || !fs::create_directory(folder_); ++i)
            folder_ = start_ / ("blob-files-" + std::to_string(i));
        // The tests use relative names, and so do the default names of the blobs, so all their
        // files land in this folder.
        fs::current_path(folder_);
    }

    void TearDown() override
    {
        // Goes back first, so that the folder is not the current one when it is removed and the
        // next test starts where this one did.
        fs::current_path(start_);
        fs::remove_all(folder_);
    }

private:
    // Set when the fixture is constructed, which is before `SetUp` changes the directory.
    const fs::path start_ = fs::current_path();
    fs::path folder_;
};

TEST_F(BlobFiles, AreNamedByTypeUnlessANameIsGiven)
{
    // Type 1 lies within the range and still has no name of its own; 22 is the first number past
    // the named ones, and 0xFFFFFFFF the largest of 32 bits.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "epid_paramcert.dat"},       {1, "invalidtype.dat"},         {2, "epid_grpprivkey.dat"},
        {3, "epid_m_privkey.dat"},       {4, "epid_m_comp_privkey.dat"}, {5, "epid_basicsig.dat"},
        {6, "epid_precomputedsig.dat"},  {7, "epid_m_precmp.dat"},       {8, "epid_v_precmp.dat"},
        {9, "epid_rootverifykey.dat"},   {10, "epid_rootsignkey.dat"},   {11, "epid_sig.dat"},
        {12, "epid_grpcrt.dat"},         {13, "epid_keyrevlist.dat"},    {14, "epid_sigrevlist.dat"},
        {15, "epid_grprevlist.dat"},     {16, "epid_m_partkey.dat"},     {17, "epid_prngstate.dat"},
        {18, "epid_usedgids.dat"},       {19, "epid_allowednames.dat"},  {20, "epid_rekeyseed.dat"},
        {21, "epid_comp_rekeyseed.dat"}, {22, "invalidtype.dat"},        {0xFFFFFFFF, "invalidtype.dat"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_STREQ(Epid11BlobFileName(static_cast<Epid11BlobType>(type), nullptr), name);

    // What a file in text mode would change.
    const ByteVector blob = {0, '\n', '\r', '\n', 0x1A, 0xFF};
    ASSERT_EQ(Epid11SaveBlob(Epid11BlobType::Signature, blob.data(), 6, nullptr), 0);
    // Shorter than the first file and under a given name, so the checks below can tell which of
    // the two was written or read.
    ASSERT_EQ(Epid11SaveBlob(Epid11BlobType::Signature, blob.data(), 2, "other"), 0);
    EXPECT_EQ(test::ReadBytes("epid_sig.dat"), blob);

    ByteVector buffer(6);
    // Goes in as the room in the buffer and comes back as the number of octets read: the second
    // load offers 6 and gets 2.
    uint32_t size = 6;
    EXPECT_EQ(Epid11LoadBlob(Epid11BlobType::Signature, buffer.data(), &size, nullptr), 0);
    EXPECT_EQ(buffer, blob);
    EXPECT_EQ(Epid11LoadBlob(Epid11BlobType::Signature, buffer.data(), &size, "other"), 0);
    EXPECT_EQ(size, 2u);
}

TEST_F(BlobFiles, ReportWhatGoesWrong)
{
    constexpr auto kType = Epid11BlobType::GroupCertificate;
    ByteVector buffer(4, 0xEE);
    uint32_t size = 4;
    EXPECT_EQ(Epid11LoadBlob(kType, buffer.data(), nullptr, nullptr), -993);
    // Relies on the fresh folder, where no certificate file exists yet, so this has to stay ahead
    // of the first save.
    EXPECT_EQ(Epid11LoadBlob(kType, buffer.data(), &size, nullptr), -994);
    EXPECT_EQ(Epid11SaveBlob(kType, buffer.data(), 4, "no such folder/file"), -994);

    // Five octets, one more than `buffer` has room for.
    ASSERT_EQ(Epid11SaveBlob(kType, ByteVector(5, 1).data(), 5, nullptr), 0);
    // A refused save must leave the file alone, and the load that follows still finds its five
    // octets.
    EXPECT_EQ(Epid11SaveBlob(kType, nullptr, 1, nullptr), -993);
    // Too little room is reported along with the size that is needed, so a caller can try again
    // with a larger buffer. `buffer` must keep its 0xEE, which shows that no part of the file was
    // copied.
    EXPECT_EQ(Epid11LoadBlob(kType, buffer.data(), &size, nullptr), -992);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer, ByteVector(4, 0xEE));
    // `size` is 5 from the call before, which is room enough, so only the missing buffer is left
    // to complain about.
    EXPECT_EQ(Epid11LoadBlob(kType, nullptr, &size, nullptr), -995);

    // Saving nothing answers an error and yet empties the file, which held five octets until now.
    EXPECT_EQ(Epid11SaveBlob(kType, buffer.data(), 0, nullptr), -994);
    EXPECT_EQ(fs::file_size("epid_grpcrt.dat"), 0u);
    // Puts octets back, so that the size of 0 below shows the next call emptying the file again.
    ASSERT_EQ(Epid11SaveBlob(kType, buffer.data(), 4, nullptr), 0);
    EXPECT_EQ(Epid11SaveBlob(kType, nullptr, 0, nullptr), -994) << "nothing to write needs no buffer";
    EXPECT_EQ(fs::file_size("epid_grpcrt.dat"), 0u);

    // The kernel's files claim a page, and hold a few octets.
    const char* const shorter = "/sys/devices/system/cpu/online";
    // Holds the test to its premise: the size that the file system states is more than a read
    // delivers.
    ASSERT_EQ(fs::file_size(shorter), 4096u);
    // As large as the stated size, so the load gets past the check of the room, and the short read
    // is what fails.
    ByteVector page(4096);
    size = 4096;
    EXPECT_EQ(Epid11LoadBlob(kType, page.data(), &size, shorter), -994);
}

// GoogleTest allows one capture of the standard output at a time, so `print` must not call this
// function itself.
std::string Printed(const std::function<void()>& print)
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

/// Matches a text that contains each of the given parts.
class Mentions : public testing::MatcherInterface<const std::string&> {
public:
    explicit Mentions(std::vector<std::string> parts) : parts_(std::move(parts)) {}

    bool MatchAndExplain(const std::string& text, testing::MatchResultListener*) const override
    {
        // The order of the parts does not matter, and neither does what stands between them.
        return std::all_of(parts_.begin(), parts_.end(),
                           [&](const std::string& part) { return text.find(part) != std::string::npos; });
    }
    void DescribeTo(std::ostream* out) const override { *out << "mentions " << testing::PrintToString(parts_); }

private:
    std::vector<std::string> parts_;
};

/// The dump of a 256-bit value below 10.
std::string Wide(int value)
{
    // The digit completes the last group of eight, so 7 ends in "00000007". A value of 10 or more
    // would make that group too long.
    return "00000000 00000000 00000000 00000000 00000000 00000000 00000000 0000000" + std::to_string(value) + "\n";
}

TEST(Printers, GroupOctetsAndBreakLines)
{
    // The other 31 octets are zeros.
    const uint8_t octets[36] = {0xAB, 0x02, 0x03, 0x04, 0x05};
    // Without reversal the octets print in the order of memory, four to a group, and the last
    // group may be short.
    EXPECT_EQ(Printed([&] { PrintHexBytes(octets, 5, false); }), "AB020304 05\n");
    EXPECT_EQ(Printed([&] { PrintHexBytes(octets, 0, true); }), "\n");
    // Reversed, the 31 zeros come first. The line breaks after 32 octets, so 05 is the last octet
    // of the first line and 04 03 02 AB go to the second, which is indented.
    EXPECT_EQ(Printed([&] { PrintHexBytes(octets, 36, true); }),
              "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000005 \n         040302AB\n");
}

TEST(Printers, DumpEveryKindOfObject)
{
    // The values that are printed at full width stay below 10, as `Wide` requires.
    const Word a = 1, b = 2, x = 3, y = 4, q = 7, order = 0x1B, qnr = 3;
    PrimeField* prime = nullptr;
    FiniteField* cubic = nullptr;
    PFECPoint* p1 = nullptr;
    PFXECPoint* p2 = nullptr;
    // Also makes the prime field and the base point, and hands them back through the last two
    // arguments. The second curve is then built over that same prime field, and `gt` over the
    // cubic field of the second curve.
    ECPField* g1 = NewFqCurve(3, &a, &b, &x, &y, &q, &order, 9, &prime, &p1);
    ECFField* g2 = NewFq3Curve(3, &a, &b, Words{1, 2, 3}.data(), Words{4, 5, 6}.data(), Words{4, 0, 6, 1}.data(), 3,
                               Words{5, 6, 0}.data(), 3, prime, &cubic, &p2);
    QuadFieldExt* gt = NewFq6(cubic, &qnr, 1);

    const auto element = [](int value) {
        return "+++++ PF Element +++++\n elem  : " + Wide(value) + "++++++++++++++++++++++\n";
    };
    // The printers know the 256-bit sizes only, so they show the coefficients of this small field side by side.
    const auto cubic_element = [](const std::string& words) {
        // Three coefficients of one word each take the low three of the eight words in the first
        // row, highest first, so {1, 2, 3} reads 3, 2, 1. The other two rows are zeros.
        return "..... PFXElement .....\n elem 0: 00000000 00000000 00000000 00000000 00000000 " + words +
               "\n elem 1: " + Wide(0) + " elem 2: " + Wide(0) + "......................\n";
    };
    // The dumps nest: this text appears again inside that of the cubic field, which in turn is
    // part of the dumps of `g2` and `gt`.
    const std::string prime_text =
        "xxxxx PrimeField xxxxx\n prime : " + Wide(7) + " len   : 00000001\nxxxxxxxxxxxxxxxxxxxxxx\n";
    const std::string cubic_text = "##### FiniteField #####\n" + prime_text +
                                   " degree: 00000003\n modlen: 00000004\n elmlen: 00000003\n coeffs: \n"
                                   "    [0]: 00000004\n    [1]: 00000000\n    [2]: 00000006\n    [3]: 00000001\n"
                                   "#######################\n";
    // Serves for the curve and for the point alone, since the curve's dump includes its base
    // point.
    const std::string p1_text = "      X: " + element(3) + "      Y: " + element(4);
    const std::string p2_text = "      X: " + cubic_element("00000003 00000002 00000001") +
                                "      Y: " + cubic_element("00000006 00000005 00000004");

    EXPECT_EQ(Printed([&] { PrintECPField(g1); }),
              "!!!!! EC  PField !!!!!\n" + prime_text + "elemlen: 00000001\n      A: " + element(1) +
                  "      B: " + element(2) + p1_text +
                  "order  : 0000001B\norder_L: 00000001\ncofactr: 00000009\n!!!!!!!!!!!!!!!!!!!!!!\n");
    // The order went in as the three words {5, 6, 0}. It prints highest word first and without the
    // zero on top, hence a length of 2.
    EXPECT_EQ(Printed([&] { PrintECFField(g2); }),
              "@@@@@ EC  FField @@@@@\n" + cubic_text +
                  "elemlen: 00000003\n      A: " + cubic_element("00000000 00000000 00000001") +
                  "      B: " + cubic_element("00000000 00000000 00000002") + p2_text +
                  "order  : 00000006 00000005\norder_L: 00000002\ncofactr: 00000001\n@@@@@@@@@@@@@@@@@@@@@@\n");
    // The modulus is t² - 3, from the `qnr` above, and modulo 7 its constant coefficient is 7 - 3
    // = 4. Three coefficients of three words each make the length of 9.
    EXPECT_EQ(Printed([&] { PrintQuadFieldExt(gt); }),
              "##### QuadFieldExt #####\n" + cubic_text +
                  " degree: 00000002\n modlen: 00000009\n elmlen: 00000006\n coeffs: \n"
                  "    [0]: 00000000 00000000 00000004\n    [1]: 00000000 00000000 00000000\n"
                  "    [2]: 00000000 00000000 00000001\n########################\n");
    EXPECT_EQ(Printed([&] { PrintPFECPoint(p1, g1); }),
              "^^^^^ PF ECPoint ^^^^^\n" + p1_text + "^^^^^^^^^^^^^^^^^^^^^^\n");
    // A point fresh from `Make` shows zeros for both coordinates.
    EXPECT_EQ(Printed([&] { PrintPFECPoint(Make(g1).get(), g1); }),
              "^^^^^ PF ECPoint ^^^^^\n      X: " + element(0) + "      Y: " + element(0) + "^^^^^^^^^^^^^^^^^^^^^^\n");
    EXPECT_EQ(Printed([&] { PrintPFXECPoint(p2, g2); }),
              "$$$$$ PFXECPoint $$$$$\n" + p2_text + "$$$$$$$$$$$$$$$$$$$$$$\n");

    // A printer without room for its work stops the program, and says what it lacked and where.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each row holds the text expected in the message, the number of the allocation that fails,
    // and the printer. With 3, three allocations succeed and the fourth fails; with 0, the first
    // one does.
    const std::tuple<const char*, int, std::function<void()>> starved[] = {
        {"pA && pB && pX && pY", 3, [&] { PrintECPField(g1); }},
        {"pA && pB && pX && pY", 0, [&] { PrintECFField(g2); }},
        {"pX && pY", 1, [&] { PrintPFXECPoint(p2, g2); }},
        {"pModulus", 0, [&] { PrintQuadFieldExt(gt); }},
    };
    for (const auto& [lacked, allocation, print] : starved) {
        // The failure is set up inside the statement, so it exists only in the child process. The
        // child ends within `print`, before the destructor could look for leaks.
        EXPECT_DEATH(
            {
                const FailingAllocation failure(allocation);
                print();
            },
            testing::MakeMatcher(new Mentions({lacked, "printutils"})))
            << lacked;
    }
    // Named with the dependent objects first: `gt` and `g2` rest on `cubic`, and that rests on
    // `prime`, as `g1` does.
    FreeAndClear(gt, p2, g2, cubic, p1, g1, prime);
}

using ParameterPrinters = WithGroups;

// Being a test of `WithGroups`, it also checks at its end that the printers gave back all they
// took from the pools.
TEST_F(ParameterPrinters, DumpTheCertificateAndValuesOfGT)
{
    const ByteVector certificate = Records("setup").front().Hex("parameters");
    size_t at = kBlobHeaderBytes;
    // The certificate holds the numbers in the order of the dump, and as big-endian as they print.
    const auto next = [&](const std::string& label, int count = 32) {
        // Moves on before printing, so the field starts at `at - count`. The first value begins at
        // offset 4, the next at 36, and `h1` takes the 4 octets from 68, which leaves `at` at 72,
        // where `a12` begins.
        at += count;
        return label + Printed([&] { PrintHexBytes(&certificate[at - count], count, false); });
    };
    const std::string banner = "======= Little Endian Context ======= \n";
    const std::string closing = "--------------------------------------\n";
    std::string expected = banner;
    // The order counts, because each call of `next` moves `at`; a braced list is evaluated from
    // left to right. The leading coefficient `coeff3` is not in the certificate, so it is written
    // out as 1 and moves nothing.
    for (const std::string& line : {next("p12    : "), next("q12    : "),     next("h1     : ", 4),
                                    next("a12    : "), next("b12    : "),     next("coeffs : \ncoeff0 : "),
                                    next("coeff1 : "), next("coeff2 : "),     "coeff3 : " + Wide(1),
                                    next("qnr    : "), next("orderG2: ", 96), next("p3     : "),
                                    next("q3     : "), next("h3     : ", 4),  next("a3     : "),
                                    next("b3     : "), next("g1x    : "),     next("g1y    : "),
                                    next("g2x[0] : "), next("   [1] : "),     next("   [2] : "),
                                    next("g2y[0] : "), next("   [1] : "),     next("   [2] : "),
                                    next("g3x    : "), next("g3y    : ")})
        expected += line;
    EXPECT_EQ(Printed([&] { Epid11PrintParams(&params); }), expected + closing);
    EXPECT_EQ(Printed([] { Epid11PrintParams(nullptr); }), banner + "UNDEFINED\n" + closing);

    const auto value = Make(params.gt_field);
    expected = "_____ PFXQElement ____\n";
    for (int i = 0; i < 6; ++i) {
        // Sets the lowest word of each of the six coefficients, which lie `kFieldWords` apart.
        // Each gets a different number, so a printer that mixed up their order would show it.
        value->value[i * kFieldWords] = i + 1;
        expected += " elem " + std::to_string(i) + ": " + Wide(i + 1);
    }
    EXPECT_EQ(Printed([&] { PrintPFXQElement(value.get(), params.gt_field); }), expected + "______________________\n");
}

} // namespace
} // namespace kiv::epid
