#!/usr/bin/python3
"""Checks that the guide shows the samples as they are.

Usage: check_guide.py [ROOT]   (the repository's root; by default the one this file is in)

In the guide (every .md file below ROOT/docs/guide), a code block that shows a sample follows
a marker line

    <!-- sample: examples/NAME.cpp -->          the whole file
    <!-- sample: examples/NAME.cpp#REGION -->   the lines between "// [REGION]" and
                                                "// [REGION end]" ("# [...]" in Python)

and must hold exactly that text (a region loses the indentation its lines share, and the
marker lines of other regions inside it). Fails when a block differs from its sample, when a
marker names a file or region that is not there or is not followed by a code block, when a
sample under ROOT/examples (any .cpp or .py file, in any folder) is shown nowhere, and when a
code block shows code that is no sample: every block but a program's output (```console,
```text) follows a marker.
"""

import difflib
import os
import re
import sys

MARKER = re.compile(r"^\s*<!--\s*sample:\s*(?P<path>[^\s#]+)(?:#(?P<region>[\w.-]+))?\s*-->\s*$")
FENCE = re.compile(r"^(?P<indent>\s*)(?P<fence>`{3,}|~{3,})\s*(?P<info>[^`\s]*)")
REGION = re.compile(r"^\s*(?://|#)\s*\[(?P<name>[\w.-]+)(?P<end> end)?\]\s*$")
SAMPLE_SUFFIXES = (".cpp", ".py")
LANGUAGES = {"cpp": ".cpp", "c++": ".cpp", "python": ".py", "py": ".py"}
OUTPUTS = ("console", "text")


class Problem(Exception):
    pass


def read_lines(path):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    if text and not text.endswith("\n"):
        text += "\n"
    return text.splitlines(keepends=True)


def region_lines(lines, name):
    """The lines of a region, without the markers of any region and the indent they share."""
    begin = end = None
    for number, line in enumerate(lines):
        match = REGION.match(line)
        if match and match.group("name") == name:
            if match.group("end"):
                end = number
                break
            if begin is None:
                begin = number
    if begin is None or end is None or end < begin:
        raise Problem("no region [%s] ... [%s end]" % (name, name))
    body = [line for line in lines[begin + 1:end] if not REGION.match(line)]
    indents = [len(line) - len(line.lstrip()) for line in body if line.strip()]
    shared = min(indents) if indents else 0
    return [line[shared:] if line.strip() else line.lstrip(" \t") for line in body]


def code_block(lines, start):
    """The info string and lines of the fenced block that begins at or after start (blank
    lines may come first), and the index after its closing fence."""
    index = start
    while index < len(lines) and not lines[index].strip():
        index += 1
    opening = FENCE.match(lines[index]) if index < len(lines) else None
    if not opening:
        raise Problem("the marker is not followed by a code block")
    fence, indent = opening.group("fence"), len(opening.group("indent"))
    body = []
    for number in range(index + 1, len(lines)):
        line = lines[number]
        if line.strip().startswith(fence) and set(line.strip()) == {fence[0]}:
            return opening.group("info").lower(), body, number + 1
        body.append(line[indent:] if line[:indent].strip() == "" else line)
    raise Problem("the code block is not closed")


def check_guide_file(root, path, shown):
    """Problems of one guide file, as (line number, text); marks the samples it shows."""
    problems = []
    lines = read_lines(path)
    index = 0
    while index < len(lines):
        match = MARKER.match(lines[index])
        if not match:
            opening = FENCE.match(lines[index])
            if opening:
                # A block without a marker: a program's output, or code that is no sample.
                try:
                    info, _, after = code_block(lines, index)
                except Problem as problem:
                    problems.append((index + 1, str(problem)))
                    break
                if info not in OUTPUTS:
                    problems.append((index + 1, "a ```%s block that shows no sample (a marker "
                                     "names its file; ```console for output)" % (info or "")))
                index = after
                continue
            index += 1
            continue
        marker_line = index + 1
        sample, region = match.group("path"), match.group("region")
        label = sample + ("#" + region if region else "")
        try:
            info, block, index = code_block(lines, index + 1)
            sample_path = os.path.normpath(os.path.join(root, sample))
            if not os.path.isfile(sample_path):
                raise Problem("no sample %s" % sample)
            suffix = LANGUAGES.get(info)
            if suffix and not sample.endswith(suffix):
                raise Problem("a ```%s block shows %s" % (info, sample))
            expected = read_lines(sample_path)
            if region:
                expected = region_lines(expected, region)
            shown.add(os.path.relpath(sample_path, root))
            if block != expected:
                diff = difflib.unified_diff(expected, block, label, "the guide's block", n=1)
                raise Problem("the block differs from %s:\n%s" % (label, "".join(diff).rstrip()))
        except Problem as problem:
            problems.append((marker_line, "%s: %s" % (label, problem)))
            index = max(index, marker_line)
    return problems


def samples(root):
    found = set()
    for folder, subfolders, files in os.walk(os.path.join(root, "examples")):
        subfolders[:] = sorted(d for d in subfolders if d != "__pycache__")
        for name in files:
            if name.endswith(SAMPLE_SUFFIXES):
                found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def check(root):
    """Every problem found, as text lines."""
    guide = os.path.join(root, "docs", "guide")
    pages = sorted(os.path.join(folder, name) for folder, _, files in os.walk(guide)
                   for name in files if name.endswith(".md"))
    if not pages:
        return ["%s: no guide (.md files)" % os.path.relpath(guide, root)]
    shown, problems = set(), []
    for page in pages:
        for line, text in check_guide_file(root, page, shown):
            problems.append("%s:%d: %s" % (os.path.relpath(page, root), line, text))
    for sample in sorted(samples(root) - shown):
        problems.append("%s: shown nowhere in the guide" % sample)
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("%d problem(s): the guide and examples/ disagree" % len(problems))
        return 1
    print("every sample is shown, as it is")
    return 0


if __name__ == "__main__":
    sys.exit(main())
