#!/usr/bin/env python3
"""The upgrade utility's whole run under Wine, in the test bed's desk namespace (ctest starts it
there) against the simulator in app1, worked by the robot.

Scenarios:
  real-speed    the shipped program at real speed upgrades the appliance from start to finish;
                the status line goes through the statuses of a full run in their order, the
                success box names the new version, the appliance holds both files byte for byte
                and the settings. The desk's link is slowed to the rate the copy estimates
                assume, so every status stays long enough to be read. Prints the wall times.
  cancel-confirm  Cancel in the confirmation dialog: no box, the program ends, nothing put.
  cancel-image  a cancel request by the progress window's close box while the system image is
                being copied: the run ends after the pause that follows the copy, with no box;
                the image is on the appliance, the archive is not.
  old-version   the appliance comes back with its old version: the failure box's exact text.
  full          the test build upgrades the appliance from start to finish: the success box,
                both files byte for byte and the whole session (the x86 program's run).
  real-ftp      the files go to Debian's pyftpdlib listening on the appliance's FTP port instead
                of the simulator's: WinInet's commands in their order, both files byte-identical.
  image-shrinks, image-grows, image-rewritten, image-fails-to-read
                the system image is changed after the package check, before its copy (at the
                confirmation) and during it (the appliance holding the transfer): the put fails
                with its box before any setting; the package restored, the next run succeeds.
  logged        the test build upgrades the appliance from start to finish and leaves its log under
                the user's local application data: the datagrams, every byte sent on the command
                session, the FTP byte counts and the result, and never the password, though the
                appliance echoes it.
  marked-package  the version file and the list saved with a UTF-8 byte-order mark: the run
                upgrades the appliance to the version without the mark.
  package-refusals  packages that could never upgrade: each is refused with its box before
                anything is sent, its log ends "refused before anything was sent", and one
                whose log cannot be written is told so after the refusal's box.
  cancel-address  Cancel in the address dialog, confirmed: the log holds both boxes and ends
                "cancelled".
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import upgrade_session as us  # noqa: E402
from run_log import log_bodies, sent_on_command_session, spaced  # noqa: E402

OLD, NEW = "4.2.1", "4.3.0"
SUCCESS_TITLE = us.BOX_PREFIX + "Success"
FAILURE_TITLE = us.BOX_PREFIX + "Failure"
SUCCESS_TEXT = "Your Corvane has been successfully upgraded to version %s." % NEW
FAILURE_TEXT = ("Your upgrade to version %s has failed; it is currently running version %s\n\n"
                "Please run the upgrader again." % (NEW, OLD))
LOGIN_TEXTS = ["Receiving connection data", "Receiving login data",
               "Validating username and password"]
FULL_RUN_STATUSES = (["Finding Corvane"] + LOGIN_TEXTS + ["Rebooting Corvane"] + LOGIN_TEXTS +
                     ["Copying file corvane.sys to Corvane", "Checking files after copying",
                      "Exploding file cui.tar on Corvane", "Setting database variables",
                      "Writing database variables to disk", "Rebooting Corvane"] + LOGIN_TEXTS)
SETTINGS_COUNT = 29
PUT_FAILED_TITLE = us.BOX_PREFIX + "Internal error"
PUT_FAILED_TEXT = "Cannot put the file. Try running the Corvane upgrade utility again."
ADDRESS_CAPTION, ADDRESS_EDIT = "Corvane Upgrade Utility - Get IP Address", 1000
NOTE = 1006
# The appliance holds the image's transfer at a crawl after its first bytes until released.
HOLD_IMAGE = "fault_at = ftp-data:corvane.sys\nfault = hold\n"
ENTER_ADDRESS_TITLE = us.BOX_PREFIX + "Enter IP address"
ADDRESS_PROMPT = ("The upgrade utility could not locate your Corvane. Please enter the IP "
                  "address and click OK.")
NEED_IPV4 = ("The address must be an IPv4 address: four numbers from 0 to 255 separated by dots, "
             "such as 192.168.42.253. Please enter the IP address of your Corvane, then click OK.")
CANCEL_TITLE = us.BOX_PREFIX + "user requested cancel"
CANCEL_TEXT = ("Canceling may result in the Corvane becoming unusable. Are you sure you want to "
               "cancel the upgrade of this Corvane?")
UTF8_MARK = b"\xef\xbb\xbf"
NO_VERSION = ("The upgrade version number file names no version: its first line is empty. The "
              "file may be corrupted. Copy the upgrade package again and run the Corvane upgrade "
              "utility again.")
NOT_TEXT = (" is not plain text: it holds zero bytes, as a file saved as Unicode (UTF-16) does. "
            "Save it as ANSI or UTF-8 text and run the Corvane upgrade utility again.")
OPEN_TITLE = us.BOX_PREFIX + "Cannot open file"
READ_TITLE = us.BOX_PREFIX + "Cannot read file"
LOG_TITLE = us.BOX_PREFIX + "Cannot write log"
# A file where the log folder should be: the program cannot make its log there.
BLOCK_LOG_FOLDER = ('local="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"; '
                    'mkdir -p "$local" && touch "$local/Corvane"')
# The rate the copy estimates assume, about 31,608 bytes a second.
ESTIMATED_RATE_KBIT = 253


def expect(failures, condition, what):
    if not condition:
        failures.append(what)


def sha256(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def checked_files(package):
    """The files of a package made by make-package as the check reads them, in the list's order:
    the record's "file" objects."""
    with open(os.path.join(package, "RequiredFiles.txt")) as stream:
        names = stream.read().split()
    files = []
    for name in names:
        with open(os.path.join(package, name), "rb") as stream:
            data = stream.read()
        files.append({"type": "file", "name": name, "size": len(data),
                      "sha256": hashlib.sha256(data).hexdigest()})
    return files


