"""Writes the compiled manifest, the WEVT_TEMPLATE resource, in version 3.1 of its layout."""
import uuid

from . import binary_xml, messages
from .blob import Blob, utf16
from .model import IN_TYPES, LEVELS, OUT_TYPES

_NO_MESSAGE = 0xFFFFFFFF
_LIST_SLOTS = 11
_EVENT_DATA_TEMPLATE = 1


def _names(out, kind, names):
    for name in names:
        out.label("name", kind, name)
        with out.sized():
            out.raw(utf16(name + "\0"))
            out.align(4)


def _maps(out, provider):
    ids = messages.entry_ids(provider)
    names = sorted(provider.maps)
    with out.sized(b"MAPS"):
        out.put("I", len(names))
        for name in names:
            out.offset("map", name)
        for name in names:
            out.label("map", name)
            with out.sized(b"VMAP"):
                out.offset("name", "map", name)
                out.put("II", 0, len(provider.maps[name]))
                for entry in sorted(provider.maps[name], key=lambda entry: entry.value):
                    out.put("II", entry.value, ids[entry.string_id])
        _names(out, "map", names)


def _field(out, template, field):
    in_type, usual_out_type = IN_TYPES[field.in_type]
    out.put("IBBH", 0, in_type, OUT_TYPES[field.out_type] if field.out_type else usual_out_type, 0)
    if field.map:
        out.offset("map", field.map)
    else:
        out.put("I", 0)
    out.put("HH", 0, 0)
    out.offset("name", ("field", template), field.name)


def _templates(out, provider):
    with out.sized(b"TTBL"):
        out.put("I", len(provider.templates))
        for name, fields in provider.templates.items():
            out.label("template", name)
            with out.sized(b"TEMP"):
                out.put("II", len(fields), len(fields))
                out.offset("fields", name)
                out.put("I", _EVENT_DATA_TEMPLATE)
                out.raw(uuid.uuid5(provider.guid, name).bytes_le)
                out.raw(binary_xml.render((field.name, IN_TYPES[field.in_type][0]) for field in fields))
                out.align(4)
                out.label("fields", name)
                for field in fields:
                    _field(out, name, field)
                _names(out, ("field", name), (field.name for field in fields))


def _empty(tag):
    return lambda out, _provider: out.put("4sII", tag, 0, 0)


def _named_values(out, tag, layout, entries):
    """`entries` maps each name to its value and its message id."""
    with out.sized(tag):
        out.put("I", len(entries))
        for name, (value, message) in entries.items():
            out.label(tag, name)
            out.put(layout + "I", value, message)
            out.offset("name", tag, name)
        _names(out, tag, entries)


def _levels(out, _provider):
    _named_values(out, b"LEVL", "I", {name: (value, messages.level_id(name)) for name, (value, _) in LEVELS.items()})


def _keywords(out, provider):
    _named_values(out, b"KEYW", "Q", {name: (mask, _NO_MESSAGE) for name, mask in provider.keywords.items()})


def _events(out, provider):
    events = sorted(provider.events, key=lambda event: event.id)
    with out.sized(b"EVNT"):
        out.put("II", len(events), 0)
        for event in events:
            version = channel = opcode = task = 0
            level, keyword = LEVELS[event.level][0], provider.keywords[event.keyword]
            out.put("HBBBBHQI", event.id, version, channel, level, opcode, task, keyword, _NO_MESSAGE)
            out.offset("template", event.template)
            out.put("I", opcode)
            out.offset(b"LEVL", event.level)
            out.put("II", task, 1)
            out.offset("keywords", event.id)
            out.put("I", channel)
        for event in events:
            out.label("keywords", event.id)
            out.offset(b"KEYW", event.keyword)


# The kind, the alignment and the writer of each list, in the order of the file.
_LISTS = (
    (6, 4, _maps),
    (7, 4, _templates),
    (2, 4, _empty(b"OPCO")),
    (0, 4, _levels),
    (1, 4, _empty(b"TASK")),
    (3, 4, _keywords),
    (4, 8, _events),
)


def render(provider):
    out = Blob()
    with out.sized(b"CRIM"):
        out.put("HHI", 3, 1, 1)
        out.raw(provider.guid.bytes_le)
        out.offset("provider")
        out.label("provider")
        with out.sized(b"WEVT"):
            out.put("II", _NO_MESSAGE, len(_LISTS))
            for kind, _, _ in _LISTS:
                out.put("I", kind)
                out.offset("list", kind)
            out.raw(bytes(8 * (_LIST_SLOTS - len(_LISTS))))
            for kind, alignment, write in _LISTS:
                out.align(alignment)
                out.label("list", kind)
                write(out, provider)
    return out.finish()
