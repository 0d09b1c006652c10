#!/usr/bin/env python3
"""Writes expected_columns.txt ("table<TAB>column" lines) from the schema index.

usage: make_expected_columns.py SCHEMA-INDEX.md > expected_columns.txt

The index lists each table under a "### `Name`" heading of its tables section,
followed by a markdown table whose first cell is the column name in backticks
(other spellings follow in "(also ...)"). Brackets around reserved table names
are dropped: the test looks the names up in the database catalogue.
"""
import re
import sys


def main(path):
    table = None
    in_tables = False
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_tables = line.startswith("## 2.")
                table = None
                continue
            if not in_tables:
                continue
            m = re.match(r"^### `([^`]+)`", line)
            if m:
                table = m.group(1).strip("[]")
                continue
            m = re.match(r"^\| `([^`]+)`", line)
            if m and table:
                out.append(f"{table}\t{m.group(1)}")
    seen = set()
    for row in out:
        key = row.lower()
        if key not in seen:
            seen.add(key)
            print(row)


if __name__ == "__main__":
    main(sys.argv[1])
