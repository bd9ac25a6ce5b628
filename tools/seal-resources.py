#!/usr/bin/env python3
"""Makes the resource section of a linked PE image read-only, and renews the image's checksum.

GNU ld marks .rsrc writable whatever its input says; nothing ever writes to it, and a section that is writable
invites what should not happen. Usage: seal-resources.py image.dll
"""
import pathlib
import struct
import sys

IMAGE_SCN_MEM_WRITE = 0x80000000


def checksum(image, field):
    """The PE checksum: 16-bit words summed with end-around carry, without the field itself, plus the length."""
    padded = image + b"\0" * (len(image) % 2)
    words = struct.unpack(f"<{len(padded) // 2}H", padded)
    total = sum(words) - sum(struct.unpack_from("<HH", image, field))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def seal(image):
    (header,) = struct.unpack_from("<I", image, 0x3C)
    count, optional_size = struct.unpack_from("<H12xH", image, header + 6)
    table = header + 24 + optional_size
    for index in range(count):
        entry = table + 40 * index
        if image[entry : entry + 8].rstrip(b"\0") == b".rsrc":
            (flags,) = struct.unpack_from("<I", image, entry + 36)
            struct.pack_into("<I", image, entry + 36, flags & ~IMAGE_SCN_MEM_WRITE)
            break
    else:
        sys.exit("no .rsrc section")
    field = header + 24 + 64
    struct.pack_into("<I", image, field, checksum(bytes(image), field))


if __name__ == "__main__":
    path = pathlib.Path(sys.argv[1])
    image = bytearray(path.read_bytes())
    seal(image)
    path.write_bytes(image)