def checked_file_lines(files):
    """The log's lines for the files the check read."""
    return ["package file %s: %d bytes, sha256 %s" % (f["name"], f["size"], f["sha256"])
            for f in files]


def commands(sim):
    return [us.Simulator.raw(r["text"]) for r in sim.records("cmd", "command")]


def check_stored(failures, sim, package, names):
    stored = sim.records("ftp", "stored")
    expect(failures, [r["name"] for r in stored] == names,
           "stored files: %s" % [r["name"] for r in stored])
    for record in stored:
        local = os.path.join(package, record["name"])
        expect(failures, record["sha256"] == sha256(local),
               "%s arrived with another SHA-256" % record["name"])
        expect(failures, sim.state_file(record["name"]) == open(local, "rb").read(),
               "%s differs on the appliance" % record["name"])


def check_full_session(failures, sim):
    sent = commands(sim)
    settings = [c for c in sent if (c.startswith(b"cdb ") or c.startswith(b"ddb "))
                and b" mailcheck " not in c]
    expect(failures, len(settings) == SETTINGS_COUNT, "%d settings sent" % len(settings))
    expect(failures, sent[:2] == [b"cdb general system mailcheck 0\n", b"reboot\n"],
           "the run began with %s" % sent[:2])
    expect(failures, sent[-4:] == [b"wdb general\n", b"reboot\n",
                                   b"cdb general system mailcheck 1\n", b"ver\n"],
           "the run ended with %s" % sent[-4:])


