#!/usr/bin/env python3
"""corvane-upgrade in hostile surroundings, against the simulator in the test bed's desk
namespace (ctest starts it there), with the test build whose clock runs 20 times faster.

Each case says what the appliance received (the simulator's transcript: nothing after the first
restart where the run must stop, never a short image), the exit status, and what the operator
saw. The unattended cases run with standard input closed and the answers given as options."""
import os
import re
import signal
import subprocess
import time
import unittest

import test_terminal_upgrade as tu
from test_terminal_upgrade import (CONFIRM_QUESTION, COPYING_IMAGE, INTRO_QUESTION, PROGRAM,
                                   TerminalRun, run_without_input, unattended_arguments,
                                   windows_run)

TERMINATED = "corvane-upgrade: SIGTERM: the upgrade stops at its next safe point"
HUNG_UP = "corvane-upgrade: SIGHUP: the terminal is gone"
MAIL_CHECKING_OFF = ("The Corvane was restarted with its mail checking switched off, and it "
                     "stays so. Run the upgrade again: a new run completes the upgrade and "
                     "switches mail checking back on.")
LOGIN_CANCELLED = "[Corvane login - cancel requested]\nTurn the Corvane off, then on again.\n"
COMPLETED = "corvane-upgrade: the upgrade completed: the Corvane reports the package version.\n"
SETTING = "Setting database variables"
RESTARTING = "Rebooting Corvane"
APP2 = "192.168.42.252"


def sent(sim):
    return windows_run.commands(sim)


def received(sim):
    """What reached the appliance: the transcript without the simulator's own start record."""
    return [r for r in sim.transcript() if r.get("service") != "sim"]


def signal_program(run, number):
    return lambda: os.kill(run.child.pid, number)


class EdgeTest(unittest.TestCase):
    """The fixtures of the whole-run tests: a package folder, the simulator, the checks of a
    full session."""

    setUp = tu.TerminalUpgradeTest.setUp
    tearDown = tu.TerminalUpgradeTest.tearDown
    start_simulator = tu.TerminalUpgradeTest.start_simulator
    check_full_run_received = tu.TerminalUpgradeTest.check_full_run_received

    def check_stopped_before_the_copy(self, sim):
        """Restarted once, asked for the version, and nothing more: no file, no setting."""
        commands = sent(sim)
        self.assertEqual(commands[:2], [b"cdb general system mailcheck 0\n", b"reboot\n"])
        self.assertEqual(commands.count(b"reboot\n"), 1, commands)
        self.assertFalse([c for c in commands if c.startswith(b"ddb ") or c == b"wdb general\n"])
        self.assertFalse(sim.records("ftp", "login"), "an FTP login was made")


