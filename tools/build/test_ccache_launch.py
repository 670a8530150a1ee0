#!/usr/bin/env python3
"""The compiler launcher (cmake/ccache_launch.sh): what it passes to ccache, when it goes round it,
and the checksums it writes beside precompiled headers, which must be the same for the same header
made in two clones and differ when anything the header was made from differs."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = os.path.join(HERE, "..", "..", "cmake", "ccache_launch.sh")
CLANG = shutil.which("clang++-14") or shutil.which("clang++")


class Launcher(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="ccache-launch-")
        # A stand-in for ccache: records its arguments, then runs the compiler they name.
        self.fake = os.path.join(self.top, "fake-ccache")
        with open(self.fake, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$@" >>"$FAKE_CCACHE_LOG"\nexec "$@"\n')
        os.chmod(self.fake, 0o755)

    def tearDown(self):
        shutil.rmtree(self.top)

    def checkout(self, name, header="inline int f() { return 3; }\n"):
        """A checkout with a header to precompile and its build folder."""
        root = os.path.join(self.top, name)
        os.makedirs(os.path.join(root, "src"))
        os.makedirs(os.path.join(root, "build"))
        with open(os.path.join(root, "src", "h.h"), "w") as f:
            f.write("#pragma once\n" + header)
        with open(os.path.join(root, "build", "pch.hxx"), "w") as f:
            f.write('#include "h.h"\n')
        return root

    def launch(self, root, args):
        log = os.path.join(root, "ccache.log")
        if os.path.exists(log):
            os.remove(log)
        env = dict(os.environ, CCACHE_BASEDIR=root, FAKE_CCACHE_LOG=log)
        build = os.path.join(root, "build")
        rc = subprocess.run(["/bin/sh", LAUNCHER, self.fake] + args, cwd=build, env=env,
                            capture_output=True, text=True).returncode
        seen = open(log).read().splitlines() if os.path.exists(log) else None
        return rc, seen

    def make_pch(self, root, extra=()):
        build = os.path.join(root, "build")
        args = [CLANG, "-I" + os.path.join(root, "src"), *extra, "-x", "c++-header",
                "-Xclang", "-emit-pch", "-Xclang", "-include", "-Xclang",
                os.path.join(build, "pch.hxx"), "-MD", "-MT", "p.pch", "-MF", "p.pch.d",
                "-o", "p.pch", "-c", "/dev/null"]
        rc, seen = self.launch(root, args)
        self.assertEqual(rc, 0)
        self.assertIsNone(seen, "a clang header made through ccache could be served to another clone")
        return open(os.path.join(build, "p.pch.sum")).read().strip()

    def test_paths_after_xclang_in_the_build_folder_become_relative(self):
        root = self.checkout("a")
        build = os.path.join(root, "build")
        rc, seen = self.launch(root, ["/bin/true", "-Xclang", os.path.join(build, "sub", "x.hxx"),
                                      "-I" + os.path.join(build, "gen"), "-Xclang",
                                      os.path.join(root, "src", "y.h"), "a b", "-o", "u.o"])
        self.assertEqual(rc, 0)
        self.assertEqual(seen, ["/bin/true", "-Xclang", "sub/x.hxx", "-I" + os.path.join(build, "gen"),
                                "-Xclang", os.path.join(root, "src", "y.h"), "a b", "-o", "u.o"])

    def test_a_failed_compile_fails_and_leaves_no_checksum(self):
        root = self.checkout("a")
        build = os.path.join(root, "build")
        with open(os.path.join(build, "p.pch.sum"), "w") as f:
            f.write("stale\n")
        rc, _ = self.launch(root, ["/bin/false", "-o", "p.pch"])
        self.assertNotEqual(rc, 0)
        self.assertFalse(os.path.exists(os.path.join(build, "p.pch.sum")))

    def test_a_gcc_header_goes_through_ccache_and_its_checksum_is_its_bytes(self):
        root = self.checkout("a")
        build = os.path.join(root, "build")
        rc, seen = self.launch(root, ["/bin/sh", "-c", 'printf gch >"$0"', "p.gch", "-o", "p.gch"])
        self.assertEqual(rc, 0)
        self.assertEqual(seen[0], "/bin/sh")
        with open(os.path.join(build, "p.gch.sum")) as f:
            self.assertEqual(f.read().strip(), hashlib.sha256(b"gch").hexdigest())

    @unittest.skipUnless(CLANG, "clang is not installed")
    def test_a_clang_headers_checksum_is_the_same_in_two_clones_and_follows_its_inputs(self):
        first = self.make_pch(self.checkout("a"))
        self.assertEqual(self.make_pch(self.checkout("elsewhere")), first)
        self.assertNotEqual(self.make_pch(self.checkout("b", "inline int f() { return 4; }\n")), first)
        self.assertNotEqual(self.make_pch(self.checkout("c"), ["-DTWO"]), first)


if __name__ == "__main__":
    unittest.main()
