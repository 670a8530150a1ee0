"""Where the tests find the IHO S-58 test cells: the shared test data beside
the checkout (../shared/enc/s58 from the source root, as CI lays it out), or
the folder TORVEX_SHARED_DIR names in place of ../shared."""
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def s58_folder():
    """The folder of the S-58 cells, or None when it is not there."""
    shared = os.environ.get("TORVEX_SHARED_DIR") or os.path.join(os.path.dirname(ROOT), "shared")
    folder = os.path.join(shared, "enc", "s58")
    return folder if os.path.isdir(folder) else None


def cell_path(folder, name):
    """The base cell of a cell folder (AA400013 holds 00400013.000)."""
    d = os.path.join(folder, name)
    for f in sorted(os.listdir(d)):
        if f.lower().endswith(".000"):
            return os.path.join(d, f)
    raise FileNotFoundError("no base cell in %s" % d)