class Scenario:
    program = "fast"
    appliance = "app1"
    scenario_text = ""
    image_bytes, archive_bytes = 200000, 120000
    sim_arguments = ()
    limit_s = 300
    # A run refused before its progress window opens.
    refused = False

    def __init__(self, args):
        self.args = args
        self.failures = []

    def handlers(self):
        return {us.INTRO: us.press("OK"), us.LOGIN: us.log_in("admin", "corvane"),
                us.VERIFY: us.press("OK")}

    def prepare(self, package):
        pass

    def logs_to(self):
        """A folder for the program's run logs, when the scenario reads them."""
        return getattr(self, "logs", None)

    def before_program(self):
        """A shell command run in the fresh prefix before the program starts."""
        return ""

    def check(self, follower, sim, package):
        pass

    def cleanup(self):
        if hasattr(self, "logs"):
            shutil.rmtree(self.logs, ignore_errors=True)

    def exercise(self, program, package, sim):
        """The run or runs of the program in package against sim, and their checks."""
        follower = self.follow(program, package, self.handlers(), self.limit_s, self.status_seen)
        self.report(follower)
        self.check(follower, sim, package)
        self.recover(sim, package)

    def keep_logs(self):
        """A new folder for the program's run logs, which the next run copies there."""
        if hasattr(self, "logs"):
            shutil.rmtree(self.logs, ignore_errors=True)
        self.logs = tempfile.mkdtemp(prefix="corvane-logs.")

    def the_log(self):
        """The one log the run left, without its time stamps; None (a failure noted) else."""
        found = os.listdir(self.logs) if hasattr(self, "logs") else []
        expect(self.failures, len(found) == 1, "logs found: %s" % found)
        return log_bodies(os.path.join(self.logs, found[0])) if len(found) == 1 else None

    def check_end(self, ending):
        bodies = self.the_log()
        if bodies:
            expect(self.failures, re.match(r"^end, %s, exit status 0 after \d+\.\d s$" % ending,
                                           bodies[-1]) is not None, "end line: %s" % bodies[-1])
        return bodies

    def recover(self, sim, package):
        """What follows the checked run on the same appliance, for scenarios that need it."""

    def run(self):
        program = self.args.program if self.program == "shipped" else self.args.fast_program
        with tempfile.TemporaryDirectory(prefix="corvane-upgrade.") as package:
            os.chmod(package, 0o755)
            us.make_package(package, NEW, self.image_bytes, self.archive_bytes)
            time_scale = 1.0 if self.program == "shipped" else self.args.fast_time_scale
            sim = self.sim = us.Simulator(self.scenario_text, appliance=self.appliance,
                                          time_scale=time_scale, extra_args=self.sim_arguments)
            try:
                self.prepare(package)
                self.exercise(program, package, sim)
            finally:
                self.cleanup()
                sim.close()
        for failure in self.failures:
            print("FAILED: " + failure)
        if self.failures:
            print("=== the robot's last lines")
            for line in self.follower.robot.transcript[-40:]:
                print("    " + line)
        return 1 if self.failures else 0

    def follow(self, program, package, handlers, limit_s, on_status=None):
        """One run of the program in a fresh prefix, followed to its end by the robot; the
        follower (kept as self.follower while it runs)."""
        shell = us.start_program(self.args.wine_run, program, self.args.robot, package,
                                 self.logs_to(), self.before_program())
        timer = threading.Timer(limit_s + 120, shell.kill)
        timer.start()
        self.follower = follower = us.Follower(us.Robot(shell), handlers, on_status=on_status)
        try:
            if self.refused:
                expect(self.failures, follower.run_until_quiet(limit_s), "the program's windows "
                       "did not go")
            else:
                expect(self.failures, follower.run(limit_s), "the progress window did not go")
        except us.Failure as failure:
            self.failures.append(str(failure))
        expect(self.failures, us.finish(shell), "the program did not end")
        timer.cancel()
        return follower

    def status_seen(self, seconds, text):
        print("%8.1f s  %s" % (seconds, text), flush=True)

    def report(self, follower):
        for seconds, caption in follower.windows:
            print("%8.1f s  window %r" % (seconds, caption))
        for seconds, title, text in follower.boxes:
            print("%8.1f s  box %r: %r" % (seconds, title, text))


class Full(Scenario):
    def check(self, follower, sim, package):
        expect(self.failures, [(t, x) for _, t, x in follower.boxes] == [(SUCCESS_TITLE,
                                                                           SUCCESS_TEXT)],
               "boxes: %s" % follower.boxes)
        check_stored(self.failures, sim, package, ["corvane.sys", "cui.tar"])
        check_full_session(self.failures, sim)


class RealSpeed(Full):
    program = "shipped"
    image_bytes, archive_bytes = 316000, 158000
    limit_s = 900

    def prepare(self, package):
        self.lift = us.shape_desk_link(ESTIMATED_RATE_KBIT)

    def cleanup(self):
        if hasattr(self, "lift"):
            self.lift()

    def check(self, follower, sim, package):
        seen = [text for _, text in follower.statuses if text]
        expect(self.failures, seen == FULL_RUN_STATUSES, "statuses seen: %s" % seen)
        super().check(follower, sim, package)
        self.print_times(follower)

    def print_times(self, follower):
        """The wall time of the run and of its parts, from the status changes."""
        marks = follower.statuses + [(follower.boxes[-1][0], "success box")] \
            if follower.boxes else follower.statuses
        if not marks:
            print("=== no wall times: no status and no box was seen")
            return
        print("=== wall times (seconds)")
        for (start, text), (end, _) in zip(marks, marks[1:]):
            print("%8.1f  %s" % (end - start, text))
        print("%8.1f  whole run, progress window to success box" % (marks[-1][0] - marks[0][0]))
        print("%8.1f  whole run, program start to its end" % follower.elapsed())


