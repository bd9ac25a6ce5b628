"""Checks the file kesKiv.dll: its kind, protections, version, sections, checksum, exports and imports."""
import pathlib
import re
import struct
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

I386, DYNAMIC_BASE, NX_COMPATIBLE = 0x14C, 0x40, 0x100
SHARED_READ_WRITE = 0x10000000 | 0x40000000 | 0x80000000
WRITABLE = 0x80000000
WINDOWS_GUI = 2
FIXED_FILE_INFO = struct.pack("<II", 0xFEEF04BD, 0x10000)


def sections(image, header):
    count, optional_size = struct.unpack_from("<H12xH", image, header + 6)
    for index in range(count):
        name, size, flags = struct.unpack_from("<8sI24xI", image, header + 24 + optional_size + 40 * index)
        yield name.rstrip(b"\0").decode(), (size, flags)


def checksum(image, field):
    """Computed afresh here, so that a wrong one in the file shows."""
    padded = image + b"\0" * (len(image) % 2)
    total = sum(struct.unpack(f"<{len(padded) // 2}H", padded)) - sum(struct.unpack_from("<HH", image, field))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def imports(dump):
    for library, table in re.findall(r"DLL Name: (\S+)\n.*\n((?:\t.+\n)+)", dump):
        yield from (f"{library.lower()} {line.split()[2]}" for line in table.splitlines())


def reviewed_imports():
    for line in (HERE / "vista_imports.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            library, *names = line.split()
            yield from (f"{library} {name}" for name in names)


def checks(path):
    image = path.read_bytes()
    (header,) = struct.unpack_from("<I", image, 0x3C)
    yield "the machine", struct.unpack_from("<H", image, header + 4)[0], I386
    yield "the oldest Windows", struct.unpack_from("<HH", image, header + 24 + 48), (6, 0)
    yield "the image version", struct.unpack_from("<HH", image, header + 24 + 44), (2, 0)
    yield "the subsystem", struct.unpack_from("<H", image, header + 24 + 68)[0], WINDOWS_GUI
    yield "the checksum", struct.unpack_from("<I", image, header + 24 + 64)[0], checksum(image, header + 24 + 64)
    protections = DYNAMIC_BASE | NX_COMPATIBLE
    yield "ASLR and DEP", struct.unpack_from("<H", image, header + 24 + 70)[0] & protections, protections

    table = dict(sections(image, header))
    yield "relocations, without which there is no ASLR", ".reloc" in table, True
    shared = {name: size for name, (size, flags) in table.items() if flags & SHARED_READ_WRITE == SHARED_READ_WRITE}
    yield "the shared sections", shared, {".shared": 4}
    yield "writable resources", bool(table[".rsrc"][1] & WRITABLE), False
    yield "the version", struct.unpack_from("<HHHH", image, image.index(FIXED_FILE_INFO) + 8), (0, 2, 0, 0)

    dump = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], capture_output=True, text=True, check=True).stdout
    exported = set(re.findall(r"\[ *\d+\] (\S+)\n", dump.partition("[Ordinal/Name Pointer] Table")[2].split("\n\n")[0] + "\n"))
    declared = set(re.findall(r"KIVCALL (KIV\w+)\(", (ROOT / "include/kesKiv.h").read_text()))
    yield "the number of functions in the header", len(declared), 25
    # The Java binding's tests hold its exports against the class.
    yield "the C exports", {name for name in exported if not re.match(r"_(Java|JNI)_\w+@\d+$", name)}, declared

    imported = set(imports(dump))
    yield "that imports were found", "kernel32.dll EnterCriticalSection" in imported, True
    yield "imports not yet known to be in Vista", imported - set(reviewed_imports()), set()


def main(path):
    wrong = [f"{what}: {found}, not {wanted}" for what, found, wanted in checks(pathlib.Path(path)) if found != wanted]
    return "\n".join(wrong) or None


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
