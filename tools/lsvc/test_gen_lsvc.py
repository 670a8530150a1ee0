#!/usr/bin/python3
"""The committed src/runtime/lsvc_gen.{h,cpp} are exactly the generator's output
from the lists beside it (run by CTest)."""
import difflib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COMMITTED = os.path.join(HERE, "..", "..", "src", "runtime")


def main():
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(HERE, "gen_lsvc.py"), out], check=True)
        stale = 0
        for name in ("lsvc_gen.h", "lsvc_gen.cpp"):
            with open(os.path.join(out, name)) as f:
                fresh = f.read()
            with open(os.path.join(COMMITTED, name)) as f:
                committed = f.read()
            if fresh != committed:
                stale += 1
                print(f"src/runtime/{name} is not the output of tools/lsvc/gen_lsvc.py:")
                sys.stdout.writelines(difflib.unified_diff(
                    committed.splitlines(True), fresh.splitlines(True), f"committed/{name}", f"generated/{name}"))
    if stale:
        print("run /usr/bin/python3 tools/lsvc/gen_lsvc.py and commit its output")
        return 1
    print("src/runtime/lsvc_gen.{h,cpp} are the generator's output")
    return 0


if __name__ == "__main__":
    sys.exit(main())
