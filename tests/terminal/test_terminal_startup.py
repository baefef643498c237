#!/usr/bin/env python3
"""corvane-upgrade's start-up, before anything is sent: its options, the package checks with the
Windows program's messages, and the introduction's question. Every case ends before the run, so
nothing here touches a network (the introduction is answered with Cancel or not at all).

A package that fails its checks is reported on standard error, and this is shown with standard
input closed and the answers given as options; the introduction's answers are typed at a
pseudo-terminal, since without a terminal nothing is read from standard input."""
import io
import os
import subprocess
import tempfile
import unittest

import pexpect

PROGRAM = os.environ.get("CORVANE_UPGRADE", "")
TRY_HELP = "Try 'corvane-upgrade --help' for more information.\n"
PREFIX = "Corvane upgrade utility - "
CANNOT_OPEN = PREFIX + "Cannot open file"
CANNOT_READ = PREFIX + "Cannot read file"
COPY_AGAIN = " The file may be corrupted. Copy the upgrade package again and run the Corvane " \
    "upgrade utility again."
CANNOT_OPEN_LIST = ("\n[%s]\nCannot open the file that contains the list of required files. The "
                    "file may be missing or corrupted. Restart your computer and run the Corvane "
                    "upgrade utility again.\n" % CANNOT_OPEN)
LIST_LINE_TOO_LONG = ("\n[%s]\nA line of the file that contains the list of required files is "
                      "longer than 512 characters.%s\n" % (CANNOT_READ, COPY_AGAIN))
# What a file of the package folder is besides a text: a folder, a pipe, a link to a path.
FOLDER = ("folder",)
PIPE = ("pipe",)


def link(target):
    return ("link", target)
INTRO = ("\n[Corvane Upgrade Utility]\nThis utility will upgrade your Corvane software to "
         "version %s.\n")
QUESTION = "OK or Cancel? [OK] "


def missing(name):
    return "\n[%s]\nA required file named %s is missing.\n" % (CANNOT_OPEN, name)


def refused(name, problem, title=CANNOT_OPEN):
    return "\n[%s]\nA required file named %s %s\n" % (title, name, problem)


NOT_READABLE = ("cannot be read. The file or its disk may be damaged. Copy the upgrade package "
                "again and run the Corvane upgrade utility again.")
IMAGE_LISTED = {"RequiredFiles.txt": "corvane.sys\r\n", "UpgradeVersionNumber.txt": "4.3.0\n"}
# The two files every run sends, which the package check looks for whatever the list says.
SENT = {"corvane.sys": "image", "cui.tar": "archive"}


