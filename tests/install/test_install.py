"""The program as a packager builds it: configured without tests and with
GoogleTest hidden, built, installed into a temporary prefix, and then run
from there in a real terminal and its manual page rendered.

    python3 tests/install/test_install.py SOURCE_DIR [CMAKE [CXX_COMPILER]]
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from tmuxharness import Terminal, TempDir  # noqa: E402

SOURCE = None
CMAKE = "cmake"
CXX = None

# Everything the install puts down, and nothing else.
INSTALLED = sorted([
    "bin/vora",
    "share/vora/RIDADE.HLP",
    "share/man/man1/vora.1",
    "share/doc/vora/LICENSE",
    "share/doc/vora/CHANGELOG",
    "share/doc/vora/README.md",
])
# A line of the help text's first page (the title line has the program's name).
HELP_FIRST_PAGE = "Starting the program:"


def run(*args, **kw):
    r = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(args), r.returncode,
                                                     r.stdout.decode(errors="replace")))
    return r.stdout.decode(errors="replace")


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vora-install-")
        build = os.path.join(cls.tmp.name, "build")
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        configure = [CMAKE, "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     "-DBUILD_TESTING=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE",
                     "-DCMAKE_INSTALL_PREFIX=" + cls.prefix]
        if CXX:
            configure.append("-DCMAKE_CXX_COMPILER=" + CXX)
        run(*configure)
        # As many compile jobs as the test run was given, on a shared machine.
        run(CMAKE, "--build", build, "-j" + os.environ.get("VORA_JOBS", "2"))
        cls.build = build
        run(CMAKE, "--install", build)
        cls.vora = os.path.join(cls.prefix, "bin", "vora")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_installs_the_program_help_manual_and_documents_only(self):
        found = sorted(os.path.relpath(os.path.join(root, f), self.prefix)
                       for root, _dirs, files in os.walk(self.prefix) for f in files)
        self.assertEqual(found, INSTALLED)
        self.assertTrue(os.access(self.vora, os.X_OK))
        with open(os.path.join(SOURCE, "data", "RIDADE.HLP"), "rb") as a, \
                open(os.path.join(self.prefix, "share", "vora", "RIDADE.HLP"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        r = subprocess.run([self.vora, "--version"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"VORA II 1.10\n", b""))
        # No test was configured, and nothing looked for GoogleTest.
        self.assertFalse(os.path.exists(os.path.join(self.build, "vora_unit")))
        with open(os.path.join(self.build, "CMakeCache.txt")) as f:
            self.assertNotIn("GTest_DIR", f.read())

    def test_the_installed_program_shows_its_help(self):
        # Started from its bin directory and through a link elsewhere, as a
        # package's link in another bin directory would: the help comes from
        # share/vora either way, never from the current directory.
        with TempDir() as d:
            data = d.file("data.bin", bytes(range(256)))
            d.file("RIDADE.HLP", "<<General>>\nDECOY HELP TEXT\n<<END>>\n")
            link = os.path.join(d.path, "vora")
            os.symlink(self.vora, link)
            for program in (self.vora, link):
                with self.subTest(program=program), \
                        Terminal(vora=program, args=[data], cwd=d.path) as t:
                    t.wait_for_text("F1 -- Help")
                    t.send_keys("F1")
                    t.wait_for_text(HELP_FIRST_PAGE)
                    self.assertIn("HELP", t.row(1))
                    self.assertFalse(any("DECOY" in r for r in t.rows()))
                    t.send_keys("Escape")
                    t.wait_for_no_text(HELP_FIRST_PAGE)
                    self.assertEqual(t.quit(), 0)

    def test_the_manual_page_renders_without_warnings(self):
        page = os.path.join(self.prefix, "share", "man", "man1", "vora.1")
        env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        r = subprocess.run(["man", "--warnings", "-l", page], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=env)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        self.assertEqual(r.stderr.decode(errors="replace"), "")
        text = r.stdout.decode(errors="replace")
        for heading in ("NAME", "SYNOPSIS", "OPTIONS", "KEYS", "EXIT STATUS", "ENVIRONMENT",
                        "FILES"):
            self.assertIn("\n" + heading + "\n", text)
        for word in ("--help", "--version", "VORA_BOOK_MARK", "COMSPEC", "SHELL", "ESCDELAY",
                     "NO_COLOR", "RIDADE.HLP", "Alt-X"):
            self.assertIn(word, text)
        self.assertTrue(all(len(line) <= 80 for line in text.splitlines()))


def main():
    global SOURCE, CMAKE, CXX
    if len(sys.argv) < 2 or not os.path.isfile(os.path.join(sys.argv[1], "CMakeLists.txt")):
        sys.stderr.write("usage: %s SOURCE_DIR [CMAKE [CXX_COMPILER]]\n" % sys.argv[0])
        sys.exit(2)
    SOURCE = os.path.abspath(sys.argv[1])
    if len(sys.argv) >= 3:
        CMAKE = sys.argv[2]
    if len(sys.argv) >= 4:
        CXX = sys.argv[3]
    del sys.argv[1:4]
    unittest.main(module="__main__")


if __name__ == "__main__":
    main()
