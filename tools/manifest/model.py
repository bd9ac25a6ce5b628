"""Reads an instrumentation manifest into plain records."""
import collections
import re
import uuid
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

_NAMESPACE = {"": "http://schemas.microsoft.com/win/2004/08/events"}
LEVELS = {"win:Informational": (4, "Information"), "win:Verbose": (5, "Verbose")}
# The number of each input type, and of the output type that goes with it unless a field names another.
IN_TYPES = {
    "UnicodeString": (1, 1),
    "AnsiString": (2, 1),
    "UInt8": (4, 4),
    "UInt16": (6, 6),
    "Int32": (7, 7),
    "UInt32": (8, 8),
    "Int64": (9, 9),
    "UInt64": (10, 10),
    "Float": (11, 11),
    "Boolean": (13, 13),
    "Pointer": (16, 19),
    "HexInt32": (20, 18),
    "HexInt64": (21, 19),
}
OUT_TYPES = {"HexInt32": 18, "HexInt64": 19}
# The message compiler takes a value map on these input types only.
_MAPPABLE_TYPES = ("UInt8", "UInt16", "UInt32", "HexInt32")


@dataclass(frozen=True)
class Field:
    name: str
    in_type: str  # without the "win:" prefix
    out_type: str  # the same; empty when the input type decides
    map: str


@dataclass(frozen=True)
class Event:
    id: int
    symbol: str
    level: str  # a key of LEVELS
    keyword: str
    template: str


@dataclass(frozen=True)
class MapEntry:
    value: int
    string_id: str
    text: str


@dataclass(frozen=True)
class Provider:
    symbol: str
    guid: uuid.UUID
    keywords: dict[str, int]
    events: list[Event]
    templates: dict[str, list[Field]]
    maps: dict[str, list[MapEntry]]


def _require_unique(what, values):
    repeated = [value for value, count in collections.Counter(values).items() if count > 1]
    if repeated:
        raise ValueError(f"repeated {what}: {repeated}")


def _check(provider):
    """Refuses what Windows' message compiler would refuse, though our own could compile it."""
    _require_unique("event ids", (event.id for event in provider.events))
    _require_unique("event symbols", (event.symbol for event in provider.events))
    for name, entries in provider.maps.items():
        _require_unique(f"values of {name}", (entry.value for entry in entries))
    for name, fields in provider.templates.items():
        _require_unique(f"fields of {name}", (field.name for field in fields))
        for field in fields:
            if field.map and field.in_type not in _MAPPABLE_TYPES:
                raise ValueError(f"{name}.{field.name}: a field of type {field.in_type} cannot have a map")
    return provider


def read(path):
    root = ElementTree.parse(path).getroot()

    def every(parent, tag):
        return parent.findall(f".//{tag}", _NAMESPACE)

    for tag, key in (("string", "id"), ("template", "tid"), ("valueMap", "name"), ("keyword", "name")):
        _require_unique(f"{tag} {key}s", (node.get(key) for node in every(root, tag)))
    strings = {string.get("id"): string.get("value") for string in every(root, "string")}

    def field(data):
        types = (data.get(name, "").removeprefix("win:") for name in ("inType", "outType"))
        return Field(data.get("name"), *types, data.get("map", ""))

    def map_entry(entry):
        string_id = re.fullmatch(r"\$\(string\.(.+)\)", entry.get("message"))[1]
        return MapEntry(int(entry.get("value"), 0), string_id, strings[string_id])

    def event(node):
        return Event(int(node.get("value")), *map(node.get, ("symbol", "level", "keywords", "template")))

    (provider,) = every(root, "provider")
    return _check(Provider(
        symbol=provider.get("symbol"),
        guid=uuid.UUID(provider.get("guid")),
        keywords={node.get("name"): int(node.get("mask"), 0) for node in every(provider, "keyword")},
        events=[event(node) for node in every(provider, "event")],
        templates={node.get("tid"): list(map(field, every(node, "data"))) for node in every(provider, "template")},
        maps={node.get("name"): list(map(map_entry, every(node, "map"))) for node in every(provider, "valueMap")},
    ))