class CancelConfirm(Scenario):
    def handlers(self):
        handlers = super().handlers()
        handlers[us.VERIFY] = self.cancel
        return handlers

    def prepare(self, package):
        self.keep_logs()

    def cancel(self, robot, handle):
        self.message = robot.text(handle, us.VERSION_MESSAGE)
        robot.press(handle, "CANCEL")

    def check(self, follower, sim, package):
        expect(self.failures, getattr(self, "message", None) ==
               "The Corvane with version %s was found on your network. Click upgrade to "
               "upgrade it to version %s." % (OLD, NEW),
               "confirmation text: %r" % getattr(self, "message", None))
        expect(self.failures, not follower.boxes, "boxes: %s" % follower.boxes)
        sim.wait_for("cmd", "close-message", 1, timeout=10)
        expect(self.failures, commands(sim) == [b"cdb general system mailcheck 0\n",
                                                b"reboot\n", b"ver\n"],
               "commands: %s" % commands(sim))
        expect(self.failures, not sim.records("ftp", "connect"), "an FTP connection was made")
        self.check_end("cancelled")


class CancelImage(Scenario):
    # The appliance holds the image's transfer at a crawl until the cancel has been confirmed:
    # the copy cannot end before the close box, its question and the answer, however slow the
    # machine.
    image_bytes = 600000
    scenario_text = HOLD_IMAGE

    def prepare(self, package):
        self.requested = False

    def status_seen(self, seconds, text):
        super().status_seen(seconds, text)
        if text == "Copying file corvane.sys to Corvane" and not self.requested:
            self.requested = True
            self.follower.robot.run("use " + self.follower.progress)
            self.follower.robot.run("syscommand %d" % us.SC_CLOSE)

    def handlers(self):
        handlers = super().handlers()
        handlers[us.CANCEL_BOX] = self.answer_yes
        return handlers

    def answer_yes(self, robot, handle):
        self.confirmed_while = self.last_status()
        robot.press(handle, "YES")
        # The request is made once the note says so; then the copy may end.
        robot.run("use " + self.follower.progress)
        robot.run("wait-text %d Canceling 20000" % NOTE)
        self.sim.release()

    def last_status(self):
        return self.follower.statuses[-1][1] if self.follower.statuses else None

    def check(self, follower, sim, package):
        expect(self.failures, self.requested, "the image's copy was never seen")
        expect(self.failures, getattr(self, "confirmed_while", None) ==
               "Copying file corvane.sys to Corvane",
               "the cancel was confirmed during %r" % getattr(self, "confirmed_while", None))
        boxes = [b for b in follower.boxes if b[1] != us.CANCEL_BOX]
        expect(self.failures, not boxes, "boxes: %s" % boxes)
        check_stored(self.failures, sim, package, ["corvane.sys"])
        expect(self.failures, len(sim.records("ftp", "login")) == 1,
               "FTP logins: %d" % len(sim.records("ftp", "login")))
        seen = [text for _, text in follower.statuses]
        expect(self.failures, "Exploding file cui.tar on Corvane" not in seen,
               "the archive's step began: %s" % seen)


class OldVersion(Scenario):
    scenario_text = "version_after = %s\n" % OLD

    def prepare(self, package):
        self.keep_logs()

    def check(self, follower, sim, package):
        self.check_end("not upgraded")
        expect(self.failures, [(t, x) for _, t, x in follower.boxes] == [(FAILURE_TITLE,
                                                                           FAILURE_TEXT)],
               "boxes: %s" % follower.boxes)
        check_stored(self.failures, sim, package, ["corvane.sys", "cui.tar"])
        check_full_session(self.failures, sim)


