#!/usr/bin/python3
"""Fails when a name the unit reads is not documented, or the README outgrew its room.

Every environment variable the unit reads (a "TORVEX_..." string literal in
src/, among them each getenv("TORVEX_...")) and every word of the command line
(the words the option parser of src/runtime/l_utils.cpp compares) must appear
in README.md or docs/guide.md. README.md stays under 12,000 characters and
links docs/guide.md, where the user-facing text lives; every page it links exists.

    /usr/bin/python3 tools/checks/doc_names.py [source root]
"""
import os
import re
import sys

README_LIMIT = 12000
GUIDE_LINK = "docs/guide.md"
OPTION_PARSER = os.path.join("src", "runtime", "l_utils.cpp")

# A whole string literal that is an environment variable's name.
ENV_LITERAL = re.compile(r'"(TORVEX_[A-Z0-9_]+)"')
# A relative link to a Markdown page: [text](docs/page.md) or (docs/page.md#part).
MD_LINK = re.compile(r"\]\(([^():#\s]+\.md)(?:#[^)]*)?\)")
# A word of the command line as the option parser compares it.
OPTION_WORD = re.compile(r'\bword\s*==\s*"([^"]+)"')


def source_files(root):
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(folder, name)


def env_names(root):
    names = set()
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            names.update(ENV_LITERAL.findall(f.read()))
    return names


def option_words(root):
    with open(os.path.join(root, OPTION_PARSER), encoding="utf-8") as f:
        return set(OPTION_WORD.findall(f.read()))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def documented(name, text):
    # As a whole word: TORVEX_KEYS must not pass on TORVEX_KEYS_FILE alone.
    return re.search(r"(?<![A-Za-z0-9_])" + re.escape(name) + r"(?![A-Za-z0-9_])", text) is not None


def check(root):
    faults = []
    readme = read(os.path.join(root, "README.md"))
    guide = read(os.path.join(root, "docs", "guide.md"))
    both = readme + "\n" + guide
    envs = env_names(root)
    words = option_words(root)
    # The scan itself must find something, or a moved parser would pass unseen.
    if not envs:
        faults.append("no TORVEX_ environment variable found in src/")
    if not words:
        faults.append("no command-line word found in " + OPTION_PARSER)
    for name in sorted(envs):
        if not documented(name, both):
            faults.append("environment variable %s is in neither README.md nor docs/guide.md" % name)
    for word in sorted(words):
        if not documented(word, both):
            faults.append("command-line word %s is in neither README.md nor docs/guide.md" % word)
    if len(readme) >= README_LIMIT:
        faults.append("README.md has %d characters, at least %d" % (len(readme), README_LIMIT))
    links = set(MD_LINK.findall(readme))
    if GUIDE_LINK not in links:
        faults.append("README.md does not link " + GUIDE_LINK)
    # Each page the README links must be there to read.
    for target in sorted(links):
        if not os.path.isfile(os.path.join(root, target)):
            faults.append("README.md links %s, which does not exist" % target)
    return faults, envs, words


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    faults, envs, words = check(root)
    for fault in faults:
        print("FAIL: " + fault)
    print("%d environment variables, %d command-line words checked" % (len(envs), len(words)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
