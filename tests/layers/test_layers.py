"""The layers of src/ as the README draws them: each folder includes only the
folders below it, no two files include each other round a loop, and only
src/platform includes curses or system headers.

    python3 test_layers.py SRC_DIR
"""

import os
import re
import sys
import unittest

# Lowest first; the folders of one layer never include one another.
LAYERS = [
    {"platform"},
    {"KVWINDOW"},
    {"shell"},
    {"fileview"},
    {"search", "output", "translate", "tools"},
    {""},  # the main module at the top of src/
]
# The parsers of outside input, each in a file of its own: neither they nor
# anything they include reaches the window toolkit or the file object, so
# each links into a fuzz target alone.
PARSERS = [
    "tools/GotoField",
    "search/SearchText",
    "translate/TableFile",
    "tools/HelpFile",
    "platform/Wildcard",
    "platform/KeyDecoder",
    "platform/FileSeam",
    "tools/BookmarkFile",
    "CommandLine",
    "tools/CalcExpression",
    "tools/SlotField",
    "translate/Copybook",
]
NOT_FOR_PARSERS = {"KVWINDOW", "fileview"}
# Plain types of the file view that a parser may fill: headers that include
# nothing of the program.
PARSER_TYPES = {"fileview/RecordLayout.h"}
# Headers of the compiler, not of the system.
COMPILER_HEADERS = {"immintrin.h"}

# The file object and its byte source: they include only the platform.
FILE_OBJECT = {"fileview/VoraFile", "fileview/FileBytes"}
# The raw handle or read buffer of a slot, as code outside the view names it.
RAW_ACCESS = re.compile(r"\bfhandle\b|(\.|->)buffer\b|\bbuffer\.get\(\)|\bbuffer\)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SRC = None


def layer_of(folder):
    for n, folders in enumerate(LAYERS):
        if folder in folders:
            return n
    raise AssertionError("folder %r is in no layer: add it to the map" % folder)


def sources():
    """(path relative to src, folder, [(kind, name)]) for every source file."""
    out = []
    for root, _dirs, files in os.walk(SRC):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, SRC)
            folder = os.path.dirname(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                includes = [m.groups() for m in map(INCLUDE.match, f) if m]
            out.append((rel, folder, includes))
    return out


def resolve(rel, name):
    """The file under src an include names: beside the includer, or from src."""
    beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
    if os.path.exists(os.path.join(SRC, beside)):
        return beside
    return os.path.normpath(name)


class Layers(unittest.TestCase):
    def test_includes_point_down(self):
        wrong = []
        for rel, folder, includes in sources():
            for kind, name in includes:
                if kind != '"':
                    continue
                target = os.path.dirname(resolve(rel, name))
                if target == folder:
                    continue
                if layer_of(target) >= layer_of(folder):
                    wrong.append("%s includes %s" % (rel, name))
        self.assertEqual(wrong, [])

    def test_system_headers_only_in_the_platform(self):
        wrong = []
        for rel, folder, includes in sources():
            if folder == "platform":
                continue
            for kind, name in includes:
                if kind == "<" and name.endswith(".h") and name not in COMPILER_HEADERS:
                    wrong.append("%s includes <%s>" % (rel, name))
        self.assertEqual(wrong, [])

    def test_parsers_stand_alone(self):
        edges = {rel: [resolve(rel, n) for k, n in includes if k == '"']
                 for rel, _folder, includes in sources()}
        wrong = ["%s includes %s" % (t, e) for t in PARSER_TYPES for e in edges.get(t, ())]
        for parser in PARSERS:
            for start in (parser + ".h", parser + ".cpp"):
                self.assertIn(start, edges, "a parser's file is missing")
                seen, todo = set(), [start]
                while todo:
                    rel = todo.pop()
                    if rel in seen:
                        continue
                    seen.add(rel)
                    todo.extend(edges.get(rel, ()))
                wrong += ["%s reaches %s" % (start, r) for r in sorted(seen)
                          if os.path.dirname(r) in NOT_FOR_PARSERS and r not in PARSER_TYPES]
        self.assertEqual(wrong, [])

    def test_no_include_loops(self):
        # Headers never include one another round a loop, and no module (a
        # header and its .cpp counted as one) stands on itself through
        # others, in any folder.
        headers, modules = {}, {}
        for rel, folder, includes in sources():
            targets = [resolve(rel, n) for k, n in includes if k == '"']
            if rel.endswith(".h"):
                headers[rel] = {t for t in targets if t.endswith(".h")}
            mod = os.path.splitext(rel)[0]
            modules.setdefault(mod, set()).update(
                os.path.splitext(t)[0] for t in targets if os.path.splitext(t)[0] != mod)
        self.assertEqual(loops_of(headers), [])
        self.assertEqual(loops_of(modules), [])

    def test_the_file_object_and_its_bytes_stand_on_the_platform_only(self):
        wrong = []
        for rel, _folder, includes in sources():
            if os.path.splitext(rel)[0] not in FILE_OBJECT:
                continue
            for kind, name in includes:
                target = resolve(rel, name)
                if kind == '"' and os.path.dirname(target) != "platform" and \
                        os.path.splitext(target)[0] not in FILE_OBJECT:
                    wrong.append("%s includes %s" % (rel, name))
        self.assertEqual(wrong, [])

    def test_the_file_handle_and_read_buffer_stay_in_the_file_view(self):
        # Everything else reads and writes the file through its byte source.
        wrong = []
        for rel, folder, _includes in sources():
            if folder in ("fileview", "platform"):
                continue
            with open(os.path.join(SRC, rel), encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    if RAW_ACCESS.search(line):
                        wrong.append("%s:%d: %s" % (rel, n, line.strip()))
        self.assertEqual(wrong, [])


def loops_of(edges):
    """Every loop found by a depth-first walk of the graph, as text."""
    state, loops = {}, []

    def visit(node, stack):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                loops.append(" -> ".join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, stack + [nxt])
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    return loops


if __name__ == "__main__":
    if len(sys.argv) < 2 or not os.path.isdir(sys.argv[1]):
        sys.stderr.write("usage: %s SRC_DIR\n" % sys.argv[0])
        sys.exit(2)
    SRC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
