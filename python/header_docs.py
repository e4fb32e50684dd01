#!/usr/bin/python3
"""Writes the help texts of the Python module from the public headers' comments: for each member
of the classes named, the whole of its "///" comment as Python shows it on Linux.

    header_docs.py OUTPUT HEADER...

OUTPUT is a C++ fragment, an initializer list of {class, member, text} for HeaderDocs.cpp. A
member's first paragraph is its help text; the paragraphs after it tell what this library does.
Sentences of the help text about Windows (its dialogs, WinInet, Win32, Internet Explorer) do not
hold here and are left out, and a paragraph that then comes first loses its "Here" ("Here it
opens" reads "It opens"). Members of a Doxygen group (\\name ... //@{ ... //@}) get the group's
text as a last paragraph. C++'s true, false and nullptr read True, False and None.
"""

import re
import sys

WINDOWS = re.compile(r"Windows|Win32|WinInet|Internet Explorer|GetOpenFileName|\.dll\b")
# Members that Python documents in its own words: nothing of the C++ text holds for them.
PYTHON_OWN = {("HTTP", "SetEventSink"), ("FTP", "SetEventSink"),
              ("TransferQueue", "SetEventHandler"), ("TransferQueue", "Wait")}


def paragraphs(lines):
    """The comment's paragraphs, each joined into one line, Doxygen's escapes removed."""
    found, current = [], []
    for line in lines + [""]:
        if line.strip():
            current.append(line.strip())
        elif current:
            found.append(" ".join(current))
            current = []
    cleaned = []
    for text in found:
        text = text.replace('\\"', '"').replace(".\\ ", ". ")
        text = text.replace("DialogBackend.h", "DialogBackend")
        text = re.sub(r"\bnullptr\b", "None", text)
        text = re.sub(r"\btrue\b", "True", text)
        text = re.sub(r"\bfalse\b", "False", text)
        cleaned.append(text)
    return cleaned


def for_linux(texts):
    """The paragraphs without the help text's sentences that only hold on Windows."""
    if not texts:
        return texts
    sentences = re.split(r"(?<=\.) (?=[A-Z])", texts[0])
    kept = [s for s in sentences if not WINDOWS.search(s)]
    if kept:
        return [" ".join(kept)] + texts[1:]
    rest = texts[1:]
    if rest:
        first = re.sub(r"^Here(?::| it)? ", "", rest[0])
        if first != rest[0]:
            first = ("It " if rest[0].startswith("Here it ") else "") + first
            first = first[0].upper() + first[1:]
        rest = [first] + rest[1:]
    return rest


def wrapped(texts):
    """Paragraphs as a docstring: lines of at most 88 characters, a blank line between."""
    out = []
    for text in texts:
        # A list item of the comment ("- ...") keeps its own lines, indented after the first.
        for piece in re.split(r" (?=- [A-Z0-9])", text):
            indent = "  " if piece.startswith("- ") else ""
            line = ""
            for word in piece.split(" "):
                if not line:
                    line = word
                elif len(line) + 1 + len(word) > 88:
                    out.append(line)
                    line = indent + word
                else:
                    line += " " + word
            out.append(line)
        out.append("")
    return "\n".join(out).strip()


def members(path):
    """(class, member, paragraphs) of each documented member of the exported classes."""
    found = {}
    cls, block, group = None, [], None
    with open(path, encoding="utf-8") as header:
        for raw in header:
            line = raw.strip()
            match = re.match(r"class SKIFFLINE_EXPORT (\w+)", line)
            if match:
                cls, block = match.group(1), []
                continue
            if line.startswith("///"):
                block.append(line[3:].lstrip(" ") if len(line) > 3 else "")
                continue
            if line == "//@{":
                if block and block[0].startswith("\\name"):
                    group = paragraphs(block[1:])
                block = []
                continue
            if line == "//@}":
                group, block = None, []
                continue
            if cls and block:
                match = re.match(r"(?:[\w:<>,*&\s]+?[\s*&])?(\w+)\s*\(", line)
                name = match.group(1) if match else None
                if name and name != cls and not line.startswith(("~", "operator")) \
                        and "operator" not in line.split("(")[0]:
                    texts = paragraphs(block) + (group or [])
                    found.setdefault((cls, name), [])
                    for text in texts:
                        if text not in found[(cls, name)]:
                            found[(cls, name)].append(text)
            if line == "};":
                cls = None
            block = []
    return [(c, m, t) for (c, m), t in found.items() if (c, m) not in PYTHON_OWN]


def main():
    output, headers = sys.argv[1], sys.argv[2:]
    entries = []
    for path in headers:
        for cls, member, texts in members(path):
            text = wrapped(for_linux(texts))
            if text:
                entries.append('{"%s", "%s", R"doc(%s)doc"},' % (cls, member, text))
    content = "// Made by python/header_docs.py from the public headers: do not edit.\n" + \
        "\n".join(entries) + "\n"
    try:
        with open(output, encoding="utf-8") as old:
            if old.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(output, "w", encoding="utf-8") as out:
        out.write(content)


if __name__ == "__main__":
    main()
