#!/usr/bin/python3
"""Runs a build step whose outputs are a pure function of what it is given, through a cache
folder outside the build tree, so a fresh clone's build copies them in instead of making them.

usage: asset_cache.py [--root NAME=DIR]... [--input FILE]... [--package PKG]... [--key TEXT]...
                      --output FILE [--output FILE]... -- COMMAND [ARG]...

The entry's key is a SHA-256 over the command and its arguments, the outputs' names, the
contents of every --input, the installed Debian version of every --package, every --key text
and the Python that runs it. Paths under a --root are named by the root's NAME, so the same
step of another clone in another folder finds the same entry; a changed input, argument or
package version finds another.

On a hit the outputs are copied in (each checked against the entry's own checksums, written
beside the output and renamed over it). On a miss the command runs; when it succeeds its
outputs are stored under a temporary folder that is renamed into place whole, so a build that
looks at the same time sees either a complete entry or none. A damaged or partial entry is
never served: it is put aside and the step runs. The cache failing (a full disk, a read-only
folder) only costs the copy: the step's result is the command's.

The cache folder: TORVEX_ASSET_CACHE; unset, the folder beside the compiler cache
("<ccache folder>.torvex-assets", the ccache folder being CCACHE_DIR, else
$XDG_CACHE_HOME/ccache, else $HOME/.cache/ccache); set but empty, or with none of those, no
cache: the command just runs.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Raised when an entry's layout changes, so that older entries are never read.
FORMAT = "torvex-asset-cache 1"

# An output copied in gets the mode that the step writing it would have given it.
UMASK = os.umask(0)
os.umask(UMASK)


def cache_dir(env):
    """The cache folder from the environment, or None for no cache."""
    if "TORVEX_ASSET_CACHE" in env:
        return env["TORVEX_ASSET_CACHE"] or None
    ccache = env.get("CCACHE_DIR")
    if not ccache:
        if env.get("XDG_CACHE_HOME"):
            ccache = os.path.join(env["XDG_CACHE_HOME"], "ccache")
        elif env.get("HOME"):
            ccache = os.path.join(env["HOME"], ".cache", "ccache")
        else:
            return None
    return os.path.normpath(ccache) + ".torvex-assets"


def package_version(name):
    """The installed Debian versions of NAME (one for each architecture), or a word saying it
    is not installed."""
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${binary:Package} ${Version}\\n", name],
                             capture_output=True, text=True, check=False)
    except OSError:
        return "(no dpkg)"
    lines = sorted(line for line in out.stdout.splitlines() if line.strip())
    return " ".join(lines) if out.returncode == 0 and lines else "(not installed)"


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Step:
    def __init__(self, roots, inputs, packages, keys, outputs, command):
        # Longest first: the build folder usually lies inside the source folder.
        self.roots = sorted(roots, key=lambda r: len(r[1]), reverse=True)
        self.inputs = inputs
        self.packages = packages
        self.keys = keys
        self.outputs = outputs
        self.command = command

    def placed(self, text):
        """TEXT with each root's folder named by the root."""
        for name, folder in self.roots:
            text = text.replace(folder, "<" + name + ">")
        return text

    def key(self, version=package_version):
        parts = [FORMAT, sys.version]
        parts += ["command", *[self.placed(a) for a in self.command]]
        parts += ["outputs", *[self.placed(o) for o in self.outputs]]
        for path in self.inputs:
            parts += ["input", self.placed(os.path.abspath(path)), file_digest(path)]
        for name in self.packages:
            parts += ["package", name, version(name)]
        parts += ["keys", *self.keys]
        h = hashlib.sha256()
        for p in parts:
            h.update(p.encode("utf-8", "surrogateescape") + b"\0")
        return h.hexdigest()


def entry_path(cache, key):
    return os.path.join(cache, key[:2], key)


def put_aside(cache, entry):
    """Moves a damaged entry out of the way (renamed first, so that no build serves it while it
    is being removed)."""
    trash = os.path.join(cache, "tmp")
    try:
        os.makedirs(trash, exist_ok=True)
        aside = tempfile.mkdtemp(prefix="damaged.", dir=trash)
        os.rename(entry, os.path.join(aside, "entry"))
        shutil.rmtree(aside, ignore_errors=True)
    except OSError:
        pass