# (files of the package folder, answers typed, exit status, what is printed); None for the
# answers: the end of the input (Ctrl-D).
CASES = {
    "no list": ({}, "", 2, missing("RequiredFiles.txt")),
    "a listed file is missing": (
        {"RequiredFiles.txt": "corvane.sys\r\ncui.tar\r\n", "corvane.sys": ""}, "", 2,
        missing("cui.tar")),
    # A blank line between two names is the missing empty name; blank lines after the last name
    # are skipped (they used to be reported as well).
    "a blank line is a missing empty name": (
        {"RequiredFiles.txt": "corvane.sys\n\ncui.tar\n", "corvane.sys": ""}, "", 2, missing("")),
    "trailing blank lines are skipped": (
        dict(SENT, **{"RequiredFiles.txt": "corvane.sys\r\n\r\n\n",
                      "UpgradeVersionNumber.txt": "4.3.0\n"}), "c\n", 1, INTRO % "4.3.0"),
    # Hostile package files: each ends before the run with its message and status 2.
    "the image is a folder": (
        dict(IMAGE_LISTED, **{"corvane.sys": FOLDER}), "", 2,
        refused("corvane.sys", "is a folder, not a file.")),
    "the image is a pipe": (
        dict(IMAGE_LISTED, **{"corvane.sys": PIPE}), "", 2,
        refused("corvane.sys", "is not an ordinary file.")),
    "the image is a device": (
        dict(IMAGE_LISTED, **{"corvane.sys": link("/dev/zero")}), "", 2,
        refused("corvane.sys", "is not an ordinary file.")),
    "the image is a dangling link": (
        dict(IMAGE_LISTED, **{"corvane.sys": link("/nonexistent/corvane.sys")}), "", 2,
        missing("corvane.sys")),
    "the image cannot be read": (
        dict(IMAGE_LISTED, **{"corvane.sys": link("/proc/self/mem")}), "", 2,
        refused("corvane.sys", NOT_READABLE, CANNOT_READ)),
    "the image fails after its first bytes": (
        dict(IMAGE_LISTED, **{"corvane.sys": link("/sys/class/net/lo/speed")}), "", 2,
        refused("corvane.sys", NOT_READABLE, CANNOT_READ)),
    "the list never ends": (
        {"RequiredFiles.txt": link("/dev/zero"), "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 2,
        CANNOT_OPEN_LIST),
    "the list is a pipe": (
        {"RequiredFiles.txt": PIPE, "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 2,
        CANNOT_OPEN_LIST),
    "a line of 50 MB": (
        {"RequiredFiles.txt": "x" * (50 << 20), "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 2,
        LIST_LINE_TOO_LONG),
    "a list of 1001 lines": (
        {"RequiredFiles.txt": "corvane.sys\n" * 1001, "corvane.sys": "image",
         "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 2,
        "\n[%s]\nThe file that contains the list of required files has more than 1000 lines.%s\n"
        % (CANNOT_READ, COPY_AGAIN)),
    "a version line of 10 MB": (
        dict(SENT, **{"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": "4" * (10 << 20)}),
        "", 2,
        "\n[%s]\nThe first line of the upgrade version number file is longer than 512 "
        "characters.%s\n" % (CANNOT_READ, COPY_AGAIN)),
    "the listed file is reported before the version file": (
        {"RequiredFiles.txt": "gone\n"}, "", 2, missing("gone")),
    "no version file": (
        dict(SENT, **{"RequiredFiles.txt": ""}), "", 2,
        "\n[%sCannot open file]\nCannot open the upgrade version number file. The file may be "
        "missing or corrupted. Restart your computer and run the Corvane upgrade utility again.\n"
        % PREFIX),
    "Cancel at the introduction": (
        dict(SENT, **{"RequiredFiles.txt": "", "UpgradeVersionNumber.txt":
                      " 4.3.0 \r\nignored\r\n"}), "c\n", 1, INTRO % " 4.3.0 "),
    # No Corvane reports an empty version: such a run could only end in its Failure box.
    "an empty version": (
        dict(SENT, **{"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": ""}), "", 2,
        "\n[%s]\nThe upgrade version number file names no version: its first line is empty.%s\n"
        % (CANNOT_READ, COPY_AGAIN)),
    "the image is sent though the list leaves it out": (
        {"RequiredFiles.txt": "cui.tar\r\n", "cui.tar": "archive",
         "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 2, missing("corvane.sys")),
    "a UTF-8 mark is no part of the version": (
        dict(SENT, **{"RequiredFiles.txt": "\ufeffcorvane.sys\r\n",
                      "UpgradeVersionNumber.txt": "\ufeff4.3.0\r\n"}), "c\n", 1,
        INTRO % "4.3.0"),
    "ended input is Cancel": (
        dict(SENT, **{"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": "4.3.0\n"}), None, 1,
        INTRO % "4.3.0"),
}


def make_entry(path, content):
    if content == FOLDER:
        os.mkdir(path)
    elif content == PIPE:
        os.mkfifo(path)
    elif isinstance(content, tuple):
        os.symlink(content[1], path)
    else:
        with open(path, "w", newline="", encoding="utf-8") as stream:
            stream.write(content)


class StartupTest(unittest.TestCase):
    def package(self, files):
        folder = tempfile.TemporaryDirectory(prefix="corvane-terminal-start.")
        self.addCleanup(folder.cleanup)
        for name, content in files.items():
            make_entry(os.path.join(folder.name, name), content)
        return folder.name

    def run_in(self, files, answers, arguments=(), **options):
        package = self.package(files)
        return subprocess.run([PROGRAM] + list(arguments), cwd=package, input=answers,
                              text=True, capture_output=True, timeout=30, **options)

    def run_at_terminal(self, files, answers):
        """The program at a pseudo-terminal; returns its exit status and what it showed."""
        child = pexpect.spawn(PROGRAM, cwd=self.package(files), encoding="utf-8", timeout=30)
        shown = io.StringIO()
        child.logfile_read = shown
        if answers is None:
            child.expect_exact(QUESTION)
            child.sendeof()
        elif answers:
            child.expect_exact(QUESTION)
            child.send(answers)
        child.expect(pexpect.EOF)
        child.close()
        return child.exitstatus, shown.getvalue().replace("\r", "")

    def test_package_checks_and_introduction(self):
        for name, (files, answers, status, shown) in CASES.items():
            with self.subTest(name):
                if status == 2:
                    result = subprocess.run(
                        ["/bin/sh", "-c", 'exec "$0" "$@" <&-', PROGRAM, "--yes", "--user",
                         "admin", "--password-file", "/dev/null"],
                        cwd=self.package(files), text=True, capture_output=True, timeout=30)
                    self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                    self.assertIn(shown, result.stderr)
                    self.assertEqual(result.stdout, "")
                    output = result.stderr
                else:
                    code, output = self.run_at_terminal(files, answers)
                    self.assertEqual(code, status, output)
                    self.assertIn(shown, output)
                self.assertEqual(QUESTION in output, status == 1)
                self.assertNotIn("Finding Corvane", output)

    def test_options(self):
        for arguments, status, stream, text in (
                (["--version"], 0, "stdout", "corvane-upgrade 1.2.0\n"),
                (["--help"], 0, "stdout", "Usage: corvane-upgrade [OPTION]...\n"),
                (["-h"], 0, "stdout", "Usage: corvane-upgrade [OPTION]...\n"),
                (["-yh"], 0, "stdout", "Usage: corvane-upgrade [OPTION]...\n"),
                (["--", "--help"], 2, "stderr", "corvane-upgrade: unexpected argument '--help'\n"),
                (["--log"], 2, "stderr", "corvane-upgrade: option '--log' needs a value\n"),
                (["--fast"], 2, "stderr", "corvane-upgrade: unknown option '--fast'\n" + TRY_HELP),
                (["-yq"], 2, "stderr",
                 "corvane-upgrade: unknown option '-q' in '-yq'\n" + TRY_HELP),
                (["--address", "corvane.local"], 2, "stderr",
                 "corvane-upgrade: --address needs an IPv4 address, four numbers from 0 to 255 "
                 "separated by dots: 'corvane.local' is none\n"),
                (["--help", "x"], 2, "stderr", "unexpected argument 'x'")):
            with self.subTest(arguments):
                result = self.run_in({}, "", arguments)
                self.assertEqual(result.returncode, status)
                self.assertIn(text, getattr(result, stream))
                # A refused option is told in one line and a pointer to the help, no more.
                if status == 2 and text.endswith(TRY_HELP):
                    self.assertEqual(result.stderr, text)
        # "--" alone ends the options: the run starts, and here, without a terminal or a package,
        # ends at once, the missing package first, with the folder it was looked for in.
        package = self.package({})
        result = subprocess.run([PROGRAM, "--"], cwd=package, stdin=subprocess.DEVNULL,
                                text=True, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn(missing("RequiredFiles.txt"), result.stderr)
        self.assertIn("corvane-upgrade: the upgrade package in %s is not complete" % package,
                      result.stderr)
        self.assertNotIn("there is no terminal on standard input", result.stderr)

    def test_help_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([PROGRAM, "--help"], stdout=full, stderr=subprocess.PIPE,
                                    text=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "corvane-upgrade: cannot write to standard output: No "
                                        "space left on device\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
