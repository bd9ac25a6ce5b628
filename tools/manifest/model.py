"""Reads an instrumentation manifest into plain records."""
import re
import uuid
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass

_NAMESPACE = {"": "http://schemas.microsoft.com/win/2004/08/events"}
LEVELS = {"win:Informational": (4, "Information"), "win:Verbose": (5, "Verbose")}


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


def read(path):
    root = ElementTree.parse(path).getroot()

    def every(parent, tag):
        return parent.findall(f".//{tag}", _NAMESPACE)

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
    return Provider(
        symbol=provider.get("symbol"),
        guid=uuid.UUID(provider.get("guid")),
        keywords={node.get("name"): int(node.get("mask"), 0) for node in every(provider, "keyword")},
        events=[event(node) for node in every(provider, "event")],
        templates={node.get("tid"): list(map(field, every(node, "data"))) for node in every(provider, "template")},
        maps={node.get("name"): list(map(map_entry, every(node, "map"))) for node in every(provider, "valueMap")},
    )