class SignalTest(EdgeTest):
    def run_with_signal(self, at, number, answer_confirmation=True):
        """A whole interactive run that gets signal number when at (a pattern) first shows."""
        run = TerminalRun(self.package)
        if not answer_confirmation:
            del run.prompts[CONFIRM_QUESTION]
        status, output = run.answer_until_end([(at, signal_program(run, number))])
        return status, tu.ANSI.sub("", output)

    def test_term_during_the_copy_stops_after_the_whole_image(self):
        self.image_bytes = 600000
        # The image's copy crawls until the program has taken the signal.
        sim = self.start_simulator(windows_run.HOLD_IMAGE)
        run = TerminalRun(self.package)

        def terminate():
            os.kill(run.child.pid, signal.SIGTERM)
            run.child.expect_exact("Canceling")
            sim.release()
        status, output = run.answer_until_end([(re.escape(COPYING_IMAGE), terminate)])
        output = tu.ANSI.sub("", output)
        self.assertEqual(status, 1, output[-2000:])
        self.assertIn(TERMINATED, output)
        self.assertIn("Canceling", output)
        failures = []
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys"])
        self.assertEqual(failures, [])
        commands = sent(sim)
        self.assertEqual(commands.count(b"reboot\n"), 1, commands)
        self.assertFalse([c for c in commands if c.startswith(b"ddb ") or c == b"wdb general\n"])

    def test_term_during_the_first_restart_ends_at_once(self):
        """Nothing is copied yet and the Corvane only restarts: the run ends at once instead of
        waiting out the restart to cancel its confirmation, and says what it left."""
        sim = self.start_simulator()
        run = TerminalRun(self.package)
        sent_at = []

        def terminate():
            sent_at.append(time.monotonic())
            os.kill(run.child.pid, signal.SIGTERM)

        status, output = run.answer_until_end([(re.escape(RESTARTING), terminate)])
        waited = time.monotonic() - sent_at[0]
        output = tu.ANSI.sub("", output)
        self.assertEqual(status, 1, output[-2000:])
        self.assertLess(waited, 5, "SIGTERM in the restart took %.1f s to end the run" % waited)
        self.assertIn(TERMINATED, output)
        self.assertIn("SIGTERM during the Corvane's restart: the run ends now", output)
        self.assertIn("corvane-upgrade: the upgrade did not complete. " + MAIL_CHECKING_OFF,
                      output)
        self.assertNotIn("[%s]" % tu.us.VERIFY, output)
        self.check_stopped_before_the_copy(sim)

    def test_term_during_the_settings_lets_the_run_end(self):
        sim = self.start_simulator()
        status, output = self.run_with_signal(re.escape(SETTING), signal.SIGTERM)
        self.assertEqual(status, 0, output[-2000:])
        self.assertIn(TERMINATED, output)
        self.assertIn(tu.box("Success", windows_run.SUCCESS_TEXT), output)
        self.assertIn(COMPLETED, output)
        self.check_full_run_received(sim)

    def test_hup_at_the_login_cancels_it(self):
        sim = self.start_simulator()
        run = TerminalRun(self.package)
        del run.prompts["Name: "]
        status, output = run.answer_until_end([("Name: ", signal_program(run, signal.SIGHUP))])
        self.assertEqual(status, 1, output[-2000:])
        self.assertIn(LOGIN_CANCELLED, tu.ANSI.sub("", output))
        self.assertFalse(sim.records("cmd", "username"), "a name was sent")
        self.assertFalse(sim.records("cmd", "command"), "a command was sent")

    def test_hup_during_the_copy_lets_the_run_end(self):
        self.image_bytes = 600000
        # The image's copy crawls until the program has said what it does with the signal, so
        # that the signal comes during the copy however slow the machine.
        sim = self.start_simulator(windows_run.HOLD_IMAGE)
        run = TerminalRun(self.package)

        def hang_up():
            os.kill(run.child.pid, signal.SIGHUP)
            run.child.expect_exact(HUNG_UP)
            sim.release()
        status, output = run.answer_until_end([(re.escape(COPYING_IMAGE), hang_up)])
        output = tu.ANSI.sub("", output)
        self.assertEqual(status, 0, output[-2000:])
        self.assertIn(HUNG_UP, output)
        self.check_full_run_received(sim)

    def test_term_at_the_password_puts_the_echo_back(self):
        sim = self.start_simulator()
        run = TerminalRun(self.package)
        del run.prompts["Password: "]
        for prompt, answer in ((INTRO_QUESTION, ""), ("Name: ", "admin")):
            run.child.expect_exact(prompt)
            run.child.sendline(answer)
        run.child.expect_exact("Password: ")
        self.assertFalse(run.child.getecho(), "the echo is on at the password prompt")
        os.kill(run.child.pid, signal.SIGTERM)
        run.child.expect_exact(LOGIN_CANCELLED.split("\n")[1])
        self.assertTrue(wait_for_echo(run.child, True), "the echo stayed off")
        status, output = run.answer_until_end()
        self.assertEqual(status, 1, output[-2000:])
        self.assertFalse(sim.records("cmd", "username"), "a name was sent")

    def test_stop_and_resume_at_the_password_keeps_it_hidden(self):
        """Ctrl-Z at the password prompt and fg, in an interactive shell with job control: the
        shell turns the echo on for itself; resumed, the prompt turns it off again."""
        sim = self.start_simulator()
        shell = tu.pexpect.spawn("/bin/bash", ["--norc", "--noprofile", "--noediting", "-i"], cwd=self.package,
                                 encoding="utf-8", timeout=tu.LIMIT_S, dimensions=(40, 120),
                                 env=dict(os.environ, PS1="shell$ "))
        shell.expect_exact("shell$ ")
        shell.sendline(PROGRAM)
        for prompt, answer in ((INTRO_QUESTION, ""), ("Name: ", "admin")):
            shell.expect_exact(prompt)
            shell.sendline(answer)
        shell.expect_exact("Password: ")
        shell.sendcontrol("z")
        shell.expect_exact("shell$ ")
        self.assertTrue(shell.getecho(), "the shell did not take its own mode back")
        shell.sendline("fg")
        self.assertTrue(wait_for_echo(shell, False), "the echo is on after fg")
        shell.sendline("corvane")
        shell.expect_exact(CONFIRM_QUESTION)
        self.assertNotIn("corvane", shell.before.replace("corvane-upgrade", ""))
        shell.sendline("")
        # A job that was stopped leaves the rest of its command line: ask for its status after.
        shell.expect_exact("shell$ ")
        shell.sendline("echo status=$?")
        shell.expect(r"status=(\d+)")
        status = int(shell.match.group(1))
        shell.sendline("exit")
        shell.expect(tu.pexpect.EOF)
        self.assertEqual(status, 0)
        self.check_full_run_received(sim)

    def test_dead_output_lets_the_run_end_and_tells_it_on_standard_error(self):
        sim = self.start_simulator()
        result = subprocess.run(
            ["/bin/bash", "-c", '"$0" "$@" <&- | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}',
             PROGRAM] + unattended_arguments(self.package),
            cwd=self.package, capture_output=True, text=True, timeout=tu.LIMIT_S)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stderr.endswith(COMPLETED), result.stderr)
        self.check_full_run_received(sim)


