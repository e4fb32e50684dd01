#!/usr/bin/python3
"""Lists the includes of the Internet layer (library/inet) and fails on any of
something above it: the layer may include the system's and libcurl's headers, the public
constants (a leaf header of plain numbers) and its own files, nothing else (no dialogs, no
classes, no error frame).

Usage: layer_includes.py LIBRARY_DIR
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ALLOWED_PUBLIC = {"Skiffline/Constants.h"}
# Files that the build makes from the layer's own scripts, in the build folder.
GENERATED = {"UnicodeTables.inc"}


def main():
    library = pathlib.Path(sys.argv[1]).resolve()
    layer = library / "inet"
    offences = []
    count = 0
    for source in sorted(layer.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            count += 1
            kind, name = match.groups()
            where = f"{source.relative_to(library)}:{number}: {name}"
            if kind == "<":
                if name.startswith("Skiffline/") and name not in ALLOWED_PUBLIC:
                    offences.append(where)
                continue
            if name in GENERATED:
                continue
            # A quoted include names a file beside the including one, or one of the layer's own.
            candidates = [(source.parent / name).resolve(), (library / name).resolve()]
            found = next((c for c in candidates if c.exists()), None)
            if found is None or layer not in found.parents:
                offences.append(where)
    print(f"{count} includes in {layer.relative_to(library.parent)}")
    for offence in offences:
        print("above the layer:", offence)
    return 1 if offences or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
