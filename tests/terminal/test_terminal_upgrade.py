#!/usr/bin/env python3
"""corvane-upgrade's whole run against the simulator in the test bed's desk namespace (ctest
starts it there), through a pseudo-terminal that types the operator's answers (pexpect), or
through pipes. The program is the test build whose clock runs 20 times faster (CORVANE_UPGRADE);
the simulator runs at the same scale.

What the appliance receives is checked with the same checks as the Windows program's whole-run
tests: the datagrams, the opening byte and the logins, the commands in their order, the files
byte for byte."""
import io
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import pexpect

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "wine", "upgrade"))
import run_upgrade_test as windows_run  # noqa: E402
import upgrade_session as us  # noqa: E402

PROGRAM = os.environ.get("CORVANE_UPGRADE", "")
TIME_SCALE = 20
OLD, NEW = windows_run.OLD, windows_run.NEW
ANSI = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
INTRO_QUESTION = "OK or Cancel? [OK] "
CONFIRM_QUESTION = "Upgrade or Cancel? [Upgrade] "
CANCEL_QUESTION = "Yes or No? [Yes] "
CANCEL_TITLE = "[Corvane upgrade utility - user requested cancel]"
CANCEL_TEXT = ("Canceling may result in the Corvane becoming unusable. Are you sure you want to "
               "cancel the upgrade of this Corvane?")
COPYING_IMAGE = "Copying file corvane.sys to Corvane"
PUT_FAILED = "Cannot put the file. Try running the Corvane upgrade utility again."
NEED_IPV4 = ("The address must be an IPv4 address: four numbers from 0 to 255 separated by dots, "
             "such as 192.168.42.253. Please enter the IP address of your Corvane, then click OK.")
LIMIT_S = 120
SEARCHING_ALONE = ("corvane-upgrade: another run is under way on this computer, and a run that "
                   "searches for its Corvane by broadcast runs alone; give --address to run "
                   "beside it\n")


UTF8_MARK = b"\xef\xbb\xbf"
NO_VERSION = "The upgrade version number file names no version: its first line is empty."
NOT_TEXT = " is not plain text: it holds zero bytes, as a file saved as Unicode (UTF-16) does."
# Packages that could never upgrade: (case, the package's files rewritten (None: removed), what
# the operator is told). Each is refused before anything is sent.
PACKAGE_REFUSALS = (
    ("a list without the image", {"RequiredFiles.txt": b"cui.tar\r\n", "corvane.sys": None},
     "A required file named corvane.sys is missing."),
    ("an empty list without the archive", {"RequiredFiles.txt": b"", "cui.tar": None},
     "A required file named cui.tar is missing."),
    ("an empty version", {"UpgradeVersionNumber.txt": b""}, NO_VERSION),
    ("a version of the mark alone", {"UpgradeVersionNumber.txt": UTF8_MARK + b"\r\n"},
     NO_VERSION),
    ("a list in UTF-16", {"RequiredFiles.txt": "corvane.sys\r\ncui.tar\r\n".encode("utf-16")},
     "The file that contains the list of required files" + NOT_TEXT),
    ("a version in UTF-16", {"UpgradeVersionNumber.txt": ("%s\r\n" % NEW).encode("utf-16")},
     "The upgrade version number file" + NOT_TEXT),
)


def screen_lines(output):
    """The lines of a terminal's output without its control sequences."""
    return [ANSI.sub("", line).strip() for line in output.replace("\r", "").split("\n")]


def statuses_seen(lines):
    """The known statuses among lines, each run of repeats (redraws) counted once."""
    known = set(windows_run.FULL_RUN_STATUSES)
    seen = []
    for line in lines:
        if line in known and (not seen or seen[-1] != line):
            seen.append(line)
    return seen


def box(title, text):
    return "[%s%s]\n%s\n" % (us.BOX_PREFIX, title, text)


def password_file(folder, password="corvane", mode=0o600):
    """A file holding password, with the given permissions; returns its path."""
    path = os.path.join(folder, "password")
    with open(path, "w") as stream:
        stream.write(password + "\n")
    os.chmod(path, mode)
    return path


def unattended_arguments(folder):
    return ["--user", "admin", "--password-file", password_file(folder), "--yes"]


