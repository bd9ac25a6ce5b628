"""Writes the resource script that holds the message table and the compiled manifest."""
import struct

from . import messages, template

_RT_MESSAGETABLE = 11
_WORDS_PER_LINE = 8


def _resource(kind, data):
    words = [f"{word:#010x}L" for (word,) in struct.iter_unpack("<I", data)]
    lines = [", ".join(words[i : i + _WORDS_PER_LINE]) for i in range(0, len(words), _WORDS_PER_LINE)]
    return f"1 {kind}\nBEGIN\n    " + ",\n    ".join(lines) + "\nEND\n"


def render(provider):
    return "\n".join([
        "// Generated from kesKiv.man; do not edit.",
        "LANGUAGE 0x9, 0x1 // English, United States",
        "",
        _resource(_RT_MESSAGETABLE, messages.render(provider)),
        _resource("WEVT_TEMPLATE", template.render(provider)),
    ])