class RealFtp(Scenario):
    # The simulator's own FTP server moves aside; both versions read "4.3.0", so the run ends
    # with the success box although the simulator never sees the files.
    scenario_text = "ver_reply = \\r\\nCorvane ver %s\\r\\n>\n" % NEW
    sim_arguments = ("--ftp-port", "2121")

    def prepare(self, package):
        self.remote = tempfile.mkdtemp(prefix="corvane-ftp.")
        os.chmod(self.remote, 0o777)
        self.log = self.remote + ".log"
        server = os.path.join(us.TOP, "tests", "integration", "UpgradeFtpServer.py")
        self.server = subprocess.Popen(
            ["ip", "netns", "exec", us.namespace_of("app1"), "/usr/bin/python3", server,
             "--root", self.remote, "--user", "admin", "--password", "corvane",
             "--log", self.log, "--address", "0.0.0.0", "--port", "21", "--lifetime", "400"],
            stdout=subprocess.PIPE, text=True)
        ready = self.server.stdout.readline()
        if not ready.startswith("ready"):
            raise us.Failure("pyftpdlib did not start: %r" % ready)

    def cleanup(self):
        if hasattr(self, "server"):
            self.server.terminate()
            self.server.wait(timeout=10)
        if hasattr(self, "remote"):
            shutil.rmtree(self.remote, ignore_errors=True)
            if os.path.exists(self.log):
                os.remove(self.log)

    def check(self, follower, sim, package):
        expect(self.failures, [(t, x) for _, t, x in follower.boxes] == [(SUCCESS_TITLE,
                                                                           SUCCESS_TEXT)],
               "boxes: %s" % follower.boxes)
        expect(self.failures, not sim.records("ftp", "connect"),
               "the simulator's FTP server was used")
        for name in ("corvane.sys", "cui.tar"):
            arrived = os.path.join(self.remote, name)
            expect(self.failures, os.path.exists(arrived) and
                   sha256(arrived) == sha256(os.path.join(package, name)),
                   "%s did not arrive byte-identical" % name)
        with open(self.log) as stream:
            lines = [line.rstrip("\n") for line in stream]
        print("=== pyftpdlib received:\n" + "\n".join(lines))
        verbs = [line.split(" ")[0] for line in lines]
        expected = []
        for name in ("corvane.sys", "cui.tar"):
            expected += ["USER admin", "PASS corvane", "TYPE I", "PORT", "STOR " + name]
        kept = [line if not line.startswith("PORT ") else "PORT" for line in lines
                if line.split(" ")[0] in ("USER", "PASS", "TYPE", "PORT", "STOR")]
        expect(self.failures, kept == expected, "FTP commands: %s" % kept)
        for verb in ("PASV", "EPSV", "EPRT"):
            expect(self.failures, verb not in verbs, "%s was sent" % verb)


class Logged(Full):
    password = "Pw-7q!xZ"
    # The appliance repeats the password line: the log must not.
    scenario_text = "password = %s\necho_password = yes\n" % password

    def handlers(self):
        handlers = super().handlers()
        handlers[us.LOGIN] = us.log_in("admin", self.password)
        return handlers

    def prepare(self, package):
        self.keep_logs()

    def check(self, follower, sim, package):
        super().check(follower, sim, package)
        found = os.listdir(self.logs)
        expect(self.failures, len(found) == 1, "logs found: %s" % found)
        if len(found) != 1:
            return
        where = found[0].split("!")
        print("=== the log: C:/" + "/".join(where))
        expect(self.failures, where[0] == "users" and where[2:5] ==
               ["AppData", "Local", "Corvane"] and where[5] == "Upgrade logs" and
               re.match(r"^upgrade-\d{8}T\d{6}Z\.log$", where[6]) is not None,
               "the log is at %s" % where)
        path = os.path.join(self.logs, found[0])
        with open(path, "rb") as stream:
            data = stream.read()
        print(data.decode("ascii", "replace"))
        expect(self.failures, self.password.encode() not in data, "the password is in the log")
        bodies = log_bodies(path)
        expect(self.failures, bodies[0] == "log of CorvaneUpgrader 1.2.0", "first: %s" % bodies[0])
        sent = [b for b in bodies if b.startswith("sent") or b.startswith("send failed")]
        expect(self.failures, sent == sent_on_command_session(sim),
               "sent: %s" % sent)
        probes = ["datagram sent to 255.255.255.255:244 " + spaced(r["hex"])
                  for r in sim.records("udp", "datagram")]
        expect(self.failures, [b for b in bodies if b.startswith("datagram sent")] == probes,
               "datagrams sent")
        checked = checked_file_lines(checked_files(package))
        expect(self.failures, [b for b in bodies if b.startswith("package file ")] == checked,
               "files checked: %s" % [b for b in bodies if b.startswith("package file ")])
        puts = ["ftp put done, sent %s: %d of %d bytes" % (r["name"], r["size"], r["size"])
                for r in sim.records("ftp", "stored")]
        expect(self.failures, [b for b in bodies if b.startswith("ftp put done")] == puts,
               "puts: %s" % [b for b in bodies if b.startswith("ftp put")])
        for line in ("run ended: upgraded", "appliance version " + OLD, "appliance version " + NEW,
                     "box [%s] %s -> OK" % (SUCCESS_TITLE, SUCCESS_TEXT)):
            expect(self.failures, line in bodies, "missing from the log: %s" % line)
        logins = len(sim.records("cmd", "password"))
        echoes = [r for r in sim.records("cmd", "login-reply")
                  if us.Simulator.raw(r["text"]).startswith(self.password.encode())]
        expect(self.failures, logins > 1 and len(echoes) == logins, "echoes sent: %s" % echoes)
        expect(self.failures, bodies.count("received: ********\\x0d\\x0a\\x0d\\x0aLogin "
                                           "successful\\x0d\\x0a>") == logins,
               "the echoes' lines")
        self.check_end("upgraded")


