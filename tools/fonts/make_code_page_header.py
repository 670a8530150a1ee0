#!/usr/bin/python3
"""Writes the C++ header of the unit's code-page table (Unicode_Table_Hex).

usage: make_code_page_header.py CODE_PAGES_TXT OUT_H
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_pages  # noqa: E402


def main():
    pages = code_pages.load(sys.argv[1])
    lines = [
        "// Generated from assets/fonts/code_pages.txt by tools/fonts/make_code_page_header.py.",
        "// The unit's two single-byte code pages, one row per character: its Unicode",
        "// value and its byte in each page (0 when the page does not hold it). The",
        "// faces' single-byte charmaps 0 and 1 are built from the same rows.",
        "#pragma once",
        "",
        '#include "runtime/types.h"',
        "",
        "struct UNICODE_TABLE_ENTRY {",
        "  U16 uniValue;",
        "  U8 charMap[2];  // byte in code page 0 (font set 0) and code page 1 (font set 1)",
        "};",
        "",
        "inline constexpr int UNICODE_TABLE_ROWS = %d;" % len(pages.rows),
        "inline constexpr UNICODE_TABLE_ENTRY Unicode_Table_Hex[UNICODE_TABLE_ROWS] = {",
    ]
    for u, b0, b1 in pages.rows:
        lines.append("    {0x%04X, {0x%02X, 0x%02X}}," % (u, b0 or 0, b1 or 0))
    lines.append("};")
    lines.append("")
    tmp = sys.argv[2] + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines))
    os.replace(tmp, sys.argv[2])


if __name__ == "__main__":
    main()
