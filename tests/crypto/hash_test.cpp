// SHA-256, HMAC, SHA-1 compression and the generator against FIPS 180-4, RFC 4231 and FIPS 186-2.
#include "fixtures.h"

#include "crypto/hmac.h"
#include "crypto/prng.h"

namespace kiv::test {
namespace {

// Compares the hash functions, the HMAC and the generator with known answers, as lower-case hex
// text. Output goes through Written, or through the fixture's Draw and Key for numbers. The hash
// and HMAC tests take each message both in one call and through a context, and then carry on with
// that context, so they also check what finishing a message leaves behind. The generator tests
// seed their shared state anew before each example, because a draw moves the key on which the next
// draw depends.
const char* const kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char* const kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The pointer leads into `text` itself. A temporary, as in Data("ab"), lives until the end of the
// full expression, which is long enough for the call it is passed to but not for a stored pointer.
const uint8_t* Data(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

/// What `write` puts into a buffer of exactly `length` bytes.
template <class Write>
std::string Written(size_t length, Write write)
{
    // The buffer starts as zeros, so bytes that `write` leaves alone show up as 00 in the result.
    ByteVector out(length);
    write(out.data());
    return ToHex(out);
}

TEST(Sha256, MatchesFips180WholeAndInUnevenPieces)
{
    // The third message has 56 bytes. With the 9 bytes that padding needs at least, it no longer
    // fits a block of 64, so the padding spills into a second block.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", kEmptyDigest},
        {"abc", kAbcDigest},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // From sha256sum: the longest message whose padding fits its block, and a whole block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    Context state(Sha256GetSize);
    // Initialised once, outside the loop: from the second case on, the digest is right only if
    // Sha256Final has put the context back to its start.
    Sha256Init(state);
    for (const auto& c : cases) {
        const int32_t length = Length(c.message);
        EXPECT_EQ(Written(32, [&](uint8_t* out) { Sha256Digest(Data(c.message), length, out); }), c.digest);
        // The pieces grow by 13 and wrap at 200: 0, 13, 26, ..., 195, 8, 21. A message of 55 bytes
        // goes in as 0, 13, 26 and the remaining 16. The first update is therefore empty, and the
        // empty message gets no update at all.
        for (int32_t done = 0, piece = 0; done < length; done += piece, piece = (piece + 13) % 200)
            Sha256Update(Data(c.message) + done, std::min(piece, length - done), state);
        EXPECT_EQ(Written(32, [&](uint8_t* out) { Sha256Final(out, state); }), c.digest);
    }
}

TEST(Sha256, TagsAndDuplicatesLeaveTheMessageOpen)
{
    Context state(Sha256GetSize), copy(Sha256GetSize);
    Sha256Init(state);
    EXPECT_EQ(Written(4, [&](uint8_t* out) { Sha256GetTag(out, 4, state); }), "e3b0c442");
    // A length of 1000 has to be cut to the 32 bytes of a digest, so the last two bytes of the
    // buffer stay zero. The message is still the empty one, as the tag before must not have
    // changed it.
    EXPECT_EQ(Written(34, [&](uint8_t* out) { Sha256GetTag(out, 1000, state); }), kEmptyDigest + std::string("0000"));
    Sha256Update(Data("ab"), 2, state);
    Sha256Duplicate(state, copy);
    // The casts make this a list of pointers; without them it would hold copies of the contexts.
    // The original is finished first, so the duplicate gives the right digest only if it shares no
    // state with it.
    for (void* each : {static_cast<void*>(state), static_cast<void*>(copy)}) {
        Sha256Update(Data("c"), 1, each);
        EXPECT_EQ(Written(32, [&](uint8_t* out) { Sha256Final(out, each); }), kAbcDigest);
    }
}

TEST(Hmac, MatchesRfc4231)
{
    const ByteVector counting_key = FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819");
    const struct {
        std::string key, message, tag;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {{counting_key.begin(), counting_key.end()},
         std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        // From Python's hmac: the longest key that is not hashed, and the shortest that is.
        {std::string(64, 'k'), "abc", "ae0c0e4a2340cf50185eb46aaa8723f4769153661612e212fb0d1fa3170c6202"},
        {std::string(65, 'k'), "abc", "ed378e5dfa30dc98814ba09b2e610d9b6af66054922ceef9480da094a3f11b2d"},
    };
    for (const auto& c : cases) {
        // Two hex digits make a byte: the truncated tag of 32 digits asks for 16 bytes, the others
        // for all 32.
        const int32_t size = Length(c.tag) / 2;
        // For a full tag the context functions are told 1000 although the buffer holds 32 bytes,
        // so they must cut the length themselves. A short tag is asked for by its true size.
        const auto tag_of = [&](auto function, void* state) {
            return Written(size, [&](uint8_t* out) { function(out, size == 32 ? 1000 : size, state); });
        };
        EXPECT_EQ(Written(size,
                          [&](uint8_t* out) {
                              HmacSha256Message(Data(c.message), Length(c.message), Data(c.key), Length(c.key), out,
                                                size);
                          }),
                  c.tag);

        Context state(HmacSha256GetSize), copy(HmacSha256GetSize);
        HmacSha256Init(Data(c.key), Length(c.key), state);
        // The second round has no HmacSha256Init, so its tags are right only if HmacSha256Final
        // returns the context to the state just after the key was taken.
        for (int message = 0; message < 2; ++message) {
            HmacSha256Update(Data(c.message), Length(c.message), state);
            HmacSha256Duplicate(state, copy);
            // The order matters: the tag is read while the message is open, then the same context
            // is finished, and last the copy made before either call.
            EXPECT_EQ(tag_of(HmacSha256GetTag, state), c.tag);
            EXPECT_EQ(tag_of(HmacSha256Final, state), c.tag);
            EXPECT_EQ(tag_of(HmacSha256Final, copy), c.tag);
        }
    }
}

TEST(Sha1, CompressesTheTwoBlockExampleOfFips180)
{
    // The padding is done by hand, since the compression takes whole blocks only. 56 letters and
    // the byte 80 make 57 bytes, zeros fill up to 126, and 01 c0 is the length of 448 bits, which
    // gives 128 bytes or two blocks.
    std::string padded = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq\x80";
    padded.resize(126);
    padded += "\x01\xc0";
    // A copy, because the compression updates the hash in place.
    std::vector<uint32_t> hash(std::begin(kSha1InitialHash), std::end(kSha1InitialHash));
    Sha1CompressBlocks(hash.data(), Data(padded), Length(padded));
    EXPECT_EQ(hash, (std::vector<uint32_t>{0x84983e44, 0x1c3bd26e, 0xbaae4aa1, 0xf95129e5, 0xe54670f1}));
}

class Prng : public testing::Test {
protected:
    void Seed(int32_t bits, const char* key)
    {
        // Initialising must also bring back the default t: the last cases of the first test expect
        // it after an example has set t to 5.
        PrngInit(bits, state_);
        PrngSetSeed(Number(key), state_);
    }

    std::string Draw(int32_t bits)
    {
        Number number(WordsForBits(bits));
        PrngGenerateBn(number, bits, state_);
        return number.Hex();
    }

    std::string Key()
    {
        Number key;
        PrngGetSeed(state_, key);
        return key.Hex();
    }

    Context state_{PrngGetSize};
};

TEST_F(Prng, MatchesTheExamplesOfFips186)
{
    const char* const xkey = "bd029bbe7f51960bcf9edb2b61f06f0feb5a38b6";
    Seed(160, xkey);
    EXPECT_EQ(Draw(160), "2070b3223dba372fde1c0ffc7b2e3b498b260614");
    // The new key is the old one plus the block drawn plus one; in the last four digits, 38b6 +
    // 0614 + 1 = 3ecb.
    EXPECT_EQ(Key(), "dd734ee0bd0bcd3badbaeb27dd1eaa5976803ecb");
    EXPECT_EQ(Draw(160), "3c6c18bacb0f6c55babb13788e20d737a3275116");

    // The first block is the least significant, and of the last only the low bits are used.
    Seed(160, xkey);
    // 165 bits are a block of 160 and five more. The second block ends in 16 hex, whose low five
    // bits are 10110, so 16 stands above the first block.
    EXPECT_EQ(Draw(165), "162070b3223dba372fde1c0ffc7b2e3b498b260614");

    // A block equal to the modulus is reduced to zero, and the key moves by one alone.
    Seed(160, xkey);
    PrngSetModulus(Number("2070b3223dba372fde1c0ffc7b2e3b498b260614"), state_);
    EXPECT_EQ(Draw(160), "0");
    EXPECT_EQ(Key(), "bd029bbe7f51960bcf9edb2b61f06f0feb5a38b7");

    // The generation of k, whose t is SHA-1's rotated by a word.
    Seed(160, "687a66d90648f993867e121f4ddf9ddb01205584");
    // Number reads the most significant word first, while the generator takes t from the least
    // significant: efcdab89, 98badcfe, 10325476, c3d2e1f0, 67452301.
    PrngSetH0(Number("67452301 c3d2e1f0 10325476 98badcfe efcdab89"), state_);
    PrngSetModulus(Number("c773218c737ec8ee993b4f2ded30f48edace915f"), state_);
    EXPECT_EQ(Draw(160), "358dad571462710f50e254cf1a376b2bdeaadfbf");

    // A short t is taken with zeros above it.
    Seed(160, xkey);
    PrngSetH0(Number("5"), state_);
    EXPECT_EQ(Draw(160), "b6a0c15eed929545e57d27b240831fc0e0df3819");

    // Exactly the words asked for: those of the first block, least significant first, the top one masked, then the
    // lowest bit of the next block's lowest word, a3275116.
    const struct {
        int32_t bits;
        std::vector<Word> words;
    } cases[] = {
        {33, {0x8b260614, 1}},
        {35, {0x8b260614, 1}},
        {64, {0x8b260614, 0x7b2e3b49}},
        {161, {0x8b260614, 0x7b2e3b49, 0xde1c0ffc, 0x3dba372f, 0x2070b322, 0}},
    };
    for (const auto& c : cases) {
        Seed(160, xkey);
        // The extra word at the end must keep its filling, which shows that nothing is written
        // past the words asked for.
        std::vector<Word> out(c.words.size() + 1, 0xEEEEEEEE);
        PrngGenerate(out.data(), c.bits, state_);
        EXPECT_EQ(out.back(), 0xEEEEEEEE) << c.bits;
        out.pop_back();
        EXPECT_EQ(out, c.words) << c.bits;
    }
}

TEST_F(Prng, TakesSeedAugmentAndKeyModuloTheSeedSize)
{
    // Computed with Python's integers. The seed and the augment are too long, and both sums overflow 203 bits.
    Seed(203, "abcfffffffffffffffffffffffffffffffffffffffffffffffffff0");
    EXPECT_EQ(Key(), "7fffffffffffffffffffffffffffffffffffffffffffffffff0");
    PrngSetAugment(Number("f00000000000000000000000000000000000000000000000000000123"), state_);
    PrngSetModulus(Number("123456789abcdef0123"), state_);
    // Each block is reduced by itself but still takes up 160 bits, hence the run of zeros between
    // the two remainders.
    EXPECT_EQ(Draw(320), "99766c5c1dced6f2fb00000000000000000000006d0fc5c21775f693b6");
    // The seed is 2^203 - 16. Adding both remainders and one for each block passes 2^203 and
    // leaves their sum less 14. The augment takes no part in the stored key.
    EXPECT_EQ(Key(), "10686321e3544cd86a3");
}

} // namespace
} // namespace kiv::test
