"""Writes the binary XML of a template: <EventData><Data Name="field">%1</Data>...</EventData>."""
import struct

from .blob import utf16

_FRAGMENT_HEADER = b"\x0f\x01\x01\x00"
_END_OF_FRAGMENT = b"\x00"
_ELEMENT = b"\x01"
_ELEMENT_WITH_ATTRIBUTE = b"\x41"
_NO_DEPENDENCY = b"\xff\xff"
_CLOSE_START_TAG = b"\x02"
_END_ELEMENT = b"\x04"
_STRING_VALUE = b"\x05\x01"
_ATTRIBUTE = b"\x06"
_SUBSTITUTION = b"\x0d"


def _prefixed(data):
    return struct.pack("<I", len(data)) + data


def _counted(text):
    units = utf16(text)
    return struct.pack("<H", len(units) // 2) + units


def _name(name):
    digest = 0
    for character in name:
        digest = (digest * 65599 + ord(character)) & 0xFFFF
    return struct.pack("<H", digest) + _counted(name) + bytes(2)


def _element(name, content, attribute=b""):
    token = _ELEMENT_WITH_ATTRIBUTE if attribute else _ELEMENT
    return token + _NO_DEPENDENCY + _prefixed(_name(name) + attribute + _CLOSE_START_TAG + content + _END_ELEMENT)


def _data(index, name, in_type):
    attribute = _prefixed(_ATTRIBUTE + _name("Name") + _STRING_VALUE + _counted(name))
    return _element("Data", _SUBSTITUTION + struct.pack("<HB", index, in_type), attribute)


def render(fields):
    """`fields` are pairs of a name and the number of an input type."""
    content = b"".join(_data(index, *field) for index, field in enumerate(fields))
    return _FRAGMENT_HEADER + _element("EventData", content) + _END_OF_FRAGMENT
