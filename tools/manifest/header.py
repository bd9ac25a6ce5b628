"""Writes the C++ header of typed events."""
from .model import LEVELS

_RECT_SIDES = ("_top", "_left", "_bottom", "_right")


def _parameters(fields):
    """The C++ type and name of each argument. The four sides of a rectangle make one argument."""
    while fields:
        names = [field.name.lower() for field in fields[:4]]
        if len(names) == 4 and all(map(str.endswith, names, _RECT_SIDES)):
            yield "field::Sides", fields[0].name[: -len("_top")]
            fields = fields[4:]
        else:
            yield f"field::{fields[0].in_type}", fields[0].name
            fields = fields[1:]


def _enumeration(name, entries):
    lines = [f"    {entry.string_id.partition('.')[2]} = {entry.value}," for entry in entries]
    return [f"enum class {name} : uint32_t {{", *lines, "};", ""]


def _event(provider, event):
    _function, state, *fields = provider.templates[event.template]
    parameters = list(_parameters(fields))
    types = ["Msg" if state.map else "State"] + [type_name for type_name, _ in parameters]
    descriptor = f"{event.id}, {LEVELS[event.level][0]}, {provider.keywords[event.keyword]:#x}"
    comment = "".join(f" {name}" for _, name in parameters)
    line = f"inline constexpr Event<{', '.join(types)}> {event.symbol}{{{{{descriptor}}}}};"
    return f"{line} //{comment}" if comment else line


def render(provider):
    first, second, third = provider.guid.fields[:3]
    rest = ", ".join(f"{byte:#04x}" for byte in provider.guid.bytes[8:])
    return "\n".join([
        "// Generated from kesKiv.man; do not edit.",
        "#pragma once",
        "",
        '#include "trace/event.h"',
        "",
        f"#define {provider.symbol} {{{first:#x}, {second:#x}, {third:#x}, {{{rest}}}}}",
        "",
        "namespace kiv::trace {",
        "",
        *_enumeration("Fn", provider.maps["KivFunctionName"]),
        *_enumeration("Msg", provider.maps["KivMessage"]),
        "namespace ev {",
        *(_event(provider, event) for event in provider.events),
        "} // namespace ev",
        "",
        "} // namespace kiv::trace",
        "",
    ])
