"""Numbers the manifest's texts and writes the message table."""
import itertools

from .blob import Blob, utf16
from .model import LEVELS

# The ranges in which Windows' message compiler numbers the texts of levels and of map entries.
_LEVEL_BASE = 0x50000000
_FIRST_MAP_ENTRY = 0xD0000001
_UNICODE_ENTRY = 1


def level_id(level):
    return _LEVEL_BASE + LEVELS[level][0]


def entry_ids(provider):
    """The message id of each string id that a map uses."""
    used = dict.fromkeys(entry.string_id for entries in provider.maps.values() for entry in entries)
    return dict(zip(used, itertools.count(_FIRST_MAP_ENTRY)))


def _runs(ids):
    """Cuts sorted numbers into lists of consecutive ones."""
    for _, run in itertools.groupby(enumerate(ids), lambda pair: pair[1] - pair[0]):
        yield [number for _, number in run]


def render(provider):
    ids = entry_ids(provider)
    texts = {level_id(level): text for level, (_, text) in LEVELS.items()}
    texts.update((ids[entry.string_id], entry.text) for entries in provider.maps.values() for entry in entries)
    runs = list(_runs(sorted(texts)))

    out = Blob()
    out.put("I", len(runs))
    for run in runs:
        out.put("II", run[0], run[-1])
        out.offset(run[0])
    for number, text in sorted(texts.items()):
        units = utf16(text + "\r\n\0")
        units += bytes(-len(units) % 4)
        out.label(number)
        out.put("HH", 4 + len(units), _UNICODE_ENTRY)
        out.raw(units)
    return out.finish()
