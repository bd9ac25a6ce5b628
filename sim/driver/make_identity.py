"""Makes a new RSA-2048 key and certificate for the simulated driver and writes them as a C++ header."""
import math
import pathlib
import re
import subprocess
import sys
import tempfile


def openssl(*arguments, stdin=None):
    return subprocess.run(["openssl", *arguments], input=stdin, capture_output=True, check=True).stdout


def main(header):
    with tempfile.TemporaryDirectory() as folder:
        key, certificate = f"{folder}/key.pem", f"{folder}/certificate.pem"
        # With three primes, which no holder of the public key can tell, decrypting takes half the time.
        openssl("req", "-x509", "-config", "/dev/null", "-noenc", "-sha256", "-days", "3650",
                "-newkey", "rsa:2048", "-pkeyopt", "rsa_keygen_primes:3",
                "-subj", "/O=Velor/CN=Simulated graphics driver", "-addext", "keyUsage=critical,keyEncipherment",
                "-keyout", key, "-out", certificate)
        blob = openssl("crl2pkcs7", "-nocrl", "-certfile", certificate, "-outform", "DER")
        listing = openssl("asn1parse", stdin=openssl("rsa", "-in", key, "-traditional")).decode()

    # An RSAPrivateKey: version, modulus, two exponents, two primes, three numbers derived from them, the third prime.
    numbers = [int(digits, 16) for digits in re.findall(r"INTEGER +:([0-9A-F]+)", listing)]
    modulus, private_exponent, primes = numbers[1], numbers[3], [numbers[4], numbers[5], numbers[9]]
    assert math.prod(primes) == modulus

    def factor(prime):
        rest = modulus // prime
        return f'{{"{prime:X}", "{private_exponent % (prime - 1):X}", "{rest * pow(rest, -1, prime):X}"}}'

    pathlib.Path(header).write_text(f"""// Made by make_identity.py.
#pragma once
namespace kiv::driver::identity {{
/// In hexadecimal. The weight is 1 modulo this prime and 0 modulo the others.
struct Factor {{ const char* prime; const char* exponent; const char* weight; }};
inline constexpr Factor kFactors[] = {{{", ".join(map(factor, primes))}}};
inline constexpr char kModulus[] = "{modulus:X}";
inline constexpr unsigned char kCertificate[] = {{{", ".join(map(str, blob))}}};
}}
""")


if __name__ == "__main__":
    main(sys.argv[1])
