#!/usr/bin/env python3
"""Fails when a unit includes one that includes it back.

A unit is a .h/.cpp pair (or a lone header or source) named by its path
without the extension: core/base/Geo.h and core/base/Geo.cpp are the unit
core/base/Geo.
Unit A stands on unit B when a file of A includes B's header. A unit must
never reach itself again through the units it stands on, directly (A
includes B, B includes A) or through a longer loop: one of them could not
be understood, built or moved without the other.

    python3 scripts/include-cycles.py [ROOT]

ROOT is the top of the tree (by default the one this script lies in). Every
loop found is printed with the include lines that close it, and the exit
code is 1; with no loop it prints how many units it read and exits with 0.
"""

import os
import re
import sys

FOLDERS = ("platform", "core", "app", "monitoring", "server")
EXTENSIONS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_units(root):
    """Returns {unit: {included unit: (file, line number, header)}}."""
    files = []
    for folder in FOLDERS:
        for directory, subdirectories, names in os.walk(os.path.join(root, folder)):
            subdirectories.sort()
            for name in sorted(names):
                if name.endswith(EXTENSIONS):
                    path = os.path.relpath(os.path.join(directory, name), root)
                    files.append(path.replace(os.sep, "/"))
    known = set(files)
    units = {os.path.splitext(path)[0]: {} for path in files}
    for path in files:
        unit = os.path.splitext(path)[0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                # Headers are named from the top of the tree; a bare name is
                # looked for beside the including file.
                if header not in known:
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
                    header = beside.replace(os.sep, "/")
                    if header not in known:
                        continue
                target = os.path.splitext(header)[0]
                if target != unit and target not in units[unit]:
                    units[unit][target] = (path, number, match.group(1))
    return units


def strong_components(units):
    """Tarjan's strongly connected components, without recursion."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    components = []
    counter = 0
    for start in sorted(units):
        if start in index:
            continue
        work = [(start, iter(sorted(units[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in index:
                    index[target] = low[target] = counter
                    counter += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(units[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[unit] = min(low[unit], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    return sorted(components)


def main(argv):
    if len(argv) > 2:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    units = read_units(root)
    components = strong_components(units)
    for component in components:
        # Every include between units of one loop closes a loop: cutting
        # any of them may be the way out.
        print("Units that include each other: " + ", ".join(component))
        for unit in component:
            for target in sorted(units[unit]):
                if target in component:
                    path, number, header = units[unit][target]
                    print(f"  {path}:{number}: includes {header}")
    if components:
        print(f"include-cycles: {len(components)} loop(s) of units that include each other")
        return 1
    print(f"include-cycles: {len(units)} units, no unit includes one that includes it back")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