def own_addresses():
    """The desk's IPv4 addresses other than loopback, as the system lists them."""
    listed = subprocess.run(["ip", "-4", "-o", "addr", "show"], capture_output=True, text=True,
                            check=True).stdout
    return [a for a in re.findall(r"inet (\d+\.\d+\.\d+\.\d+)/", listed)
            if not a.startswith("127.")]


class TypedAddress(Scenario):
    """Nothing answers discovery or at the factory address, so the address dialog asks. A host
    name, ::1 and addresses no Corvane can have (this network, broadcast, multicast, loopback,
    the desk's own) are refused at once with the dialog left open, and each refusal is in the
    log; 192.168.042.252 is the appliance at 192.168.42.252 (as octal it would be
    192.168.34.252). The run is cancelled at the confirmation."""
    appliance = "app2"
    scenario_text = "presence = none\n"
    typed = ["corvane.local", "::1", "0.0.0.0", "255.255.255.255", "224.0.0.1", "127.0.0.1"]

    def prepare(self, package):
        self.refused = self.typed + own_addresses()[:1]
        expect(self.failures, len(self.refused) > len(self.typed), "the desk has no address")
        self.keep_logs()

    def handlers(self):
        handlers = super().handlers()
        handlers[ADDRESS_CAPTION] = self.type_addresses
        handlers[us.VERIFY] = us.press("CANCEL")
        self.reminders = []
        return handlers

    def type_addresses(self, robot, handle):
        for typed in self.refused:
            robot.run("use " + handle)
            robot.run("set-text %d %s" % (ADDRESS_EDIT, us.quote(typed)))
            robot.run("press OK")
            line = robot.run("wait-box %s 20000" % us.quote(ENTER_ADDRESS_TITLE))[-1]
            self.reminders.append(us.field(line, "text"))
            robot.run("press OK")
            # OK pressed on a dialog its box still disables would be lost.
            if not robot.wait_enabled(handle):
                raise us.Failure("the address dialog is still disabled after its box")
        robot.run("use " + handle)
        robot.run("set-text %d %s" % (ADDRESS_EDIT, us.quote("192.168.042.252")))
        robot.run("press OK")

    def check(self, follower, sim, package):
        expect(self.failures, self.reminders == [NEED_IPV4] * len(self.refused),
               "reminders: %s" % self.reminders)
        expect(self.failures, not follower.boxes, "boxes: %s" % follower.boxes)
        sim.wait_for("cmd", "close-message", 1, timeout=10)
        names = [us.Simulator.raw(r["text"]) for r in sim.records("cmd", "username")]
        expect(self.failures, names == [b"admin\n"] * 2, "logins at 192.168.42.252: %s" % names)
        expect(self.failures, commands(sim) == [b"cdb general system mailcheck 0\n",
                                                b"reboot\n", b"ver\n"],
               "commands: %s" % commands(sim))
        bodies = self.check_end("cancelled") or []
        reminder = "box [%s] %s -> OK" % (ENTER_ADDRESS_TITLE, NEED_IPV4)
        expect(self.failures, bodies.count(reminder) == len(self.refused),
               "reminders in the log: %d" % bodies.count(reminder))


class CancelAddress(Scenario):
    """Nothing answers discovery or at the factory address; the operator cancels the address
    dialog and confirms: no box from the run, and the log holds the question and the dialog's
    Cancel in their order and ends "cancelled"."""
    appliance = "app2"
    scenario_text = "presence = none\n"

    def prepare(self, package):
        self.keep_logs()

    def handlers(self):
        handlers = super().handlers()
        handlers[ADDRESS_CAPTION] = us.press("CANCEL")
        handlers[CANCEL_TITLE] = us.press("YES")
        return handlers

    def check(self, follower, sim, package):
        expect(self.failures, [t for _, t, _ in follower.boxes] == [CANCEL_TITLE],
               "boxes: %s" % follower.boxes)
        expect(self.failures, not sim.records("cmd"), "the command service was reached")
        bodies = self.check_end("cancelled") or []
        asked = [b for b in bodies if b.startswith("box [")]
        expect(self.failures, asked[-2:] == [
            "box [%s] %s -> Yes" % (CANCEL_TITLE, CANCEL_TEXT),
            "box [%s] %s -> Cancel" % (ADDRESS_CAPTION, ADDRESS_PROMPT)],
            "boxes in the log: %s" % asked)