def serve(cache, key, outputs):
    """Copies the entry of KEY to OUTPUTS; True when every output came from a sound entry."""
    entry = entry_path(cache, key)
    try:
        with open(os.path.join(entry, "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
    except FileNotFoundError:
        # An entry appears whole, by a rename: a folder without its manifest is a damaged one.
        if os.path.isdir(entry):
            put_aside(cache, entry)
        return False
    except (OSError, ValueError):
        put_aside(cache, entry)
        return False
    temps = []
    try:
        files = manifest["files"]
        if manifest.get("key") != key or len(files) != len(outputs):
            raise ValueError("entry of another step")
        for i, (out, want) in enumerate(zip(outputs, files)):
            os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
            fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(out) + ".",
                                        dir=os.path.dirname(os.path.abspath(out)))
            temps.append(temp)
            os.fchmod(fd, 0o666 & ~UMASK)
            h = hashlib.sha256()
            size = 0
            with open(os.path.join(entry, str(i)), "rb") as src, os.fdopen(fd, "wb") as dst:
                for block in iter(lambda: src.read(1 << 20), b""):
                    h.update(block)
                    size += len(block)
                    dst.write(block)
            if size != want["size"] or h.hexdigest() != want["sha256"]:
                raise ValueError("damaged entry")
        for temp, out in zip(temps, outputs):
            os.replace(temp, out)
        return True
    except (OSError, ValueError, KeyError, TypeError):
        for temp in temps:
            try:
                os.unlink(temp)
            except OSError:
                pass
        put_aside(cache, entry)
        return False


def store(cache, key, outputs):
    """Stores OUTPUTS as the entry of KEY; an entry already there (another build's) is kept."""
    entry = entry_path(cache, key)
    if os.path.isdir(entry):
        return
    work = None
    try:
        os.makedirs(os.path.join(cache, "tmp"), exist_ok=True)
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        work = tempfile.mkdtemp(prefix="new.", dir=os.path.join(cache, "tmp"))
        files = []
        for i, out in enumerate(outputs):
            shutil.copyfile(out, os.path.join(work, str(i)))
            files.append({"size": os.path.getsize(out), "sha256": file_digest(os.path.join(work, str(i)))})
        with open(os.path.join(work, "manifest.json"), "w", encoding="utf-8") as f:
            json.dump({"key": key, "files": files}, f)
        os.rename(work, entry)
        work = None
    except OSError as e:
        # A rename onto an entry another build stored first fails: its entry stays.
        if os.path.isdir(entry):
            return
        print("asset_cache: not stored (%s)" % e, file=sys.stderr)
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)


def run(step, env=None, version=package_version):
    """Makes the step's outputs, from the cache when it can; the command's exit status."""
    env = os.environ if env is None else env
    cache = cache_dir(env)
    key = None
    if cache:
        try:
            key = step.key(version)
        except OSError as e:
            print("asset_cache: %s" % e, file=sys.stderr)
            return 1
        if serve(cache, key, step.outputs):
            return 0
    for out in step.outputs:
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    status = subprocess.call(step.command)
    if status != 0:
        return status
    missing = [o for o in step.outputs if not os.path.isfile(o)]
    if missing:
        print("asset_cache: the step did not write %s" % " ".join(missing), file=sys.stderr)
        return 1
    if cache:
        store(cache, key, step.outputs)
    return 0


def parse(argv):
    if "--" not in argv:
        raise SystemExit("asset_cache: no command (it follows --)")
    split = argv.index("--")
    own, command = argv[:split], argv[split + 1:]
    if not command:
        raise SystemExit("asset_cache: no command (it follows --)")
    roots, inputs, packages, keys, outputs = [], [], [], [], []
    lists = {"--input": inputs, "--package": packages, "--key": keys, "--output": outputs}
    i = 0
    while i < len(own):
        word = own[i]
        if i + 1 >= len(own) or (word not in lists and word != "--root"):
            raise SystemExit("asset_cache: cannot read '%s'\n%s" % (word, __doc__.split("\n\n")[1]))
        value = own[i + 1]
        if word == "--root":
            name, eq, folder = value.partition("=")
            if not eq or not name or not folder:
                raise SystemExit("asset_cache: a root is NAME=DIR, not '%s'" % value)
            roots.append((name, os.path.abspath(folder)))
        else:
            lists[word].append(value)
        i += 2
    if not outputs:
        raise SystemExit("asset_cache: no --output")
    return Step(roots, inputs, packages, keys, outputs, command)


if __name__ == "__main__":
    sys.exit(run(parse(sys.argv[1:])))
