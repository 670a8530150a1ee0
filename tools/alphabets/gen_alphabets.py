#!/usr/bin/python3
"""Writes the phrase file of the name editors' alphabets (assets/text/alphabet.txt).

Each narrow language offers exactly the letters its code page holds, so that a
name typed in one language draws the same in every language of that page, on
the chart, in the manager and in a card export. The letters come from CLDR's
exemplar characters (Debian's unicode-cldr-core):

- Latin-script languages: the capitals, A to Z with the language's own
  capitals in the exemplar order (Danish AE, O-slash, A-ring after Z, German
  A-umlaut after A), then the small letters likewise, then "0123456789 -/+".
  Capitals follow the language's own case rule (Turkish i gives dotted I).
- Russian and Bulgarian: their Cyrillic letters alone (Bulgarian ends "+/-").
- Norwegian takes the Danish entry, Swedish the Finnish one; Greek, whose page
  holds no Greek letter, takes the English entry, as its phrase texts do.

English and the Japanese katakana are fixed. The letters a language's page
lacks are left out and listed on standard error (--left-out prints them on
standard output).

usage: gen_alphabets.py CODE_PAGES_TXT OUT_TXT [--cldr DIR] [--left-out]
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fonts"))
import code_pages  # noqa: E402

CLDR_DEFAULT = "/usr/share/unicode/cldr"
ENGLISH = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/+"
JAPANESE = ("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
            "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォッャュョ0123456789 -/+")
DIGITS = "0123456789"

# Phrase-file language, CLDR locale, code page, script.
NARROW = [
    ("da", "da", 0, "latin"), ("nl", "nl", 0, "latin"), ("fi", "fi", 0, "latin"),
    ("fr", "fr", 0, "latin"), ("de", "de", 0, "latin"), ("el", "el", 0, "greek"),
    ("hu", "hu", 0, "latin"), ("it", "it", 0, "latin"), ("no", "da", 0, "latin"),
    ("pl", "pl", 0, "latin"), ("pt", "pt", 0, "latin"), ("es", "es", 0, "latin"),
    ("sv", "fi", 0, "latin"), ("cs", "cs", 0, "latin"), ("hr", "hr", 1, "latin"),
    ("ru", "ru", 1, "cyrillic"), ("bg", "bg", 1, "cyrillic"), ("et", "et", 0, "latin"),
    ("lv", "lv", 0, "latin"), ("lt", "lt", 0, "latin"), ("tr", "tr", 0, "latin"),
]


def exemplars(cldr, locale):
    """The main exemplar set of a locale: its single characters in order."""
    path = os.path.join(cldr, "common", "main", locale + ".xml")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<exemplarCharacters>\[(.*?)\]</exemplarCharacters>", text)
    if m is None:
        sys.exit("%s: no exemplar characters" % path)
    body = re.sub(r"\{[^}]*\}", " ", m.group(1))  # sequences are not single letters
    body = re.sub(r"\\u([0-9A-Fa-f]{4})", lambda x: chr(int(x.group(1), 16)), body)
    out = []
    for tok in body.split():
        if len(tok) == 3 and tok[1] == "-":
            out.extend(chr(c) for c in range(ord(tok[0]), ord(tok[2]) + 1))
        else:
            out.extend(tok)
    return out


def lower(ch, locale):
    if locale == "tr":
        return {"I": "ı", "İ": "i"}.get(ch, ch.lower())
    return ch.lower()


def upper(ch, locale):
    if locale == "tr":
        return {"i": "İ", "ı": "I"}.get(ch, ch.upper())
    return ch.upper()


def small_letters(cldr, locale, script):
    seen = []
    for ch in exemplars(cldr, locale):
        s = lower(ch, locale)
        if len(s) == 1 and s not in seen:
            seen.append(s)
    if script != "latin":
        return seen
    # Every basic letter, a missing one right after the nearest smaller one.
    for b in "abcdefghijklmnopqrstuvwxyz":
        if b in seen:
            continue
        at = 0
        for i, ch in enumerate(seen):
            if "a" <= ch < b:
                at = i + 1
        seen.insert(at, b)
    return seen


def in_page(pages, ch, page):
    try:
        pages.encode(ch, page)
    except ValueError:
        return False
    return True


def entry(pages, cldr, locale, page, script):
    """(text, left-out letters) of one language."""
    small = small_letters(cldr, locale, script)
    # A letter whose capital is no single letter (sharp s) has none here.
    capitals = [c for c in (upper(ch, locale) for ch in small) if len(c) == 1]
    held = [c for c in small if in_page(pages, c, page)]
    caps = []
    for c in capitals:
        if in_page(pages, c, page) and c not in caps:
            caps.append(c)
    left_out = [c for c in small if c not in held] + [c for c in capitals if not in_page(pages, c, page)]
    if script == "greek":
        return ENGLISH, left_out
    signs = " +/-" if locale == "bg" else " -/+"
    return "".join(caps) + "".join(held) + DIGITS + signs, left_out


def build(code_pages_txt, cldr):
    pages = code_pages.load(code_pages_txt)
    texts = {"en": ENGLISH}
    missing = {}
    for lang, locale, page, script in NARROW:
        text, out = entry(pages, cldr, locale, page, script)
        pages.encode(text, page)  # every letter kept is in the page
        texts[lang] = text
        missing[lang] = out
    texts["ja"] = JAPANESE
    return texts, missing


def render(texts):
    lines = [
        "# The letters the name editors offer, in stepping order, per language.",
        "# Written by tools/alphabets/gen_alphabets.py from CLDR's exemplar characters: do not edit.",
        "# The wide languages but Japanese take the English entry.",
        "[Alphabet]",
    ]
    for lang in ["en"] + [n[0] for n in NARROW] + ["ja"]:
        lines.append("%s = %s" % (lang, texts[lang]))
    return "\n".join(lines) + "\n"


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    cldr = CLDR_DEFAULT
    if "--cldr" in argv:
        cldr = argv[argv.index("--cldr") + 1]
        args.remove(cldr)
    if len(args) != 2:
        sys.exit(__doc__)
    texts, missing = build(args[0], cldr)
    with open(args[1], "w", encoding="utf-8") as f:
        f.write(render(texts))
    out = sys.stdout if "--left-out" in argv else sys.stderr
    for lang, letters in missing.items():
        if letters:
            print("%s: %d left out: %s" % (lang, len(letters), " ".join(letters)), file=out)


if __name__ == "__main__":
    main(sys.argv)
