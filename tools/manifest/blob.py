"""A little-endian byte string under construction, whose sizes and offsets are filled in when they are known."""
import contextlib
import struct


class Blob:
    def __init__(self):
        self._bytes = bytearray()
        self._labels = {}
        self._references = []

    def put(self, layout, *values):
        self._bytes += struct.pack("<" + layout, *values)

    def raw(self, data):
        self._bytes += data

    def align(self, multiple):
        self._bytes += bytes(-len(self._bytes) % multiple)

    def label(self, *key):
        """Names the current place."""
        self._labels[key] = len(self._bytes)

    def offset(self, *key):
        """Writes the 32-bit offset of a place that is named earlier or later."""
        self._references.append((len(self._bytes), key))
        self.put("I", 0)

    @contextlib.contextmanager
    def sized(self, tag=b""):
        """Writes the tag and a 32-bit size that counts both and whatever the block adds."""
        start = len(self._bytes)
        self._bytes += tag + bytes(4)
        yield
        struct.pack_into("<I", self._bytes, start + len(tag), len(self._bytes) - start)

    def finish(self):
        for place, key in self._references:
            struct.pack_into("<I", self._bytes, place, self._labels[key])
        return bytes(self._bytes)


def utf16(text):
    return text.encode("utf-16-le")
