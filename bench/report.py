#!/usr/bin/env python3
"""Runs the benchmark's programs, prints their rows as a table and writes them to a file.

usage: report.py RESULTS.tsv PROGRAM... [-- ROW...]

A program is 32-bit Linux code, or Windows code when its name ends in .exe. It prints what bench.h describes.
"""
import collections
import pathlib
import subprocess
import sys

WINE_RUN = pathlib.Path(__file__).resolve().parent.parent / "tools" / "wine-run"

Timing = collections.namedtuple("Timing", "role name microseconds target")


def run(program, arguments):
    """The program's output, and the way in which it ran."""
    def output(*launcher):
        result = subprocess.run([*launcher, program, *arguments], stdout=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.exit(f"{program} failed with status {result.returncode}")
        return result.stdout

    if program.endswith(".exe"):
        return output(WINE_RUN), "32-bit Windows code under Wine"
    try:
        return output(), "32-bit Linux code, run natively"
    except OSError:
        return output("qemu-i386"), "32-bit Linux code, emulated by qemu-i386 because this kernel cannot start it"


def parse(text):
    rows = collections.defaultdict(list)
    for line in text.splitlines():
        row, role, name, microseconds, target = line.split("\t")
        rows[row].append(Timing(role, name, float(microseconds), float(target)))
    return rows


def print_line(name, ours, peer, ratio, target, remark):
    print(f"{name:<16}{ours:>12}{peer:>12}{ratio:>8}{target:>8}  {remark}".rstrip())


def report(name, timings):
    """Prints a row with its other timings beneath it, and returns its columns."""
    ours = next(timing for timing in timings if timing.role == "ours")
    peers = [timing for timing in timings if timing.role == "peer"]
    if not peers:
        sys.exit(f"The row {name} has no peer")
    peer = min(peers, key=lambda timing: timing.microseconds)

    def against(other):
        return f"{other.microseconds:.2f}", f"{other.microseconds / ours.microseconds:.2f}"

    columns = (name, f"{ours.microseconds:.2f}", *against(peer), str(ours.target or ""))
    missed = peer.microseconds < ours.target * ours.microseconds
    print_line(*columns, peer.name + ("  BELOW TARGET" if missed else ""))
    for other in timings:
        if other.role == "remark":
            print_line("", "", "", "", "", other.name)
        elif other.role == "also":
            print_line("", f"{other.microseconds:.2f}", "", "", "", other.name)
        elif other not in (ours, peer):
            print_line("", "", *against(other), "", other.name)
    return columns


def main(results, *arguments):
    split = arguments.index("--") if "--" in arguments else len(arguments)
    header = ("name", "ours", "peer", "ratio", "target")
    table = [header]
    print("Median microseconds for one operation; a ratio above 1 means that kesKiv is faster.")
    for program in arguments[:split]:
        text, how = run(program, arguments[split + 1:])
        print(f"\n{how}:")
        print_line(*header, "")
        table += [report(name, timings) for name, timings in parse(text).items()]
    pathlib.Path(results).write_text("".join("\t".join(columns) + "\n" for columns in table))
    print(f"\nWritten to {results}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
