#!/usr/bin/env python3
"""corvane-upgrade's start-up, before anything is sent: its options, the package checks with the
Windows program's messages, and the introduction's question. Every case ends before the run, so
nothing here touches a network (the introduction is answered with Cancel or not at all)."""
import os
import subprocess
import tempfile
import unittest

PROGRAM = os.environ.get("CORVANE_UPGRADE", "")
PREFIX = "Corvane upgrade utility - "
CANNOT_OPEN = PREFIX + "Cannot open file"
INTRO = ("\n[Corvane Upgrade Utility]\nThis utility will upgrade your Corvane software to "
         "version %s.\n")
QUESTION = "OK or Cancel? [OK] "


def missing(name):
    return "\n[%s]\nA required file named %s is missing.\n" % (CANNOT_OPEN, name)


# (files of the package folder, answers typed, exit status, what is printed)
CASES = {
    "no list": ({}, "", 2, missing("RequiredFiles.txt")),
    "a listed file is missing": (
        {"RequiredFiles.txt": "corvane.sys\r\ncui.tar\r\n", "corvane.sys": ""}, "", 2,
        missing("cui.tar")),
    "a blank line is a missing empty name": (
        {"RequiredFiles.txt": "corvane.sys\n\n", "corvane.sys": ""}, "", 2, missing("")),
    "the listed file is reported before the version file": (
        {"RequiredFiles.txt": "gone\n"}, "", 2, missing("gone")),
    "no version file": (
        {"RequiredFiles.txt": ""}, "", 2,
        "\n[%sCannot open file]\nCannot open the upgrade version number file. The file may be "
        "missing or corrupted. Restart your computer and run the Corvane upgrade utility again.\n"
        % PREFIX),
    "Cancel at the introduction": (
        {"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": " 4.3.0 \r\nignored\r\n"}, "c\n",
        1, INTRO % " 4.3.0 "),
    "an empty version": (
        {"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": ""}, "cancel\n", 1, INTRO % ""),
    "ended input is Cancel": (
        {"RequiredFiles.txt": "", "UpgradeVersionNumber.txt": "4.3.0\n"}, "", 1,
        INTRO % "4.3.0"),
}


class StartupTest(unittest.TestCase):
    def run_in(self, files, answers, arguments=()):
        with tempfile.TemporaryDirectory(prefix="corvane-terminal-start.") as package:
            for name, text in files.items():
                with open(os.path.join(package, name), "w", newline="") as stream:
                    stream.write(text)
            return subprocess.run([PROGRAM] + list(arguments), cwd=package, input=answers,
                                  text=True, capture_output=True, timeout=30)

    def test_package_checks_and_introduction(self):
        for name, (files, answers, status, shown) in CASES.items():
            with self.subTest(name):
                result = self.run_in(files, answers)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(shown, result.stdout)
                self.assertEqual(result.stderr, "")
                self.assertEqual(QUESTION in result.stdout, status == 1)
                self.assertNotIn("Finding Corvane", result.stdout)

    def test_options(self):
        for arguments, status, stream, text in (
                (["--version"], 0, "stdout", "corvane-upgrade 1.2.0\n"),
                (["--help"], 0, "stdout", "Usage: corvane-upgrade [--json] [--log FILE]\n"),
                (["--log"], 2, "stderr", "corvane-upgrade: a file name must follow '--log'\n"),
                (["--fast"], 2, "stderr", "corvane-upgrade: unknown argument '--fast'\n"),
                (["--help", "x"], 2, "stderr", "unknown argument '--help'")):
            with self.subTest(arguments):
                result = self.run_in({}, "", arguments)
                self.assertEqual(result.returncode, status)
                self.assertIn(text, getattr(result, stream))


if __name__ == "__main__":
    unittest.main(verbosity=2)
