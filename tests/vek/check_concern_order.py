#!/usr/bin/env python3
"""Fails when a file of the runtime library includes a concern listed after
its own in vek/README.md (dependencies between concerns point one way)."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
readme = (root / "vek" / "README.md").read_text()
order = re.findall(r"^\| `([a-z]+)/` \|", readme, re.M)
rank = {name: i for i, name in enumerate(order)}
include = re.compile(r'#include "vek/([a-z]+)/')
faults = []
for path in sorted((root / "vek").rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    concern = path.relative_to(root / "vek").parts[0]
    if concern not in rank:
        faults.append(f"{path}: folder '{concern}' is not in vek/README.md")
        continue
    for n, line in enumerate(path.read_text().splitlines(), 1):
        m = include.match(line)
        if m and rank.get(m.group(1), len(order)) > rank[concern]:
            faults.append(f"{path}:{n}: {concern} must not include {m.group(1)}")
print("\n".join(faults) or f"{len(order)} concerns, every include points down")
sys.exit(1 if faults else 0)
