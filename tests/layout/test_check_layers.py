#!/usr/bin/env python3
"""The layer check on the real tree, and on small trees that each hold one include."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]

# (the including file, the header it includes, whether the check must refuse it)
CASES = [
    ("link/CCommandSocket.cpp", "engine/CUpgrader.h", True),
    ("engine/CUpgrader.cpp", "frontend/CProgressModel.h", True),
    ("engine/CTransferPhase.cpp", "platform/posix/CCurlInternet.h", True),
    ("link/CSessionProtocol.cpp", "platform/win32/CWinInet.h", True),
    ("frontend/CProgressModel.cpp", "windows/CProgressDlg.h", True),
    ("frontend/CProgressModel.cpp", "terminal/CTerminalApp.h", True),
    ("terminal/CTerminalApp.cpp", "windows/CUpgraderApp.h", True),
    ("terminal/CTerminalApp.cpp", "platform/win32/CWinInet.h", True),
    ("platform/Socket.cpp", "link/CCommandSocket.h", True),
    ("platform/posix/CCurlInternet.cpp", "engine/CUpgrader.h", True),
    ("browser/CBrowserCheck.cpp", "engine/CUpgrader.h", True),
    ("engine/CUpgrader.cpp", "link/CCommandSocket.h", False),
    ("engine/CUpgrader.cpp", "browser/CBrowserCheck.h", False),
    ("frontend/CProgressModel.cpp", "platform/UpgradeMessages.h", False),
    ("windows/CUpgraderApp.cpp", "platform/win32/CWin32Application.h", False),
    ("terminal/CTerminalApp.cpp", "platform/posix/CSteadyClock.h", False),
    ("resources/CorvaneUpgrader.rc", "frontend/DialogTexts.h", False),
    ("browser/win32/BrowserExports.cpp", "sdk/browser.h", False),
]


class LayerCheckTest(unittest.TestCase):
    def test_the_source_tree_has_no_upward_include(self):
        self.assertEqual(list(check_layers.violations(SOURCE_ROOT)), [])

    def test_each_include_is_judged_by_the_table(self):
        for including, included, refused in CASES:
            with self.subTest(including=including, included=included):
                with tempfile.TemporaryDirectory() as root:
                    file = pathlib.Path(root, including)
                    file.parent.mkdir(parents=True)
                    file.write_text(f'#include "{included}"\n#include <string>\n')
                    found = list(check_layers.violations(root))
                    self.assertEqual(len(found), 1 if refused else 0, found)
                    if refused:
                        self.assertIn(included, found[0])

    def test_the_command_fails_on_an_upward_include(self):
        with tempfile.TemporaryDirectory() as root:
            file = pathlib.Path(root, "link/CBad.cpp")
            file.parent.mkdir(parents=True)
            file.write_text('#include "engine/CUpgrader.h"\n')
            self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
            self.assertEqual(check_layers.main(["check_layers.py", str(SOURCE_ROOT)]), 0)


if __name__ == "__main__":
    unittest.main()