def wait_for_echo(child, wanted, limit_s=5.0):
    """Whether the terminal's echo becomes wanted within limit_s."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if child.getecho() == wanted:
            return True
        time.sleep(0.05)
    return False


class SurroundingsTest(EdgeTest):
    def test_closed_and_endless_inputs_without_options_end_at_once(self):
        sim = self.start_simulator()
        missing = ("corvane-upgrade: there is no terminal on standard input to answer the "
                   "questions: give --yes, --user, --password-file\n")
        for name, shell in (("closed", '"$0" <&-'), ("endless", 'yes | "$0"'),
                            ("endless blank", "yes '' | \"$0\"")):
            with self.subTest(name):
                result = subprocess.run(["/bin/bash", "-c", shell, PROGRAM], cwd=self.package,
                                        capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 2)
                self.assertRegex(result.stderr.decode(),
                                 "^" + re.escape(missing) + r"The log of this run is \S+\.log\n$")
                self.assertEqual(result.stdout, b"")
        self.assertEqual(received(sim), [], "something reached the network")

    def test_output_to_a_file_gets_lines_and_no_questions(self):
        sim = self.start_simulator()
        run = TerminalRun(self.package, shell='"$0" "$@" > log.txt')
        status, shown = run.answer_until_end()
        with open(os.path.join(self.package, "log.txt")) as stream:
            logged = stream.read()
        self.assertEqual(status, 0, logged[-2000:])
        for question in (INTRO_QUESTION, "Name: ", "Password: ", CONFIRM_QUESTION):
            self.assertIn(question, shown)
            self.assertNotIn(question, logged)
        self.assertTrue(logged.endswith("\n"))
        lines = logged.split("\n")
        self.assertEqual([line for line in lines if line in windows_run.FULL_RUN_STATUSES],
                         windows_run.FULL_RUN_STATUSES)
        self.assertIn(tu.box("Success", windows_run.SUCCESS_TEXT), logged)
        self.check_full_run_received(sim)

    def test_narrow_and_dumb_terminals(self):
        tu.us.make_package(self.package, tu.NEW, self.image_bytes, 120000)
        for name, dimensions, term in (("12 columns", (40, 12), "xterm"),
                                       ("dumb", (40, 120), "dumb")):
            with self.subTest(name), tu.us.Simulator("", appliance="app1",
                                                     time_scale=tu.TIME_SCALE) as sim:
                run = TerminalRun(self.package, dimensions=dimensions,
                                  env=dict(os.environ, TERM=term))
                status, output = run.answer_until_end()
                self.assertEqual(status, 0, output[-2000:])
                if term == "dumb":
                    self.assertNotIn("\x1b", output)
                    self.assertIn("\nFinding Corvane\n", output)
                else:
                    # Every line of the block is cut to the width less one, so none wraps and
                    # each redraw goes back over exactly the rows it drew.
                    block = [line for line in tu.screen_lines(output)
                             if line.startswith(("[#", "[-", "Upgrading"))]
                    self.assertTrue(block, "no progress drawn")
                    self.assertLessEqual(max(len(line) for line in block), 11, block[:5])
                self.check_full_run_received(sim)

    def test_escape_sequences_from_the_appliance_are_shown_printable(self):
        hostile = r"4.2\x1b]0;pwned\x07\x1b[2J"
        sim = self.start_simulator("version = %s\nversion_after = %s\n" % (hostile, hostile))
        result = run_without_input(self.package, unattended_arguments(self.package))
        self.assertEqual(result.returncode, 1, result.stderr)
        for raw in (b"\x1b", b"\x07"):
            self.assertNotIn(raw, result.stdout)
            self.assertNotIn(raw, result.stderr)
        shown = result.stdout.decode()
        visible = r"4.2\x1b]0;pwned\x07\x1b[2J"
        self.assertIn("The Corvane with version %s was found" % visible, shown)
        self.assertIn("currently running version %s\n\nPlease run the upgrader again." % visible,
                      shown)
        self.assertEqual(len(sim.records("ftp", "stored")), 2)


class UnattendedTest(EdgeTest):
    def test_whole_upgrade_with_standard_input_closed(self):
        sim = self.start_simulator()
        result = run_without_input(self.package, unattended_arguments(self.package), text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
        # Nothing to complain of: standard error only names the run's log.
        self.assertRegex(result.stderr, r"^The log of this run is \S+\.log\n$")
        self.assertIn("[Corvane Upgrade Utility]\nThis utility will upgrade your Corvane software "
                      "to version %s.\n" % tu.NEW, result.stdout)
        self.assertIn(tu.box("Success", windows_run.SUCCESS_TEXT), result.stdout)
        self.assertNotIn("corvane\n", result.stdout)
        self.check_full_run_received(sim)

    def test_missing_answers_and_a_password_open_to_others_end_before_the_network(self):
        sim = self.start_simulator()
        password = tu.password_file(self.package)
        open_file = os.path.join(self.package, "open-password")
        with open(open_file, "w") as stream:
            stream.write("corvane\n")
        os.chmod(open_file, 0o644)
        cases = (
            ([], "give --yes, --user, --password-file"),
            (["--yes"], "give --user, --password-file"),
            (["--user", "admin", "--password-file", password], "give --yes"),
            (["--yes", "--user", "admin"], "give --password-file"),
            (["--yes", "--user", "admin", "--password-file", open_file],
             "the password file %s is open to other users (mode 0644); make it private: "
             "chmod 600 %s" % (open_file, open_file)),
            (["--yes", "--user", "a" * 31, "--password-file", password],
             "the name given by --user is longer than 30 characters"),
        )
        for arguments, message in cases:
            with self.subTest(arguments):
                result = run_without_input(self.package, arguments, text=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("corvane\n", result.stdout + result.stderr)
        self.assertEqual(received(sim), [], "something reached the network")

    def test_unfound_corvane_without_a_terminal_names_the_address_option(self):
        # Only app2 runs, silent to the search; nothing answers at the factory address.
        us = tu.us
        us.make_package(self.package, tu.NEW, self.image_bytes, 120000)
        sim = us.Simulator("presence = none\naddress_reply = none\n", appliance="app2",
                           time_scale=tu.TIME_SCALE)
        self.addCleanup(sim.close)
        result = run_without_input(self.package, unattended_arguments(self.package), text=True)
        self.assertEqual(result.returncode, 2, result.stdout[-2000:] + result.stderr)
        self.assertIn("the Corvane was not found, and there is no terminal to ask: give "
                      "--address", result.stderr)
        self.assertTrue(sim.records("udp", "datagram"), "no search was made")
        self.assertFalse(sim.records("cmd"), "the command service was reached")

    def test_refused_login_without_a_terminal_is_not_asked_again(self):
        sim = self.start_simulator("refuse_logins = 1\n")
        result = run_without_input(self.package, unattended_arguments(self.package), text=True)
        self.assertEqual(result.returncode, 1, result.stdout[-2000:] + result.stderr)
        self.assertIn("corvane-upgrade: the Corvane refused the name and password given\n",
                      result.stderr)
        self.assertIn(LOGIN_CANCELLED, result.stdout)
        self.assertEqual([tu.us.Simulator.raw(r["text"]) for r in sim.records("cmd", "password")],
                         [b"corvane\n"])
        self.assertFalse(sim.records("cmd", "command"), "a command was sent")

    def test_two_appliances_side_by_side_and_one_appliance_twice(self):
        sim1 = self.start_simulator()
        sim2 = tu.us.Simulator("", appliance="app2", time_scale=tu.TIME_SCALE)
        self.addCleanup(sim2.close)
        # The first reads its password from a file, the second from standard input.
        runs = [subprocess.Popen(["/bin/sh", "-c", 'exec "$0" "$@" <&-', PROGRAM, "--address",
                                  sim1.address] + unattended_arguments(self.package),
                                 cwd=self.package, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True),
                subprocess.Popen([PROGRAM, "--address", APP2, "--user", "admin",
                                  "--password-file", "-", "--yes"], cwd=self.package,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)]
        runs[1].stdin.write("corvane\n")
        runs[1].stdin.close()
        runs[1].stdin = None  # written and closed: communicate has nothing more to send
        self.addCleanup(lambda: [run.kill() for run in runs if run.poll() is None])
        sim2.wait_for("cmd", "command")
        for address, message in (("192.168.042.252", "corvane-upgrade: another run is upgrading "
                                  "the Corvane at 192.168.042.252\n"),
                                 (None, tu.SEARCHING_ALONE)):
            second = run_without_input(
                self.package, (["--address", address] if address else []) +
                unattended_arguments(self.package), text=True, timeout=10)
            self.assertEqual((second.returncode, second.stdout), (2, ""))
            self.assertEqual(second.stderr, message)
        for run in runs:
            out, err = run.communicate(timeout=tu.LIMIT_S)
            self.assertNotIn("corvane\n", out + err)
            self.assertEqual(run.returncode, 0, out[-2000:] + err)
        for sim in (sim1, sim2):
            failures = []
            windows_run.check_stored(failures, sim, self.package, ["corvane.sys", "cui.tar"])
            windows_run.check_full_session(failures, sim)
            self.assertEqual(failures, [])
            self.assertEqual(sim.records("udp", "datagram"), [], "a search was made")
            self.assertEqual(len(sim.records("cmd", "opening")), 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
