#!/usr/bin/python3
"""The guide checker against small trees of its own: what it must accept and what it must
refuse."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_guide  # noqa: E402

HELLO = "int main()\n{\n    return 0;\n}\n"
REGIONS = ("int main()\n{\n    // [call]\n    run();\n    // [inner]\n    more();\n"
           "    // [inner end]\n    // [call end]\n}\n")
PY = "print('hi')\n"


def block(marker, text, language="cpp"):
    return "Intro.\n\n<!-- sample: %s -->\n```%s\n%s```\n\nAfter.\n" % (marker, language, text)


class CheckGuide(unittest.TestCase):
    def tree(self, guide, files):
        root = tempfile.mkdtemp(prefix="check-guide-")
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "docs", "guide"))
        with open(os.path.join(root, "docs", "guide", "index.md"), "w") as out:
            out.write(guide)
        for name, text in files.items():
            path = os.path.join(root, "examples", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        return root

    def test_accepts_blocks_that_match(self):
        cases = {
            "whole file": (block("examples/hello.cpp", HELLO), {"hello.cpp": HELLO}),
            "file without a last newline": (block("examples/hello.cpp", HELLO), {"hello.cpp": HELLO[:-1]}),
            "region, dedented, inner markers dropped": (
                block("examples/regions.cpp#call", "run();\nmore();\n"), {"regions.cpp": REGIONS}),
            "python sample in a subfolder": (
                block("examples/python/hi.py", PY, "python"), {"python/hi.py": PY}),
            "block in a list item": (
                "1. Run it:\n\n   <!-- sample: examples/hello.cpp -->\n   ```cpp\n"
                + "".join("   " + line if line.strip() else line for line in HELLO.splitlines(True))
                + "   ```\n", {"hello.cpp": HELLO}),
            "CMake files are no samples": (block("examples/hello.cpp", HELLO),
                                           {"hello.cpp": HELLO, "CMakeLists.txt": "project(x)\n"}),
            "a CMake project shown as a sample, and output": (
                block("examples/consumer/CMakeLists.txt", "project(x)\n", "cmake")
                + "```console\n$ ./x\nok\n```\n", {"consumer/CMakeLists.txt": "project(x)\n"}),
        }
        for name, (guide, files) in cases.items():
            with self.subTest(name):
                self.assertEqual(check_guide.check(self.tree(guide, files)), [])

    def test_refuses_what_disagrees(self):
        cases = {
            "a changed line": (block("examples/hello.cpp", HELLO.replace("0", "1")),
                               {"hello.cpp": HELLO}, "differs"),
            "a missing file": (block("examples/gone.cpp", HELLO), {}, "no sample examples/gone.cpp"),
            "a missing region": (block("examples/regions.cpp#absent", "run();\n"),
                                 {"regions.cpp": REGIONS}, "no region [absent]"),
            "a sample shown nowhere": (block("examples/hello.cpp", HELLO),
                                       {"hello.cpp": HELLO, "python/twin.py": PY},
                                       "examples/python/twin.py: shown nowhere"),
            "a python sample in a cpp block": (block("examples/python/hi.py", PY), {"python/hi.py": PY},
                                               "a ```cpp block shows"),
            "a marker without a block": ("<!-- sample: examples/hello.cpp -->\nText.\n",
                                         {"hello.cpp": HELLO}, "not followed by a code block"),
            "code that is no sample": (block("examples/hello.cpp", HELLO) + "```sh\nmake\n```\n",
                                       {"hello.cpp": HELLO}, "a ```sh block that shows no sample"),
            "an unclosed block": ("<!-- sample: examples/hello.cpp -->\n```cpp\n" + HELLO,
                                  {"hello.cpp": HELLO}, "not closed"),
        }
        for name, (guide, files, expected) in cases.items():
            with self.subTest(name):
                problems = check_guide.check(self.tree(guide, files))
                self.assertTrue(any(expected in problem for problem in problems), problems)

    def test_reports_the_guide_line_of_the_marker(self):
        root = self.tree(block("examples/hello.cpp", "changed\n"), {"hello.cpp": HELLO})
        self.assertTrue(check_guide.check(root)[0].startswith("docs/guide/index.md:3: "))


if __name__ == "__main__":
    unittest.main()