class MarkedPackage(Full):
    """The version file and the list as Windows editors save UTF-8, with a byte-order mark: the
    mark is no part of the version, so the run upgrades the appliance."""

    def prepare(self, package):
        for name in ("UpgradeVersionNumber.txt", "RequiredFiles.txt"):
            path = os.path.join(package, name)
            with open(path, "rb") as stream:
                content = stream.read()
            with open(path, "wb") as stream:
                stream.write(UTF8_MARK + content)


def rewrite_package(package, files):
    """Writes each (name, content) of files into the package folder; None removes the file."""
    for name, content in files.items():
        path = os.path.join(package, name)
        if content is None:
            os.remove(path)
        else:
            with open(path, "wb") as stream:
                stream.write(content)


def utf16(text):
    return text.encode("utf-16")


# (case, the package's files rewritten (None: removed), the box's title and text, whether the
# log folder is blocked)
PACKAGE_REFUSALS = (
    ("a list without the image", {"RequiredFiles.txt": b"cui.tar\r\n", "corvane.sys": None},
     OPEN_TITLE, "A required file named corvane.sys is missing.", False),
    ("an empty version", {"UpgradeVersionNumber.txt": b""}, READ_TITLE, NO_VERSION, False),
    ("a version of the mark alone", {"UpgradeVersionNumber.txt": UTF8_MARK + b"\r\n"},
     READ_TITLE, NO_VERSION, False),
    ("a list in UTF-16", {"RequiredFiles.txt": utf16("corvane.sys\r\ncui.tar\r\n")},
     READ_TITLE, "The file that contains the list of required files" + NOT_TEXT, False),
    ("no log can be written", {"UpgradeVersionNumber.txt": b""}, READ_TITLE, NO_VERSION, True),
)


class PackageRefusals(Scenario):
    """Each package that could never upgrade shows its box and ends; its log ends "refused
    before anything was sent"; one whose log cannot be written is followed by the box that says
    where it should have been. The appliance receives nothing from any of them."""
    refused = True
    limit_s = 60

    def exercise(self, program, package, sim):
        good = {}
        for name in ("RequiredFiles.txt", "UpgradeVersionNumber.txt", "corvane.sys", "cui.tar"):
            with open(os.path.join(package, name), "rb") as stream:
                good[name] = stream.read()
        for case, files, title, text, blocked in PACKAGE_REFUSALS:
            print("=== " + case, flush=True)
            rewrite_package(package, good)
            rewrite_package(package, files)
            self.blocked = blocked
            self.keep_logs()
            follower = self.follow(program, package, {}, self.limit_s)
            self.report(follower)
            boxes = [(t, x) for _, t, x in follower.boxes]
            if blocked:
                expect(self.failures, boxes[:1] == [(title, text)] and len(boxes) == 2 and
                       boxes[1][0] == LOG_TITLE and re.match(
                           r"^The log of this run could not be written\. It should have been "
                           r"C:\\users\\[^\\]+\\AppData\\Local\\Corvane\\Upgrade logs\. ",
                           boxes[1][1]) is not None, "%s: boxes %s" % (case, boxes))
                expect(self.failures, not os.listdir(self.logs), "%s: a log was written" % case)
            else:
                expect(self.failures, boxes == [(title, text)], "%s: boxes %s" % (case, boxes))
                self.check_end("refused before anything was sent")
        time.sleep(1)
        for service in ("udp", "cmd", "ftp"):
            expect(self.failures, not sim.records(service), "%s reached the appliance" % service)

    def before_program(self):
        return BLOCK_LOG_FOLDER if getattr(self, "blocked", False) else ""


def truncate(image):
    os.truncate(image, 1000)


def grow(image):
    with open(image, "ab") as stream:
        stream.write(b"g" * 1000)


def rewrite(image):
    """The same size with other bytes at its end, as a second download into the folder leaves."""
    with open(image, "r+b") as stream:
        stream.seek(-16, os.SEEK_END)
        stream.write(b"another download")


def fail_reads(image):
    """A kernel attribute of 4096 bytes whose every read fails, as a failing medium would be."""
    os.remove(image)
    os.symlink("/sys/class/net/lo/speed", image)