def run_without_input(package, arguments, timeout=LIMIT_S, **options):
    """The program with its standard input closed (<&-), as a script at night runs it."""
    return subprocess.run(["/bin/sh", "-c", 'exec "$0" "$@" <&-', PROGRAM] + list(arguments),
                          cwd=package, capture_output=True, timeout=timeout, **options)


class TerminalRun:
    """The program in a package folder under a pseudo-terminal, answering as an operator.
    shell, when given, is a bash command line that runs the program as "$0" "$@" (to redirect
    its output) and exits with its status."""

    def __init__(self, package, arguments=(), dimensions=(40, 120), env=None, shell=""):
        command, argv = PROGRAM, list(arguments)
        if shell:
            command, argv = "/bin/bash", ["-c", shell, PROGRAM] + argv
        self.child = pexpect.spawn(command, argv, cwd=package, encoding="utf-8",
                                   timeout=LIMIT_S, dimensions=dimensions, env=env)
        self.screen = io.StringIO()
        self.child.logfile_read = self.screen
        self.prompts = {INTRO_QUESTION: "", "Name: ": "admin", "Password: ": "corvane",
                        CONFIRM_QUESTION: ""}

    def answer_until_end(self, extra=()):
        """Answers the prompts until the program ends, and acts once on the first output that
        matches each pattern of extra ((pattern, action) pairs); returns its exit status and
        what it wrote."""
        waiting = list(extra)
        for _ in range(200):
            # An extra pattern that has acted is looked for no more: a status shows in every
            # redraw, and each would count against the bound.
            patterns = [re.escape(p) for p in self.prompts] + [p for p, _ in waiting] + \
                [pexpect.EOF]
            actions = [lambda p=p: self.child.sendline(self.prompts[p]) for p in self.prompts] \
                + [action for _, action in waiting]
            index = self.child.expect(patterns)
            if index == len(actions):
                break
            actions[index]()
            if index >= len(self.prompts):
                del waiting[index - len(self.prompts)]
        self.child.close()
        return self.child.exitstatus, self.screen.getvalue().replace("\r", "")


class TerminalUpgradeTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), "CORVANE_UPGRADE must name the program")
        self.folder = tempfile.TemporaryDirectory(prefix="corvane-terminal.")
        self.package = self.folder.name
        os.chmod(self.package, 0o755)
        self.image_bytes = 200000
        self.lift = None

    def tearDown(self):
        if self.lift:
            self.lift()
        self.folder.cleanup()

    def start_simulator(self, scenario=""):
        us.make_package(self.package, NEW, self.image_bytes, 120000)
        self.assertEqual(subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"],
                                        cwd=self.package).returncode, 0)
        sim = us.Simulator(scenario, appliance="app1", time_scale=TIME_SCALE)
        self.addCleanup(sim.close)
        return sim

    def check_full_run_received(self, sim):
        """The appliance saw what the Windows program's run sends it."""
        failures = []
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys", "cui.tar"])
        windows_run.check_full_session(failures, sim)
        self.assertEqual(failures, [])
        self.assertEqual([r["hex"] for r in sim.records("udp", "datagram")], ["00", "02"])
        self.assertEqual([r["hex"] for r in sim.records("cmd", "opening")], ["5a"] * 3)
        self.assertEqual([us.Simulator.raw(r["text"]) for r in sim.records("cmd", "username")],
                         [b"admin\n"] * 3)
        self.assertEqual([us.Simulator.raw(r["text"]) for r in sim.records("cmd", "password")],
                         [b"corvane\n"] * 3)
        self.assertEqual([r["user"] for r in sim.records("ftp", "login")], ["admin"] * 2)

    def test_whole_upgrade_in_a_terminal(self):
        # The archive's copy crawls until its status has been drawn: a copy that ends between
        # two redraws would leave its status off the screen.
        sim = self.start_simulator("fault_at = ftp-data:cui.tar\nfault = hold\n")
        run = TerminalRun(self.package)
        run.child.expect_exact(INTRO_QUESTION)
        # A second copy started meanwhile ends at once and says why.
        second = subprocess.run([PROGRAM], cwd=self.package, capture_output=True, timeout=30,
                                stdin=subprocess.DEVNULL)
        self.assertEqual((second.returncode, second.stdout), (2, b""))
        self.assertEqual(second.stderr, SEARCHING_ALONE.encode())
        run.child.sendline("")
        # Ctrl-C before the cancel has become available asks nothing. It comes in the first
        # restart's wait, which no question can cut short (in the search, a quick answer from
        # the appliance could bring the login's question before the key arrives).
        status, output = run.answer_until_end(
            extra=[(re.escape("Rebooting Corvane"), run.child.sendintr),
                   (re.escape("Exploding file cui.tar on Corvane"), sim.release)])
        lines = screen_lines(output)
        self.assertEqual(status, 0, output[-2000:])
        self.assertEqual(statuses_seen(lines), windows_run.FULL_RUN_STATUSES)
        self.assertIn(box("Success", windows_run.SUCCESS_TEXT), ANSI.sub("", output))
        self.assertNotIn(CANCEL_TITLE, output)
        self.assertIn("[%s]" % us.VERIFY, output)
        self.assertIn("The Corvane with version %s was found on your network. Click upgrade to "
                      "upgrade it to version %s." % (OLD, NEW), output)
        self.assertIn("Password: \n", output)
        self.assertNotIn("Password: corvane", output, "the password was echoed")
        self.check_full_run_received(sim)

    def test_ctrl_c_at_the_login_cancels_it(self):
        sim = self.start_simulator()
        run = TerminalRun(self.package)
        del run.prompts["Name: "]
        status, output = run.answer_until_end([("Name: ", run.child.sendintr)])
        self.assertEqual(status, 1, output[-2000:])
        self.assertIn("[Corvane login - cancel requested]\nTurn the Corvane off, then on again.\n",
                      ANSI.sub("", output))
        self.assertFalse(sim.records("cmd", "username"), "a name was sent")
        self.assertFalse(sim.records("cmd", "command"), "a command was sent")

    def test_old_version_after_the_restart_fails(self):
        sim = self.start_simulator("version_after = %s\n" % OLD)
        status, output = TerminalRun(self.package).answer_until_end()
        self.assertEqual(status, 1, output[-2000:])
        self.assertIn(box("Failure", windows_run.FAILURE_TEXT), ANSI.sub("", output))
        self.check_full_run_received(sim)

    def test_ctrl_c_during_the_copy_cancels_at_the_next_point(self):
        self.image_bytes = 600000
        # The image's copy crawls until released: time for Ctrl-C, the question and the answer.
        sim = self.start_simulator(windows_run.HOLD_IMAGE)
        run = TerminalRun(self.package)
        asked = []

        def interrupt():
            run.child.sendintr()
            run.child.expect_exact(CANCEL_TITLE)
            run.child.expect_exact(CANCEL_TEXT)
            run.child.expect_exact(CANCEL_QUESTION)
            asked.append(len(sim.records("ftp", "stored")))
            run.child.sendline("y")
            run.child.expect_exact("Canceling")
            sim.release()
        status, output = run.answer_until_end([(re.escape(COPYING_IMAGE), interrupt)])
        self.assertEqual(asked, [0], "asked while the image was being copied, once")
        self.assertEqual(status, 1, output[-2000:])
        lines = screen_lines(output)
        self.assertIn("Canceling", lines)
        self.assertNotIn("Exploding file cui.tar on Corvane", statuses_seen(lines))
        self.assertNotRegex(ANSI.sub("", output), r"\[Corvane upgrade utility - (Success|Failure)")
        failures = []
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys"])
        self.assertEqual(failures, [])
        self.assertEqual(len(sim.records("ftp", "login")), 1)

    def test_second_ctrl_c_ends_at_once(self):
        self.image_bytes = 600000
        # The image's copy crawls: the program is still copying when both come.
        self.start_simulator(windows_run.HOLD_IMAGE)
        run = TerminalRun(self.package)

        def interrupt_twice():
            run.child.sendintr()
            run.child.expect_exact(CANCEL_QUESTION)
            run.child.sendintr()
        status, output = run.answer_until_end([(re.escape(COPYING_IMAGE), interrupt_twice)])
        self.assertEqual(run.child.exitstatus, 130, output[-2000:])
        self.assertIn("Ended at once, during the upgrade. The last status was: " + COPYING_IMAGE,
                      output)
        self.assertIn("Turn the Corvane off, then on again", output)

    def test_output_to_a_pipe_is_plain_lines(self):
        sim = self.start_simulator()
        # The operator answers at the terminal; the questions come there (standard error), the
        # progress and the results go down the pipe.
        piped = os.path.join(self.package, "piped.txt")
        run = TerminalRun(self.package,
                          shell='"$0" "$@" | cat > piped.txt; exit ${PIPESTATUS[0]}')
        status, output = run.answer_until_end()
        with open(piped) as stream:
            stdout = stream.read()
        self.assertEqual(status, 0, stdout[-2000:] + output[-2000:])
        self.assertNotIn("\x1b", stdout)
        self.assertNotIn("[#", stdout)
        lines = stdout.split("\n")
        known = set(windows_run.FULL_RUN_STATUSES)
        self.assertEqual([line for line in lines if line in known],
                         windows_run.FULL_RUN_STATUSES)
        self.assertIn(box("Success", windows_run.SUCCESS_TEXT), stdout)
        self.assertIn("Name: admin\nPassword: \n", output)
        self.assertNotIn("corvane\n", output.replace("Name: admin\n", ""))
        self.assertNotIn("Name: ", stdout)
        self.check_full_run_received(sim)

    def test_appliance_outside_the_subnet_gets_a_host_route(self):
        # The gateway is the appliance's second address, so the route still leads to it.
        gateway = "192.168.42.243"
        sim = self.start_simulator("gateway = %s\nmask = 255.255.255.255\n" % gateway)
        self.addCleanup(subprocess.run, ["ip", "route", "del", sim.address + "/32"],
                        stderr=subprocess.DEVNULL)
        result = run_without_input(self.package, unattended_arguments(self.folder.name),
                                   text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
        route = subprocess.run(["ip", "route", "show", sim.address + "/32"], text=True,
                               capture_output=True, check=True).stdout
        self.assertIn("%s via %s dev eth0" % (sim.address, gateway), route)
        self.check_full_run_received(sim)

    def test_hostile_package_sends_nothing(self):
        sim = self.start_simulator()
        image = os.path.join(self.package, "corvane.sys")
        listing = os.path.join(self.package, "RequiredFiles.txt")
        # (what is done to the package, what the operator is told); each run would go on to
        # the upgrade at once if its package passed.
        cases = [
            (lambda: (os.remove(image), os.mkdir(image)),
             "A required file named corvane.sys is a folder, not a file."),
            (lambda: (os.rmdir(image), os.symlink("/proc/self/mem", image)),
             "A required file named corvane.sys cannot be read."),
            (lambda: (os.remove(listing), os.symlink("/dev/zero", listing)),
             "Cannot open the file that contains the list of required files."),
            (lambda: (os.remove(listing), open(listing, "w").write("x" * (50 << 20))),
             "A line of the file that contains the list of required files is longer than 512 "
             "characters."),
        ]
        self.check_refused_before_anything_is_sent(sim, cases)

    def check_refused_before_anything_is_sent(self, sim, cases):
        """Each (spoil, told) of cases: the package spoiled so, the unattended program tells it
        on standard error and exits with 2, and the appliance has received nothing."""
        arguments = unattended_arguments(self.package)
        for spoil, told in cases:
            spoil()
            result = run_without_input(self.package, arguments, timeout=30, text=True)
            self.assertEqual(result.returncode, 2, result.stdout[-2000:] + result.stderr)
            self.assertIn(told, result.stderr)
        time.sleep(1)
        self.assertEqual(sim.records("udp"), [])
        self.assertEqual(sim.records("cmd"), [])
        self.assertEqual(sim.records("ftp"), [])

    def test_package_that_cannot_succeed_sends_nothing(self):
        sim = self.start_simulator()
        good = {name: open(os.path.join(self.package, name), "rb").read()
                for name in ("RequiredFiles.txt", "UpgradeVersionNumber.txt", "corvane.sys",
                             "cui.tar")}

        def spoil_with(files):
            def spoil():
                windows_run.rewrite_package(self.package, good)
                windows_run.rewrite_package(self.package, files)
            return spoil
        self.check_refused_before_anything_is_sent(
            sim, [(spoil_with(files), told) for _, files, told in PACKAGE_REFUSALS])

    def test_package_files_saved_with_the_utf8_mark_upgrade(self):
        # As Notepad saves UTF-8: the mark is no part of the version or of the first name.
        sim = self.start_simulator()
        for name in ("RequiredFiles.txt", "UpgradeVersionNumber.txt"):
            path = os.path.join(self.package, name)
            content = open(path, "rb").read()
            with open(path, "wb") as stream:
                stream.write(UTF8_MARK + content)
        result = run_without_input(self.package, unattended_arguments(self.package), text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
        self.assertIn("software to version %s.\n" % NEW, result.stdout)
        self.assertIn(box("Success", windows_run.SUCCESS_TEXT), result.stdout)
        self.check_full_run_received(sim)

    def test_impossible_given_addresses_send_nothing(self):
        sim = self.start_simulator()
        own = windows_run.own_addresses()
        self.assertTrue(own, "the desk has no address of its own")
        cases = [("0.0.0.0", "stands for this network"),
                 ("255.255.255.255", "is the broadcast address"),
                 ("224.0.0.1", "is a multicast group"),
                 ("127.0.0.1", "is a loopback address"),
                 (own[0], "is an address of this computer")]
        for address, why in cases:
            with self.subTest(address):
                result = run_without_input(
                    self.package, ["--address", address] + unattended_arguments(self.package),
                    timeout=30, text=True)
                self.assertEqual(result.returncode, 2, result.stdout[-2000:] + result.stderr)
                self.assertIn("corvane-upgrade: --address needs the address of a Corvane: %s %s"
                              % (address, why), result.stderr)
        time.sleep(1)
        self.assertEqual(sim.records("udp"), [])
        self.assertEqual(sim.records("cmd"), [])

    def test_package_sums_are_checked_before_anything_is_sent(self):
        """The package's SHA256SUMS (make-package writes it) is right, and the run goes on to
        the upgrade; wrong for one file, naming a missing file, unreadable or malformed, the
        program names the file, exits with 2 and sends nothing."""
        sim = self.start_simulator()
        sums = os.path.join(self.package, "SHA256SUMS")
        with open(sums) as stream:
            right = stream.read()
        again = " Copy the upgrade package again and run the Corvane upgrade utility again."

        def write_sums(content):
            def spoil():
                os.remove(sums)
                if content is None:
                    os.symlink("/proc/self/mem", sums)
                    return
                with open(sums, "w") as stream:
                    stream.write(content)
            return spoil
        self.check_refused_before_anything_is_sent(sim, [
            (write_sums("0" * 64 + "  cui.tar\n"),
             "[%sWrong checksum]\nThe file cui.tar listed in SHA256SUMS does not match its "
             "checksum: it is damaged or has been changed.%s" % (us.BOX_PREFIX, again)),
            (write_sums(right + "0" * 64 + "  ui.bin\n"),
             "[%sCannot open file]\nThe file ui.bin listed in SHA256SUMS is missing.%s"
             % (us.BOX_PREFIX, again)),
            (write_sums(None),
             "[%sCannot read file]\nThe file SHA256SUMS, which holds the checksums of the "
             "upgrade package, cannot be read.%s" % (us.BOX_PREFIX, again)),
            (write_sums(right.replace("  cui.tar", "\tcui.tar")),
             "[%sCannot read file]\nThe file SHA256SUMS, which holds the checksums of the "
             "upgrade package, is damaged: its line 2 is not a checksum followed by a file "
             "name.%s" % (us.BOX_PREFIX, again)),
        ])
        # The right sums: the same command line upgrades the appliance.
        os.remove(sums)
        with open(sums, "w") as stream:
            stream.write(right)
        result = run_without_input(self.package, unattended_arguments(self.package), text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
        failures = []
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys", "cui.tar"])
        self.assertEqual(failures, [])

    def test_typed_address_is_read_as_decimal(self):
        # Nothing answers discovery or at the factory address: the operator types the address.
        us.make_package(self.package, NEW, self.image_bytes, 120000)
        sim = us.Simulator("presence = none\n", appliance="app2", time_scale=TIME_SCALE)
        self.addCleanup(sim.close)
        # A name, ::1 and the addresses no Corvane can have are refused at once and asked
        # again; as octal, 042 would be 34.
        refused = ["host.example", "::1", "0.0.0.0", "255.255.255.255", "239.1.2.3",
                   "127.0.0.1"] + windows_run.own_addresses()[:1]
        run = TerminalRun(self.package)
        run.child.expect_exact(INTRO_QUESTION)
        run.child.sendline("")
        for typed in refused + ["192.168.042.252"]:
            run.child.expect_exact("IP address: ")
            run.child.sendline(typed)
        for prompt, answer in (("Name: ", "admin"), ("Password: ", "corvane"),
                               (CONFIRM_QUESTION, "c")):
            run.child.expect_exact(prompt)
            run.child.sendline(answer)
        run.child.expect(pexpect.EOF)
        run.child.close()
        shown = ANSI.sub("", run.screen.getvalue().replace("\r", ""))
        self.assertEqual(run.child.exitstatus, 1, shown[-2000:])
        need_ipv4 = box("Enter IP address", NEED_IPV4)
        self.assertEqual(shown.count(need_ipv4), len(refused), shown[-2000:])
        # The login before the restart and the one after it, both at 192.168.42.252.
        self.assertEqual([us.Simulator.raw(r["text"]) for r in sim.records("cmd", "username")],
                         [b"admin\n"] * 2)
        self.assertEqual(sim.records("ftp"), [])

    def run_with_changed_image(self, change, moment):
        """The image passes the package check and is changed at a point the program cannot
        pass by: before its copy, while the confirmation waits for the answer, or during it,
        while the appliance holds the transfer after its first bytes. The put fails with its
        box and nothing follows it, neither settings nor a second restart; the appliance never
        receives the image whole. Returns the simulator and the image's bytes as checked."""
        sim = self.start_simulator(windows_run.HOLD_IMAGE if moment == "during" else "")
        image = os.path.join(self.package, "corvane.sys")
        with open(image, "rb") as stream:
            checked = stream.read()
        run = TerminalRun(self.package)
        extra = []
        if moment == "before":
            del run.prompts[CONFIRM_QUESTION]
            extra = [(re.escape(CONFIRM_QUESTION), lambda: (change(image), run.child.sendline("")))]
        else:
            def change_when_held():
                sim.wait_for("sim", "held", timeout=LIMIT_S)
                change(image)
                sim.release()
            changer = threading.Thread(target=change_when_held, daemon=True)
            changer.start()
        status, output = run.answer_until_end(extra)
        self.assertEqual(status, 1, output[-2000:])
        self.assertIn(box("Internal error", PUT_FAILED), ANSI.sub("", output))
        self.assertEqual(len(sim.records("sim", "held")), 1 if moment == "during" else 0)
        sent = [us.Simulator.raw(r["text"]) for r in sim.records("cmd", "command")]
        self.assertNotIn(b"wdb general\n", sent)
        self.assertEqual(sent.count(b"reboot\n"), 1, sent)
        self.assertEqual([c for c in sent if c[:4] in (b"cdb ", b"ddb ") and b"mailcheck" not in c],
                         [])
        self.assertIn([r["text"] for r in sim.records("ftp", "command")
                       if r["text"].startswith("STOR")], ([], ["STOR corvane.sys\r\n"]))
        for stored in sim.records("ftp", "stored"):
            self.assertLess(stored["size"], len(checked))
        return sim, checked

    def test_image_that_fails_to_read_fails_the_put(self):
        self.run_with_changed_image(windows_run.fail_reads, "before")

    def test_image_changed_after_its_check_fails_the_put(self):
        self.image_bytes = 8 << 20
        changes = (windows_run.truncate, windows_run.grow, windows_run.rewrite)
        sim = None
        for moment in ("before", "during"):
            for change in changes:
                with self.subTest(change=change.__name__, moment=moment):
                    # One appliance at a time on the bed: the last one stays for the next run.
                    if sim:
                        sim.close()
                    sim, checked = self.run_with_changed_image(change, moment)
        # The package restored, the next run upgrades the same appliance.
        image = os.path.join(self.package, "corvane.sys")
        with open(image, "wb") as stream:
            stream.write(checked)
        status, output = TerminalRun(self.package).answer_until_end()
        self.assertEqual(status, 0, output[-2000:])
        self.assertEqual(sim.state_file("corvane.sys"), checked)

if __name__ == "__main__":
    unittest.main(verbosity=2)
