#!/usr/bin/env python3
"""Compiles the instrumentation manifest: compile_manifest.py kesKiv.man OUTPUT_FOLDER

Writes events.h, the typed events, and events.rc, the resources by which Windows decodes them.
"""
import pathlib
import sys

sys.dont_write_bytecode = True
from manifest import header, model, resources


def main(manifest, folder):
    provider = model.read(manifest)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "events.h").write_text(header.render(provider))
    (folder / "events.rc").write_text(resources.render(provider))


if __name__ == "__main__":
    main(*map(pathlib.Path, sys.argv[1:]))
