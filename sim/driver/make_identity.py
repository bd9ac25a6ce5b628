"""Makes a new RSA-2048 key and certificate for the simulated driver and writes them as a C++ header."""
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
        openssl("req", "-x509", "-config", "/dev/null", "-newkey", "rsa:2048", "-noenc", "-sha256", "-days", "3650",
                "-subj", "/O=Velor/CN=Simulated graphics driver", "-addext", "keyUsage=critical,keyEncipherment",
                "-keyout", key, "-out", certificate)
        blob = openssl("crl2pkcs7", "-nocrl", "-certfile", certificate, "-outform", "DER")
        listing = openssl("asn1parse", stdin=openssl("rsa", "-in", key, "-traditional")).decode()

    # An RSAPrivateKey is the version, the modulus, both exponents and then these five numbers.
    names = ["kPrime1", "kPrime2", "kExponent1", "kExponent2", "kCoefficient"]
    numbers = re.findall(r"INTEGER +:([0-9A-F]+)", listing)[4:]
    lines = ["// Made by make_identity.py.", "#pragma once", "namespace kiv::driver::identity {"]
    lines += [f'inline constexpr char {name}[] = "{number}";' for name, number in zip(names, numbers, strict=True)]
    lines += [f"inline constexpr unsigned char kCertificate[] = {{{', '.join(map(str, blob))}}};", "}", ""]
    pathlib.Path(header).write_text("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
