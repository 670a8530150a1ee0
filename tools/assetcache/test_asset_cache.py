#!/usr/bin/python3
"""Tests of the asset cache: a hit copies the outputs in without running the step, anything the
outputs depend on changed misses, a damaged or partial entry is never served, two builds at
once both get whole outputs."""
import glob
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "asset_cache.py")
sys.path.insert(0, HERE)
import asset_cache  # noqa: E402

# The step of the tests: writes each output from the input and the argument, and logs its run.
#   step.py LOG INPUT WORD OUT...
STEP = r'''
import sys
log, src, word, *outs = sys.argv[1:]
with open(log, "a") as f:
    f.write("ran\n")
data = open(src, "rb").read()
for i, out in enumerate(outs):
    with open(out, "wb") as f:
        f.write(b"%d %s " % (i, word.encode()) + data)
'''

# The same step that stops between its two halves until the test opens the FIFO for writing.
#   slow_step.py FIFO LOG INPUT WORD OUT
SLOW_STEP = r'''
import sys
fifo, log, src, word, out = sys.argv[1:]
with open(log, "a") as f:
    f.write("ran\n")
data = open(src, "rb").read()
with open(out, "wb") as f:
    f.write(b"0 %s " % word.encode())
    f.flush()
    open(fifo).read()
    f.write(data)
'''


class Tree:
    """A build folder of its own (standing for a clone's) with the step's input and outputs."""

    def __init__(self, top, name, source):
        self.dir = os.path.join(top, name)
        os.makedirs(self.dir)
        self.log = os.path.join(self.dir, "runs.log")
        self.source = source
        self.outs = [os.path.join(self.dir, "gen", "a.bin"), os.path.join(self.dir, "gen", "b.bin")]

    def argv(self, word="w", inputs=None, packages=(), keys=()):
        argv = ["--root", "build=" + self.dir, "--root", "source=" + os.path.dirname(self.source)]
        for path in ([self.source] if inputs is None else inputs):
            argv += ["--input", path]
        for p in packages:
            argv += ["--package", p]
        for k in keys:
            argv += ["--key", k]
        for out in self.outs:
            argv += ["--output", out]
        return argv + ["--", sys.executable, os.path.join(os.path.dirname(self.source), "step.py"),
                       self.log, self.source, word, *self.outs]

    def runs(self):
        try:
            with open(self.log) as f:
                return len(f.read().splitlines())
        except FileNotFoundError:
            return 0

    def contents(self):
        out = []
        for path in self.outs:
            with open(path, "rb") as f:
                out.append(f.read())
        return out


class AssetCacheTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = self.tmp.name
        self.cache = os.path.join(self.top, "cache")
        src = os.path.join(self.top, "src")
        os.makedirs(src)
        with open(os.path.join(src, "step.py"), "w") as f:
            f.write(STEP)
        with open(os.path.join(src, "slow_step.py"), "w") as f:
            f.write(SLOW_STEP)
        self.input = os.path.join(src, "input.txt")
        self.write_input(b"first input")
        self.env = dict(os.environ, TORVEX_ASSET_CACHE=self.cache)

    def tearDown(self):
        self.tmp.cleanup()

    def write_input(self, data):
        with open(self.input, "wb") as f:
            f.write(data)

    def run_cli(self, argv, env=None):
        return subprocess.run([sys.executable, SCRIPT, *argv], env=self.env if env is None else env,
                              capture_output=True, text=True, check=False)

    def build(self, tree, **kw):
        done = self.run_cli(tree.argv(**kw))
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def entries(self):
        return sorted(glob.glob(os.path.join(self.cache, "[0-9a-f][0-9a-f]", "*")))

    def test_a_miss_runs_the_step_and_a_hit_copies_its_outputs_in(self):
        a = Tree(self.top, "a", self.input)
        self.build(a)
        self.assertEqual(a.runs(), 1)
        made = a.contents()
        self.assertEqual(made, [b"0 w first input", b"1 w first input"])
        self.assertEqual(len(self.entries()), 1)
        for out in a.outs:
            os.unlink(out)
        self.build(a)
        self.assertEqual(a.runs(), 1, "a hit ran the step")
        self.assertEqual(a.contents(), made)
        # A copied-in output takes the mode the step's own would have had.
        umask = os.umask(0)
        os.umask(umask)
        self.assertEqual(os.stat(a.outs[0]).st_mode & 0o777, 0o666 & ~umask)

    def test_another_clone_in_another_folder_hits(self):
        a = Tree(self.top, "a", self.input)
        b = Tree(self.top, "b", self.input)
        self.build(a)
        self.build(b)
        self.assertEqual((a.runs(), b.runs()), (1, 0))
        self.assertEqual(b.contents(), a.contents())

    def test_whatever_the_outputs_depend_on_changed_misses(self):
        a = Tree(self.top, "a", self.input)
        self.build(a)
        cases = [
            ("the input's contents", lambda: self.write_input(b"second input"), {}),
            ("an argument", lambda: None, {"word": "v"}),
            ("a key text", lambda: None, {"keys": ["compiler 2"]}),
            ("a package", lambda: None, {"packages": ["no-such-package-here"]}),
        ]
        runs = 1
        for what, change, kw in cases:
            with self.subTest(what):
                change()
                self.build(a, **kw)
                runs += 1
                self.assertEqual(a.runs(), runs, "a changed %s was served from the cache" % what)
                # And the entry made for the changed step serves it next time.
                self.build(a, **kw)
                self.assertEqual(a.runs(), runs)
        self.assertEqual(a.contents()[0], b"0 w second input")

    def test_a_package_version_is_part_of_the_key(self):
        a = Tree(self.top, "a", self.input)
        step = asset_cache.parse(a.argv(packages=["python3-fonttools"]))
        for version, runs in (("4.38.0-1", 1), ("4.38.0-1", 1), ("4.38.0-2", 2)):
            self.assertEqual(asset_cache.run(step, self.env, version=lambda name, v=version: v), 0)
            self.assertEqual(a.runs(), runs, version)

    def damage_and_rebuild(self, damage):
        a = Tree(self.top, "a", self.input)
        self.build(a)
        made = a.contents()
        [entry] = self.entries()
        damage(entry)
        for out in a.outs:
            os.unlink(out)
        self.build(a)
        self.assertEqual(a.runs(), 2, "a damaged entry was served")
        self.assertEqual(a.contents(), made)
        # The entry is made again whole and serves the next build.
        self.build(a)
        self.assertEqual(a.runs(), 2)
        self.assertEqual(a.contents(), made)

    def test_a_damaged_or_partial_entry_is_never_served(self):
        def truncate(entry):
            with open(os.path.join(entry, "1"), "r+b") as f:
                f.truncate(3)

        def flip(entry):
            path = os.path.join(entry, "0")
            with open(path, "rb") as f:
                data = bytearray(f.read())
            data[-1] ^= 1
            with open(path, "wb") as f:
                f.write(data)

        def drop_file(entry):
            os.unlink(os.path.join(entry, "1"))

        def drop_manifest(entry):
            os.unlink(os.path.join(entry, "manifest.json"))

        def cut_manifest(entry):
            path = os.path.join(entry, "manifest.json")
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(text[: len(text) // 2])

        def other_key(entry):
            path = os.path.join(entry, "manifest.json")
            with open(path) as f:
                manifest = json.load(f)
            manifest["key"] = "0" * 64
            with open(path, "w") as f:
                json.dump(manifest, f)

        for damage in (truncate, flip, drop_file, drop_manifest, cut_manifest, other_key):
            with self.subTest(damage.__name__):
                self.tearDown()
                self.setUp()
                self.damage_and_rebuild(damage)

    def test_an_outputs_half_served_entry_leaves_the_old_outputs_whole(self):
        # The second output is damaged: the first, already checked, must not have replaced the
        # build's own output either, or the build would hold outputs of two different steps.
        a = Tree(self.top, "a", self.input)
        self.build(a)
        [entry] = self.entries()
        with open(os.path.join(entry, "1"), "r+b") as f:
            f.truncate(3)
        with open(a.outs[0], "wb") as f:
            f.write(b"older")
        step = asset_cache.parse(a.argv())
        self.assertFalse(asset_cache.serve(self.cache, step.key(), step.outputs))
        with open(a.outs[0], "rb") as f:
            self.assertEqual(f.read(), b"older")
        self.assertEqual(sorted(os.listdir(os.path.dirname(a.outs[0]))), ["a.bin", "b.bin"])

    def test_a_failing_step_stores_nothing_and_keeps_its_status(self):
        a = Tree(self.top, "a", self.input)
        argv = a.argv()
        argv = argv[: argv.index("--") + 1] + [sys.executable, "-c", "import sys; sys.exit(3)"]
        self.assertEqual(self.run_cli(argv).returncode, 3)
        self.assertEqual(self.entries(), [])
        # A step that exits 0 without writing its outputs fails too, and stores nothing.
        argv[-1] = "pass"
        done = self.run_cli(argv)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("did not write", done.stderr)
        self.assertEqual(self.entries(), [])

    def test_two_builds_at_once_both_get_whole_outputs(self):
        trees = [Tree(self.top, name, self.input) for name in ("a", "b")]
        fifos = [os.path.join(t.dir, "go") for t in trees]
        procs = []
        for tree, fifo in zip(trees, fifos):
            os.mkfifo(fifo)
            tree.outs = tree.outs[:1]
            argv = tree.argv()
            argv = argv[: argv.index("--") + 1] + [
                sys.executable, os.path.join(os.path.dirname(self.input), "slow_step.py"), fifo, tree.log,
                self.input, "w", tree.outs[0]]
            procs.append(subprocess.Popen([sys.executable, SCRIPT, *argv], env=self.env))
        # A build that ends before its step opens the FIFO (a fault) opens it here instead, so
        # the test fails below rather than waiting for ever.
        ended = []

        def watch(proc, fifo):
            proc.wait()
            ended.append(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))

        watchers = [threading.Thread(target=watch, args=pf, daemon=True) for pf in zip(procs, fifos)]
        for w in watchers:
            w.start()
        # Opening a FIFO for writing returns once its reader has it open: both steps are now
        # halfway through their output, neither has stored anything, and a third build misses.
        go = [open(fifo, "w") for fifo in fifos]
        self.assertEqual([p.poll() for p in procs], [None, None], "a build ended before its step")
        self.assertEqual(self.entries(), [])
        step = asset_cache.parse(trees[0].argv())
        self.assertFalse(asset_cache.serve(self.cache, step.key(), [os.path.join(self.top, "third.bin")]))
        for g, p in zip(go, procs):
            g.close()
            self.assertEqual(p.wait(), 0)
        for w in watchers:
            w.join()
        for fd in ended:
            os.close(fd)
        for tree in trees:
            self.assertEqual(tree.runs(), 1)
            self.assertEqual(tree.contents(), [b"0 w first input"])
        self.assertEqual(len(self.entries()), 1)
        self.assertEqual(os.listdir(os.path.join(self.cache, "tmp")), [], "a half-made entry was left")
        # The entry that won serves a third build (whose step, without its FIFO, would fail).
        c = Tree(self.top, "c", self.input)
        c.outs = c.outs[:1]
        argv = c.argv()
        argv = argv[: argv.index("--") + 1] + [
            sys.executable, os.path.join(os.path.dirname(self.input), "slow_step.py"),
            os.path.join(c.dir, "go"), c.log, self.input, "w", c.outs[0]]
        done = self.run_cli(argv)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(c.runs(), 0)
        self.assertEqual(c.contents(), [b"0 w first input"])

    def test_an_entry_being_stored_is_not_served(self):
        # A build that stopped while storing leaves its folder under tmp/: never read.
        a = Tree(self.top, "a", self.input)
        step = asset_cache.parse(a.argv())
        half = os.path.join(self.cache, "tmp", "new.x")
        os.makedirs(half)
        with open(os.path.join(half, "0"), "wb") as f:
            f.write(b"0 w fir")
        self.build(a)
        self.assertEqual(a.runs(), 1)
        self.assertEqual(a.contents()[0], b"0 w first input")
        self.assertTrue(os.path.isdir(os.path.join(self.cache, step.key()[:2], step.key())))

    def test_without_a_cache_the_step_just_runs(self):
        a = Tree(self.top, "a", self.input)
        env = dict(self.env, TORVEX_ASSET_CACHE="")
        for runs in (1, 2):
            done = self.run_cli(a.argv(), env)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(a.runs(), runs)
        self.assertFalse(os.path.exists(self.cache))

    def test_the_cache_folder_from_the_environment(self):
        cases = [
            ({"TORVEX_ASSET_CACHE": "/c/assets", "CCACHE_DIR": "/cc", "HOME": "/h"}, "/c/assets"),
            ({"TORVEX_ASSET_CACHE": "", "HOME": "/h"}, None),
            ({"CCACHE_DIR": "/ci/ccache/", "HOME": "/h"}, "/ci/ccache.torvex-assets"),
            ({"XDG_CACHE_HOME": "/x", "HOME": "/h"}, "/x/ccache.torvex-assets"),
            ({"HOME": "/h"}, "/h/.cache/ccache.torvex-assets"),
            ({}, None),
        ]
        for env, want in cases:
            with self.subTest(env=env):
                self.assertEqual(asset_cache.cache_dir(env), want)

    def test_bad_words_are_refused(self):
        a = Tree(self.top, "a", self.input)
        for argv in (["--output", a.outs[0]], ["--output", a.outs[0], "--"], ["--", "true"],
                     ["--root", "nofolder", "--output", a.outs[0], "--", "true"],
                     ["--outptu", a.outs[0], "--", "true"]):
            with self.subTest(argv=argv):
                done = self.run_cli(argv)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("asset_cache:", done.stderr)


# A project of one cached step, built with CMake and Ninja as the unit's assets are:
# OUT.txt is made by a program of its own from an input file and a Python step's text.
PROJECT = r"""
cmake_minimum_required(VERSION 3.20)
project(cachecheck CXX)
include("@CACHE_CMAKE@")
add_executable(tool tool.cpp)
torvex_cached_command(
  OUTPUT "${CMAKE_BINARY_DIR}/out.txt"
  COMMAND "$<TARGET_FILE:tool>" "${CMAKE_SOURCE_DIR}/input.txt" "${CMAKE_BINARY_DIR}/out.txt"
          "${CMAKE_BINARY_DIR}/runs.log"
  DEPENDS "${CMAKE_SOURCE_DIR}/input.txt"
  TOOLS tool
  COMMENT "The cached step")
add_custom_target(made ALL DEPENDS "${CMAKE_BINARY_DIR}/out.txt")
"""

TOOL = r"""
#include <fstream>
#include <iterator>
#include <string>
int main(int, char** argv) {
  std::ifstream in(argv[1]);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(argv[2]) << "@MARK@ " << text;
  std::ofstream(argv[3], std::ios::app) << "ran\n";
  return 0;
}
"""


class BuildStepTest(unittest.TestCase):
    """The CMake function: ninja reruns the step on a change of what it depends on, and the
    key it gives the script changes with it, so a rerun never copies in an older output."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.tmp.name, "src")
        os.makedirs(self.src)
        cache_cmake = os.path.join(os.path.dirname(os.path.dirname(HERE)), "cmake", "asset_cache.cmake")
        self.write("CMakeLists.txt", PROJECT.replace("@CACHE_CMAKE@", cache_cmake))
        self.write("tool.cpp", TOOL.replace("@MARK@", "one"))
        self.write("input.txt", "first")
        self.env = dict(os.environ, TORVEX_ASSET_CACHE=os.path.join(self.tmp.name, "cache"))

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.src, name), "w") as f:
            f.write(text)

    def build(self, name):
        build = os.path.join(self.tmp.name, name)
        for argv in (["cmake", "-S", self.src, "-B", build, "-G", "Ninja"], ["cmake", "--build", build]):
            done = subprocess.run(argv, env=self.env, capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(build, "out.txt")) as f:
            out = f.read()
        try:
            with open(os.path.join(build, "runs.log")) as f:
                runs = len(f.read().splitlines())
        except FileNotFoundError:
            runs = 0
        return out, runs

    def test_a_changed_input_or_tool_remakes_and_another_clone_hits(self):
        self.assertEqual(self.build("a"), ("one first", 1))
        self.assertEqual(self.build("a"), ("one first", 1))
        self.write("input.txt", "second")
        self.assertEqual(self.build("a"), ("one second", 2))
        self.write("tool.cpp", TOOL.replace("@MARK@", "two"))
        self.assertEqual(self.build("a"), ("two second", 3))
        # A build in another folder of the same sources copies the output in.
        self.assertEqual(self.build("b"), ("two second", 0))
        # Back to the first tool and input: the entry the first build stored.
        self.write("tool.cpp", TOOL.replace("@MARK@", "one"))
        self.write("input.txt", "first")
        self.assertEqual(self.build("b"), ("one first", 0))


if __name__ == "__main__":
    unittest.main()
