// AES-CMAC, AES-CTR and RSA-OAEP.
#include "ciphers.h"

#include "identity.h"

#include <bcrypt.h>
#include <gcrypt.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kiv::driver {
namespace {

constexpr size_t kSha512Bytes = 64;

using Number = std::unique_ptr<gcry_mpi, decltype([](gcry_mpi_t number) { gcry_mpi_release(number); })>;
using Expression = std::unique_ptr<gcry_sexp, decltype([](gcry_sexp_t list) { gcry_sexp_release(list); })>;

/// libgcrypt leaves its copies of a message in freed memory, and ours are keys.
void WipeAndFree(void* memory)
{
    // _msize must not be given a null pointer, which free accepts, so null skips the wipe. The
    // size has to be read before the block is freed.
    if (memory)
        SecureZeroMemory(memory, _msize(memory));
    std::free(memory);
}

void StartGcrypt()
{
    // A static local is set up once, even when several threads arrive together, and later calls
    // cost one check. Each function below that opens a cipher, a MAC or a key operation calls this
    // first.
    [[maybe_unused]] static const bool started = [] {
        // The handlers go in before libgcrypt allocates anything. A block from another allocator
        // would later reach WipeAndFree, whose _msize and free understand only the C runtime's
        // heap.
        gcry_set_allocation_handler(std::malloc, std::malloc, nullptr, std::realloc, WipeAndFree);
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
}

/// For the calls that no input can make fail.
void Check(gcry_error_t error)
{
    // The functions that use this have no way to report an error, so a failure ends the process
    // instead of letting a wrong tag or key go on. Steps that can fail on a caller's input test
    // the result themselves.
    if (error) {
        std::fprintf(stderr, "The simulated driver's cryptography failed: %s.\n", gcry_strerror(error));
        std::abort();
    }
}

Number Scan(gcry_mpi_format format, const void* data, size_t size)
{
    gcry_mpi_t number = nullptr;
    Check(gcry_mpi_scan(&number, format, data, size, nullptr));
    return Number(number);
}

Number FromBytes(Bytes bytes)
{
    return Scan(GCRYMPI_FMT_USG, bytes.data(), bytes.size());
}

Number FromHex(const char* digits)
{
    // A hexadecimal number is read up to its terminating zero, and libgcrypt wants a length of 0
    // for it.
    return Scan(GCRYMPI_FMT_HEX, digits, 0);
}

void ToBytes(const Number& number, MutableBytes out)
{
    // The number is written without leading zeros and set against the right end, so the front of
    // `out` stays zero. A number of 2040 bits takes (2040 + 7) / 8 = 255 bytes, and in a 256-byte
    // buffer the first byte is 0. The number must not need more bytes than `out` has.
    const size_t size = (gcry_mpi_get_nbits(number.get()) + 7) / 8;
    std::fill(out.begin(), out.end(), 0);
    Check(gcry_mpi_print(GCRYMPI_FMT_USG, out.last(size).data(), size, nullptr, number.get()));
}

template <class... Arguments>
Expression Build(const char* format, Arguments... arguments)
{
    gcry_sexp_t list = nullptr;
    Check(gcry_sexp_build(&list, nullptr, format, arguments...));
    return Expression(list);
}

/// By the Chinese remainder theorem. libgcrypt's own decryption blinds, which costs time and protects nothing here.
Number PrivateOperation(const Number& input)
{
    const Number modulus = FromHex(identity::kModulus);
    const Number part(gcry_mpi_new(0));
    Number result(gcry_mpi_new(0));
    for (const identity::Factor& factor : identity::kFactors) {
        // Each round finds the result modulo one prime, and the weights join the parts. That works
        // if a weight is 1 modulo its own prime and 0 modulo the others. With primes 3 and 5 the
        // weights are 10 and 6: remainders 2 and 3 give 2 * 10 + 3 * 6 = 38, which is 8 modulo 15.
        gcry_mpi_powm(part.get(), input.get(), FromHex(factor.exponent).get(), FromHex(factor.prime).get());
        gcry_mpi_mul(part.get(), part.get(), FromHex(factor.weight).get());
        gcry_mpi_addm(result.get(), result.get(), part.get(), modulus.get());
    }
    return result;
}

/// XORs `data` with MGF1-SHA-512 of `seed`.
void Unmask(MutableBytes data, Bytes seed)
{
    // The hash input is the seed and a four-byte big-endian block number, of which only the last
    // byte is ever set. That is enough for 256 blocks of 64 bytes; the longest data here are 191
    // bytes and take blocks 0 to 2.
    std::vector<uint8_t> input(seed.begin(), seed.end());
    input.resize(seed.size() + sizeof(uint32_t));
    std::array<uint8_t, kSha512Bytes> mask{};
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % mask.size() == 0) {
            input.back() = static_cast<uint8_t>(i / mask.size());
            gcry_md_hash_buffer(GCRY_MD_SHA512, mask.data(), input.data(), input.size());
        }
        data[i] ^= mask[i % mask.size()];
    }
}

} // namespace

