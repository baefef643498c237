#!/usr/bin/env python3
"""Checks that a program's --help and its manual page offer the same options: every option that
--help prints is in the page's OPTIONS section, every option there is in --help, and both agree
on its short form and on whether it takes a value. Prints the table of options it compared.
    check_manual_options.py PROGRAM PAGE"""
import re
import subprocess
import sys

# "  -y, --yes   text", "      --log FILE   text": an option line of the help.
HELP_LINE = re.compile(r"^ {2,}(?:(-[A-Za-z]), )?(--[a-z][a-z-]*)(?:[ =]([A-Z]+))?(?: {2,}|$)")
FONT_MACRO = re.compile(r"^\.(?:B|I|BI|IB|BR|RB|IR|RI)\b")


def help_options(program):
    """Long name -> (short name or None, whether it takes a value), from PROGRAM --help."""
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    options = {}
    for line in text.splitlines():
        match = HELP_LINE.match(line)
        if match:
            short, name, value = match.groups()
            options[name] = (short, value is not None)
    return options


def page_tags(page):
    """The tag line of every .TP entry of the page's OPTIONS section."""
    lines = open(page, encoding="utf-8").read().splitlines()
    section = None
    for index, line in enumerate(lines):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif section == "OPTIONS" and line == ".TP" and index + 1 < len(lines):
            yield lines[index + 1]


def page_options(page):
    """Long name -> (short name or None, whether it takes a value), from the page's tags."""
    options = {}
    for tag in page_tags(page):
        if not FONT_MACRO.match(tag):
            raise ValueError("%s: an option's tag without a font macro: %r" % (page, tag))
        words = tag.split(None, 1)[1].replace("\\-", "-").replace('"', " ").replace(",", " ")
        names = [word for word in words.split() if word.startswith("-")]
        values = [word for word in words.split() if not word.startswith("-")]
        long_names = [name for name in names if name.startswith("--")]
        shorts = [name for name in names if not name.startswith("--")]
        if len(long_names) != 1 or len(shorts) > 1:
            raise ValueError("%s: cannot read the option tag %r" % (page, tag))
        options[long_names[0]] = (shorts[0] if shorts else None, bool(values))
    return options


def describe(entry):
    if entry is None:
        return "missing"
    short, valued = entry
    return "%s%s" % (short + ", " if short else "", "takes a value" if valued else "flag")


def main():
    program, page = sys.argv[1], sys.argv[2]
    in_help, in_page = help_options(program), page_options(page)
    if not in_help or not in_page:
        print("FAILED: no options found (--help: %d, page: %d)" % (len(in_help), len(in_page)))
        return 1
    failures = 0
    print("%-22s %-24s %s" % ("option", "--help", "manual page"))
    for name in sorted(set(in_help) | set(in_page)):
        entry_help, entry_page = in_help.get(name), in_page.get(name)
        mark = "" if entry_help == entry_page else "   <- differs"
        failures += bool(mark)
        print("%-22s %-24s %s%s" % (name, describe(entry_help), describe(entry_page), mark))
    if failures:
        print("FAILED: %d options differ between --help and %s" % (failures, page))
        return 1
    print("the %d options agree" % len(in_help))
    return 0


if __name__ == "__main__":
    sys.exit(main())
