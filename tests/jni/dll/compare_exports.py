"""Compares the Java exports of kesKiv.dll with the prototypes that `javac -h` derives from the class.

usage: compare_exports.py objdump library header public-header

Each native must be there under the name that a 32-bit JVM looks up, with the size of its arguments after the @,
and there must be no other. The class's constants must be those of the public header.
"""
import re
import subprocess
import sys
from pathlib import Path

LOAD_HOOKS = {"_JNI_OnLoad@8", "_JNI_OnUnload@8"}
CLASS = "com_velor_host_kes_kiv_kesKiv_"


def decorated_natives(header):
    for name, parameters in re.findall(r"JNICALL (Java_\w+)\s*\(([^)]*)\)", header):
        size = sum(8 if kind.strip() in ("jlong", "jdouble") else 4 for kind in parameters.split(","))
        yield f"_{name}@{size}"


def java_exports(objdump, library):
    dump = subprocess.run([objdump, "-p", library], check=True, capture_output=True, text=True).stdout
    names = re.findall(r"^\t\[ *\d+\] (\S+)$", dump.partition("[Ordinal/Name Pointer] Table")[2], re.M)
    return {name for name in names if re.match(r"_?(Java|JNI)_", name)}


def constants(header, prefix):
    definitions = re.findall(rf"^#define {prefix}(KIV_\w+) (-?\w+?)[uL]\b", header, re.M)
    return {name: int(value, 0) & 0xFFFFFFFF for name, value in definitions}


def main(objdump, library, header_path, public_header_path):
    header = Path(header_path).read_text()
    expected = set(decorated_natives(header)) | LOAD_HOOKS
    exported = java_exports(objdump, library)
    problems = [f"not exported: {name}" for name in sorted(expected - exported)]
    problems += [f"exported, but not in the class: {name}" for name in sorted(exported - expected)]

    in_java = constants(header, CLASS)
    in_c = constants(Path(public_header_path).read_text(), "")
    problems += [f"{name} differs from kesKiv.h" for name, value in in_java.items() if in_c.get(name) != value]
    if not in_java:
        problems.append("the class has no constants")

    print(f"{len(exported)} exports and {len(in_java)} constants compared")
    return "\n".join(problems) or None


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