Block Cmac(const Key& key, Bytes message)
{
    StartGcrypt();
    gcry_mac_hd_t mac = nullptr;
    Block tag;
    // Goes in as the room in `tag` and comes back as the bytes written; 16 asks for the whole tag.
    size_t size = tag.size();
    Check(gcry_mac_open(&mac, GCRY_MAC_CMAC_AES, 0, nullptr));
    Check(gcry_mac_setkey(mac, key.data(), key.size()));
    Check(gcry_mac_write(mac, message.data(), message.size()));
    Check(gcry_mac_read(mac, tag.data(), &size));
    gcry_mac_close(mac);
    return tag;
}

CounterMode::CounterMode(const Key& key, const void* first_counter)
{
    StartGcrypt();
    Check(gcry_cipher_open(&cipher_, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CTR, 0));
    Check(gcry_cipher_setkey(cipher_, key.data(), key.size()));
    Check(gcry_cipher_setctr(cipher_, first_counter, kBlockBytes));
}

CounterMode::~CounterMode()
{
    gcry_cipher_close(cipher_);
}

void CounterMode::Decrypt(const uint8_t* in, uint8_t* out, size_t size)
{
    // Counter mode XORs with a key stream, so the same call would also encrypt. The handle keeps
    // its place within a block: pieces of 5 and 11 bytes use up the same 16 bytes of stream as one
    // piece of 16. Data must therefore come in stream order, with none left out.
    Check(gcry_cipher_decrypt(cipher_, out, size, in, size));
}

bool UnwrapKey(Bytes wrapped, Key& key)
{
    if (wrapped.size() != kModulusBytes)
        return false;
    StartGcrypt();
    // A number that is not below the modulus is no ciphertext, though it would decrypt like its remainder.
    const Number ciphertext = FromBytes(wrapped);
    if (gcry_mpi_cmp(ciphertext.get(), FromHex(identity::kModulus).get()) >= 0)
        return false;

    // A zero, the masked seed, and masked by that: the label's hash, zeros, a one, the message.
    std::array<uint8_t, kModulusBytes> encoded;
    ToBytes(PrivateOperation(ciphertext), encoded);
    const MutableBytes seed = MutableBytes(encoded).subspan(1, kSha512Bytes);
    const MutableBytes data = MutableBytes(encoded).subspan(1 + kSha512Bytes);
    // The order matters: the seed was masked last, with the masked data, so it has to be cleared
    // first. Only the clear seed then unmasks the data.
    Unmask(seed, data);
    Unmask(data, seed);

    // The data are 256 - 1 - 64 = 191 bytes, which leaves 175 before a 16-byte key: 64 of the
    // empty label's hash, 110 zeros and the one. A message of another length has its one elsewhere
    // and fails the comparison.
    std::vector<uint8_t> padding(data.size() - key.size());
    gcry_md_hash_buffer(GCRY_MD_SHA512, padding.data(), "", 0);
    padding.back() = 1;
    const bool sound = encoded[0] == 0 && std::equal(padding.begin(), padding.end(), data.begin());
    // `key` is written only on success, so after a failure it holds what the caller put there.
    if (sound)
        std::copy_n(data.last(key.size()).begin(), key.size(), key.begin());
    SecureZeroMemory(encoded.data(), encoded.size());
    return sound;
}

bool OaepEncrypt(const OaepKey& key, Bytes message, MutableBytes out)
{
    StartGcrypt();
    // The seed comes from Windows, because libgcrypt's generator takes seconds to start.
    std::vector<uint8_t> seed(gcry_md_get_algo_dlen(gcry_md_map_name(key.hash_name.c_str())));
    // An unknown hash name maps to algorithm 0, whose digest length is 0, so an empty seed is how
    // it shows. OAEP needs a seed exactly as long as the digest.
    if (seed.empty() || BCryptGenRandom(nullptr, seed.data(), seed.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return false;

    const Expression public_key =
        Build("(public-key (rsa (n %m) (e %m)))", FromBytes(key.modulus).get(), FromBytes(key.exponent).get());
    const Expression label = key.label.empty() ? nullptr : Build("(label %b)", key.label.size(), key.label.data());
    const Expression plain =
        Build("(data (flags oaep) (hash-algo %s) %S (random-override %b) (value %b))", key.hash_name.c_str(),
              label.get(), seed.size(), seed.data(), message.size(), message.data());
    gcry_sexp_t result = nullptr;
    // This failure depends on the caller's message, so it is returned and does not abort. With a
    // 256-byte modulus and SHA-512, at most 256 - 2 * 64 - 2 = 126 bytes fit.
    if (gcry_pk_encrypt(&result, plain.get(), public_key.get()) != 0)
        return false;
    const Expression cipher(result);
    const Expression value(gcry_sexp_find_token(cipher.get(), "a", 0));
    // Element 0 of the list is the name "a" and element 1 its number. The number may be shorter
    // than the modulus, and ToBytes puts the missing zeros in front.
    ToBytes(Number(gcry_sexp_nth_mpi(value.get(), 1, GCRYMPI_FMT_USG)), out);
    return true;
}

} // namespace kiv::driver
