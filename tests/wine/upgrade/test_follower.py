#!/usr/bin/env python3
"""The follower of upgrade_session against a scripted desktop instead of the robot under Wine:
windows that close on the program's time, between the robot finding them and using them. The
robot's session (RobotSession.run and the Robot's commands) is the real one; only the robot's
process is played here, answering in its own line format."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upgrade_session as us  # noqa: E402

SUCCESS = us.BOX_PREFIX + "Success"
SUCCESS_TEXT = "Your Corvane has been successfully upgraded to version 4.3.0."
PROGRESS_HANDLE, BOX_HANDLE = "0x2005C", "0x3007A"


class Desktop:
    """The program's windows as the robot sees them. Pressing the box's OK closes the box; the
    progress window then closes after `listings_left` more listings of the windows, so that
    with 1 it is still listed but destroyed before the next command reaches it."""

    def __init__(self, listings_left, box_closes_itself=False):
        self.windows = {PROGRESS_HANDLE: (us.PROGRESS, "#32770"),
                        BOX_HANDLE: (SUCCESS, "#32770")}
        self.listings_left = listings_left
        self.box_closes_itself = box_closes_itself
        self.closing = False
        self.current = None

    def answer(self, command):
        verb, _, rest = command.partition(" ")
        if verb == "windows":
            return self.listing()
        if verb == "use":
            if not re.fullmatch(r"0x[0-9A-F]+", rest):
                return ["fail usage: use HWND (a window)"]
            if rest not in self.windows:
                return ["fail gone " + rest]
            self.current = rest
            return ["window %s" % rest, "ok"]
        if self.current not in self.windows:
            return ["fail no current window"]
        if verb == "text":
            return ['text %s "Rebooting Corvane"' % rest, "ok"]
        if verb == "wait-box":
            return ['box %s title="%s" text="%s" buttons=OK icon=0 owner=0x0'
                    % (self.current, SUCCESS, SUCCESS_TEXT), "ok"]
        if verb == "press":
            del self.windows[self.current]
            self.closing = True
            return ["ok"]
        return ["fail unknown command " + verb]

    def listing(self):
        lines = ['window %s pid=1 thread=2 class="%s" caption="%s" visible=1 enabled=1 '
                 'owner=0x0' % (handle, class_name, caption)
                 for handle, (caption, class_name) in self.windows.items()]
        if self.closing:
            self.listings_left -= 1
            if self.listings_left == 0:
                self.windows.pop(PROGRESS_HANDLE, None)
        if self.box_closes_itself:
            self.windows.pop(BOX_HANDLE, None)
        return lines + ["ok"]


class RobotProcess:
    """Stands for the robot's process: commands in on stdin, answers out on stdout."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.answers = []
        self.stdin = self
        self.stdout = self

    def write(self, text):
        self.answers += [line + "\n" for line in self.desktop.answer(text.rstrip("\n"))]

    def flush(self):
        pass

    def readline(self):
        return self.answers.pop(0) if self.answers else ""


class FollowerTest(unittest.TestCase):
    def follow(self, desktop):
        follower = us.Follower(us.Robot(RobotProcess(desktop)), {}, poll_s=0)
        return follower, follower.run(limit_s=5)

    def test_a_window_that_closes_between_finding_and_using_it_ends_the_run(self):
        for listings_left in (1, 2, 3):
            with self.subTest(listings_left=listings_left):
                follower, ended = self.follow(Desktop(listings_left))
                self.assertTrue(ended, "the follower did not see the progress window go")
                self.assertEqual([(title, text) for _, title, text in follower.boxes],
                                 [(SUCCESS, SUCCESS_TEXT)])

    def test_a_box_that_closes_before_it_is_read_still_fails(self):
        with self.assertRaisesRegex(us.Failure, "closed before it was read"):
            self.follow(Desktop(1, box_closes_itself=True))

    def test_a_wrong_command_still_fails(self):
        robot = us.Robot(RobotProcess(Desktop(1)))
        with self.assertRaisesRegex(us.Failure, "usage"):
            robot.use("the-progress-window")


if __name__ == "__main__":
    unittest.main()
