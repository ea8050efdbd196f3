#!/usr/bin/env python3
"""The unity batches that tools/unity_batches.py fills: sources whose file-level names meet never
share a batch, and a source that leaves something behind for the sources after it compiles on
its own. Each case is a folder of small sources placed into two slots of two sources each."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "unity_batches.py")

# (case, {source: text}, the batches expected: tuples of sources, and the sources on their own)
CASES = [
    ("helpers of one name in the anonymous namespace meet",
     {"a.cpp": "namespace { int helper(int v) { return v; } }\n",
      "b.cpp": "namespace {\nlong helper(long v) { return v; }\n}\n"},
     [("a.cpp",), ("b.cpp",)], []),
    ("helpers in namespaces of the files' own do not",
     {"a.cpp": "namespace {\nnamespace a_file {\nint helper() { return 1; }\n}\n}\n",
      "b.cpp": "namespace {\nnamespace b_file {\nint helper() { return 2; }\n}\n}\n"},
     [("a.cpp", "b.cpp"), ()], []),
    ("two files' own namespaces of one name meet",
     {"a.cpp": "namespace {\nnamespace helpers {\nint a() { return 1; }\n}\n}\n",
      "b.cpp": "namespace {\nnamespace helpers {\nint b() { return 2; }\n}\n}\n"},
     [("a.cpp",), ("b.cpp",)], []),
    ("every declarator of a declaration counts",
     {"a.cpp": "namespace {\nconstexpr int kFirst = 1, kSecond = f<1, 2>(3), kThird = 3;\n}\n",
      "b.cpp": "namespace { constexpr int kThird = 4; }\n"},
     [("a.cpp",), ("b.cpp",)], []),
    ("a type, its enumerators and a variable after its body count",
     {"a.cpp": "namespace {\nenum State { kIdle, kRunning };\nstruct Pair { int x; } g_pair;\n}\n",
      "b.cpp": "namespace { int g_pair = 0; }\n",
      "c.cpp": "namespace { constexpr int kRunning = 2; }\n"},
     [("a.cpp",), ("b.cpp", "c.cpp")], []),
    ("a name of an enclosing scope meets, one of a sibling namespace does not",
     {"a.cpp": "namespace game {\nvoid step() {}\n}\n",
      "b.cpp": "namespace {\nvoid step(int) {}\n}\n",
      "c.cpp": "namespace sound {\nvoid step() {}\n}\n"},
     [("a.cpp", "c.cpp"), ("b.cpp",)], []),
    ("the same alias or using-declaration twice is no meeting, two targets of one alias are",
     {"a.cpp": "namespace obj = game::objects;\nusing game::GameObject;\n",
      "b.cpp": "namespace obj = game::objects;\nusing game::GameObject;\n",
      "c.cpp": "namespace obj = game::other;\n"},
     [("a.cpp", "b.cpp"), ("c.cpp",)], []),
    ("names a macro of the file's own declares count",
     {"a.cpp": "#define FAKE(name) void name() {}\nnamespace {\nFAKE(fake_play)\n}\n#undef FAKE\n",
      "b.cpp": "namespace { void fake_play() {} }\n"},
     [("a.cpp",), ("b.cpp",)], []),
    ("a test macro's use declares nothing",
     {"a.cpp": "namespace {\nTEST(Suite, First) { int v = 1; }\n}\n",
      "b.cpp": "namespace {\nTEST(Suite, Second) { int v = 2; }\n}\n"},
     [("a.cpp", "b.cpp"), ()], []),
    ("only sources with the same file-level using-directives share a batch",
     {"a.cpp": "#include <x>\nusing namespace game;\nnamespace { int a = 1; }\n",
      "b.cpp": "#include <x>\nusing namespace game;\nnamespace { int b = 1; }\n",
      "c.cpp": "namespace { int c = 1; }\n",
      "d.cpp": "using namespace std::chrono_literals;\nnamespace { int d = 1; }\n"},
     [("a.cpp", "b.cpp"), ("c.cpp", "d.cpp")], []),
    ("a source's using-directives come after the sources without any, two sets of them apart",
     {"a.cpp": "using namespace game;\nnamespace { int a = 1; }\n",
      "b.cpp": "namespace { int b = 1; }\n",
      "c.cpp": "using namespace sound;\nnamespace { int c = 1; }\n"},
     [("b.cpp", "a.cpp"), ("c.cpp",)], []),
    ("what a source leaves behind keeps it on its own",
     {"a.cpp": "#define LEFT_BEHIND 1\nnamespace { int a = LEFT_BEHIND; }\n",
      "b.cpp": "#define FIRST 1\n#include <header.h>\n#undef FIRST\n",
      "c.cpp": "namespace { int c = 1; }\nusing namespace game;\n",
      "d.cpp": "#pragma GCC diagnostic ignored \"-Wshadow\"\n",
      "e.cpp": "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Wshadow\"\n#pragma GCC diagnostic pop\n"
               "#define LOCAL 2\nnamespace { int e = LOCAL; }\n#undef LOCAL\n"},
     [("e.cpp",), ()], ["a.cpp", "b.cpp", "c.cpp", "d.cpp"]),
    ("a source that reaches a header whose macros leave it comes last, through a header of the tree too",
     {"a.cpp": "#include <X11/Xlib.h>\n", "window.hpp": "#pragma once\n#include <vector>\n#include <X11/Xlib.h>\n",
      "b.cpp": "#include \"window.hpp\"\n", "plain.hpp": "#pragma once\n#include <vector>\n",
      "c.cpp": "#include \"plain.hpp\"\n", "d.cpp": "#include <windows.h>\n"},
     [("c.cpp", "a.cpp"), ("b.cpp",)], ["d.cpp"]),
    ("the directives of a batch's last sources reach nothing but such a source of the same directives",
     {"a.cpp": "#include <X11/Xlib.h>\n", "b.cpp": "using namespace game;\nnamespace { int b = 1; }\n",
      "c.cpp": "using namespace game;\n#include <X11/Xlib.h>\n"},
     [("a.cpp",), ("b.cpp", "c.cpp")], []),
    ("text in comments and literals declares nothing",
     {"a.cpp": "// namespace { int helper; }\nnamespace {\nconst char* k = \"int helper = 1;\";\n"
               "const char* r = R\"x(namespace { int helper; })x\";\nchar q = '{';\nint n = 1'000;\n}\n",
      "b.cpp": "namespace { int helper = 1; }\n"},
     [("a.cpp", "b.cpp"), ()], []),
    ("a source that fits in no batch compiles on its own",
     {"a.cpp": "namespace { int x = 1; }\n", "b.cpp": "namespace { int x = 2; }\n",
      "c.cpp": "namespace { int x = 3; }\n"},
     [("a.cpp",), ("b.cpp",)], ["c.cpp"]),
]


def included(path):
    with open(path, encoding="utf-8") as f:
        return tuple(os.path.basename(line.split('"')[1]) for line in f if line.startswith("#include"))


class UnityBatches(unittest.TestCase):
    def test_cases(self):
        for name, sources, batches, alone in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                src = os.path.join(root, "src")
                out = os.path.join(root, "build")
                os.makedirs(src)
                rows = [f"batch\tsrc\t{out}/batch_{k}.cpp\n" for k in (1, 2)]
                for file, text in sorted(sources.items()):
                    with open(os.path.join(src, file), "w", encoding="utf-8") as f:
                        f.write(text)
                    if file.endswith(".cpp"):
                        rows.append(f"source\tsrc\t{out}/alone/{file}\t{src}/{file}\n")
                manifest = os.path.join(root, "manifest.tsv")
                with open(manifest, "w", encoding="utf-8") as f:
                    f.writelines(rows)
                run = subprocess.run([sys.executable, SCRIPT, "--target", "t", "--manifest", manifest,
                                      "--source-dir", root, "--batch-size", "2"],
                                     capture_output=True, text=True, check=True)
                self.assertEqual([included(f"{out}/batch_{k}.cpp") for k in (1, 2)], batches)
                on_their_own = sorted(f for f in sources if f.endswith(".cpp") and included(f"{out}/alone/{f}"))
                self.assertEqual(on_their_own, sorted(alone))
                for file in alone:  # each named with its reason
                    self.assertIn(f"src/{file}:", run.stdout)

    def test_a_changed_source_moves_at_the_next_run(self):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, "src")
            os.makedirs(src)
            manifest = os.path.join(root, "manifest.tsv")
            with open(manifest, "w", encoding="utf-8") as f:
                f.write(f"batch\tsrc\t{root}/batch_1.cpp\nbatch\tsrc\t{root}/batch_2.cpp\n")
                for file in ("a.cpp", "b.cpp"):
                    f.write(f"source\tsrc\t{root}/alone_{file}\t{src}/{file}\n")

            def place(b_text):
                with open(os.path.join(src, "a.cpp"), "w", encoding="utf-8") as f:
                    f.write("namespace { int a = 1; }\n")
                with open(os.path.join(src, "b.cpp"), "w", encoding="utf-8") as f:
                    f.write(b_text)
                subprocess.run([sys.executable, SCRIPT, "--target", "t", "--manifest", manifest,
                                "--source-dir", root], capture_output=True, check=True)
                return [included(f"{root}/batch_{k}.cpp") for k in (1, 2)]

            self.assertEqual(place("namespace { int b = 1; }\n"), [("a.cpp", "b.cpp"), ()])
            self.assertEqual(place("namespace { int a = 2;  }\n"), [("a.cpp",), ("b.cpp",)])


if __name__ == "__main__":
    unittest.main()
