#!/usr/bin/env python3
"""Fails on any include that points up the map of dependencies.

Two maps, both read from the documents a reader sees:
- the top-level libraries in LAYERS.md: a library includes only libraries
  listed before it and named in its "uses" column; the tests of a library
  (tests/<library>/) include no library listed after it, so a library can be
  built and tested with only what lies below it. tests/support serves every
  test and is not bound by this.
- the concerns of the runtime library in vek/README.md: a file of vek/
  includes no concern listed after its own.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
include = re.compile(r'#include "([a-z]+)/([a-z]+/)?')
faults = []


def sources(folder):
    return [p for p in sorted(folder.rglob("*")) if p.suffix in (".h", ".cpp")]


def includes(path):
    for n, line in enumerate(path.read_text().splitlines(), 1):
        m = include.match(line)
        if m:
            yield n, m.group(1), (m.group(2) or "").rstrip("/")


def read_layers():
    table = (root / "LAYERS.md").read_text()
    rows = re.findall(r"^\| \d+ \| `([a-z]+)` \|.*\| ([^|]*) \|$", table, re.M)
    order = [name for name, _ in rows]
    uses = {}
    for name, column in rows:
        named = set(re.findall(r"[a-z]+", column))
        # "everything above" and "system libraries" name no library.
        uses[name] = named & set(order) if named & set(order) else set(order[: order.index(name)])
    return order, uses


def check_layers():
    order, uses = read_layers()
    if not order:
        faults.append("LAYERS.md: no table of libraries found")
        return 0
    rank = {name: i for i, name in enumerate(order)}
    for library in order:
        for path in sources(root / library):
            for n, used, _ in includes(path):
                if used == library or used not in rank:
                    continue
                if rank[used] > rank[library]:
                    faults.append(f"{path}:{n}: {library} must not include {used}, which LAYERS.md lists after it")
                elif used not in uses[library]:
                    faults.append(f"{path}:{n}: {library} includes {used}, which its row in LAYERS.md does not name")
        for path in sources(root / "tests" / library):
            for n, used, _ in includes(path):
                if used in rank and rank[used] > rank[library]:
                    faults.append(f"{path}:{n}: a test of {library} must not include {used}, which LAYERS.md lists after it")
    return len(order)


def check_concerns():
    readme = (root / "vek" / "README.md").read_text()
    order = re.findall(r"^\| `([a-z]+)/` \|", readme, re.M)
    rank = {name: i for i, name in enumerate(order)}
    for path in sources(root / "vek"):
        concern = path.relative_to(root / "vek").parts[0]
        if concern not in rank:
            faults.append(f"{path}: folder '{concern}' is not in vek/README.md")
            continue
        for n, library, used in includes(path):
            if library == "vek" and used and rank.get(used, len(order)) > rank[concern]:
                faults.append(f"{path}:{n}: {concern} must not include {used}")
    return len(order)


libraries = check_layers()
concerns = check_concerns()
print("\n".join(faults) or f"{libraries} libraries and {concerns} concerns, every include points down")
sys.exit(1 if faults else 0)
