#!/usr/bin/env python3
"""Fails on any public entity of the reference that has no documentation.

Doxygen 1.9.4 warns about an undocumented function, variable, typedef or class, but not about an
undocumented enumerator, concept, default constructor, destructor or deleted member. This reads
doxygen's XML output and reports those too, in doxygen's warning format.

Usage: check_documented.py XML_DIR
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path


def documented(element):
    for tag in ("briefdescription", "detaileddescription"):
        part = element.find(tag)
        if part is not None and "".join(part.itertext()).strip():
            return True
    return False


def where(element):
    location = element.find("location")
    if location is None:
        return "?:0"
    return f"{location.get('file', '?')}:{location.get('line', '0')}"


def main(xml_dir):
    problems = []
    seen = set()
    for path in sorted(Path(xml_dir).glob("*.xml")):
        if path.name in ("index.xml", "Doxyfile.xml"):
            continue
        compound = ET.parse(path).getroot().find("compounddef")
        if compound is None or compound.get("kind") in ("page", "dir"):
            continue
        name = compound.findtext("compoundname", "?")
        kind = compound.get("kind")
        # A Markdown page is read as a file too; it is documented as a page.
        if kind == "file" and not name.endswith(".h"):
            continue
        if not documented(compound):
            problems.append(f"{where(compound)}: error: Compound {name} ({kind}) "
                            "is not documented.")
        for member in compound.iter("memberdef"):
            ident = member.get("id")
            if ident in seen or member.get("prot", "public") != "public":
                continue
            seen.add(ident)
            if member.get("kind") == "friend":
                continue
            member_name = member.findtext("name", "?")
            member_kind = member.get("kind")
            if not documented(member):
                problems.append(f"{where(member)}: error: Member {member_name} ({member_kind}) "
                                f"of {kind} {name} is not documented.")
            for value in member.iter("enumvalue"):
                value_name = value.findtext("name", "?")
                if not documented(value):
                    problems.append(f"{where(member)}: error: Enumerator {value_name} "
                                    f"of enum {member_name} is not documented.")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