class ChangedImage(Scenario):
    """The system image passes the package check and is then changed at a point the program
    cannot pass by: before its copy, while the confirmation waits for the operator, and during
    it, while the appliance holds the transfer after its first bytes (a run each). Either way
    the put fails with its box and the run stops there, before any setting or second restart;
    then, with the package restored, the next run upgrades the same appliance."""
    image_bytes = 8 << 20
    moments = ("before", "during")

    def run(self):
        for moment in self.moments:
            self.moment = moment
            super().run()
        return 1 if self.failures else 0

    def handlers(self):
        handlers = super().handlers()
        if self.moment == "before":
            handlers[us.VERIFY] = self.change_then_upgrade
        return handlers

    def change_then_upgrade(self, robot, handle):
        self.change_image()
        us.press("OK")(robot, handle)

    def change_image(self):
        with open(self.image, "rb") as stream:
            self.original = stream.read()
        self.change(self.image)
        self.changed = True

    @property
    def scenario_text(self):
        return HOLD_IMAGE if self.moment == "during" else ""

    def prepare(self, package):
        self.image = os.path.join(package, "corvane.sys")
        self.changed = False
        if self.moment == "during":
            threading.Thread(target=self.change_when_held, daemon=True).start()

    def change_when_held(self):
        try:
            self.sim.wait_for("sim", "held", timeout=self.limit_s)
        except us.SimulatorError:
            return
        self.change_image()
        self.sim.release()

    def check(self, follower, sim, package):
        where = "%s %s: " % (type(self).__name__, self.moment)
        expect(self.failures, self.changed, where + "the image was never changed")
        expect(self.failures, [(t, x) for _, t, x in follower.boxes] == [(PUT_FAILED_TITLE,
                                                                           PUT_FAILED_TEXT)],
               where + "boxes: %s" % follower.boxes)
        sent = commands(sim)
        expect(self.failures, sent[:2] == [b"cdb general system mailcheck 0\n", b"reboot\n"]
               and b"wdb general\n" not in sent and sent.count(b"reboot\n") == 1
               and not [c for c in sent if c[:4] in (b"cdb ", b"ddb ") and b" mailcheck " not in c],
               where + "commands: %s" % sent)
        stored = [(r["name"], r["size"]) for r in sim.records("ftp", "stored")]
        expect(self.failures, all(size < self.image_bytes for _, size in stored),
               where + "the image reached the appliance whole: %s" % stored)
        stores = [r["text"] for r in sim.records("ftp", "command") if r["text"].startswith("STOR")]
        expect(self.failures, stores in ([], ["STOR corvane.sys\r\n"]),
               where + "stores: %s" % stores)

    def recover(self, sim, package):
        if self.moment != self.moments[-1] or not self.changed:
            return
        os.remove(self.image)
        with open(self.image, "wb") as stream:
            stream.write(self.original)
        follower = self.follow(self.args.fast_program, package, Scenario.handlers(self),
                               self.limit_s)
        self.report(follower)
        expect(self.failures, [(t, x) for _, t, x in follower.boxes] == [(SUCCESS_TITLE,
                                                                           SUCCESS_TEXT)],
               "the run with the package restored: boxes %s" % follower.boxes)
        expect(self.failures, sim.state_file("corvane.sys") == self.original,
               "the run with the package restored: the image differs on the appliance")


class ImageShrinks(ChangedImage):
    change = staticmethod(truncate)


class ImageGrows(ChangedImage):
    change = staticmethod(grow)


class ImageRewritten(ChangedImage):
    change = staticmethod(rewrite)


class ImageFailsToRead(ChangedImage):
    image_bytes = 200000
    moments = ("before",)
    change = staticmethod(fail_reads)


SCENARIOS = {"logged": Logged, "real-speed": RealSpeed, "full": Full,
             "cancel-confirm": CancelConfirm, "cancel-image": CancelImage,
             "old-version": OldVersion, "real-ftp": RealFtp, "typed-address": TypedAddress,
             "image-fails-to-read": ImageFailsToRead, "image-shrinks": ImageShrinks,
             "image-grows": ImageGrows, "image-rewritten": ImageRewritten,
             "cancel-address": CancelAddress, "marked-package": MarkedPackage,
             "package-refusals": PackageRefusals}


def main(scenarios=SCENARIOS):
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--fast-program", required=True)
    parser.add_argument("--fast-time-scale", type=float, default=20.0)
    parser.add_argument("--robot", required=True)
    parser.add_argument("scenario", choices=sorted(scenarios))
    args = parser.parse_args()
    for name in ("wine_run", "program", "fast_program", "robot"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    return scenarios[args.scenario](args).run()


if __name__ == "__main__":
    sys.exit(main())
