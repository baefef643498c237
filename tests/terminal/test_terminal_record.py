#!/usr/bin/env python3
"""What corvane-upgrade records of a run: the JSON stream on standard output (--json) and the
log (--log FILE, or a new one under the state folder), against the simulator in the test bed's
desk namespace (ctest starts it there), answered by the unattended options with standard input
closed. The program is the test build
whose clock runs 20 times faster (CORVANE_UPGRADE).

The log must hold what the simulator's transcript holds (every byte sent on the command
session in order, every datagram both ways, the FTP logins and byte counts, the versions) and
never the password; the JSON stream must tell the same story as the transcript; a log that
cannot be written must change nothing else; the default folder keeps the newest 20 logs."""
import fcntl
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "wine", "upgrade"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import run_upgrade_test as windows_run  # noqa: E402
import upgrade_session as us  # noqa: E402
from run_log import log_bodies, printable, sent_on_command_session, spaced  # noqa: E402
from test_terminal_upgrade import PROGRAM, LIMIT_S, TIME_SCALE  # noqa: E402

OLD, NEW = windows_run.OLD, windows_run.NEW
PASSWORD = "Pw-7q!xZ"
LOG_NAMED = "The log of this run is "
JSON_TYPES = {"start", "file", "address", "status", "note", "progress", "box", "version",
              "message", "end"}
KEPT_LOGS = 20


class RecordTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), "CORVANE_UPGRADE must name the program")
        self.folder = tempfile.TemporaryDirectory(prefix="corvane-record.")
        self.package = os.path.join(self.folder.name, "package")
        self.state = os.path.join(self.folder.name, "state")
        os.mkdir(self.package)
        self.password_file = os.path.join(self.folder.name, "password")
        with open(os.open(self.password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as stream:
            stream.write(PASSWORD + "\n")
        self.answers = ["--user", "admin", "--password-file", self.password_file, "--yes"]

    def tearDown(self):
        self.folder.cleanup()

    def start_simulator(self, scenario=""):
        us.make_package(self.package, NEW, 200000, 120000)
        sim = us.Simulator("password = %s\n%s" % (PASSWORD, scenario), appliance="app1",
                           time_scale=TIME_SCALE)
        self.addCleanup(sim.close)
        return sim

    def run_program(self, arguments):
        environment = dict(os.environ, XDG_STATE_HOME=self.state)
        return subprocess.run([PROGRAM] + self.answers + arguments, cwd=self.package,
                              stdin=subprocess.DEVNULL, text=True, capture_output=True,
                              timeout=LIMIT_S, env=environment)

    def json_objects(self, stdout):
        objects = [json.loads(line) for line in stdout.split("\n")[:-1]]
        self.assertTrue(stdout.endswith("\n"))
        for item in objects:
            self.assertIn(item["type"], JSON_TYPES)
        self.assertEqual(objects[0]["type"], "start")
        self.assertEqual(objects[-1]["type"], "end")
        return objects

    def check_log_holds_the_transcript(self, log, sim):
        with open(log, "rb") as stream:
            self.assertNotIn(PASSWORD.encode(), stream.read())
        bodies = log_bodies(log)
        self.assertEqual(bodies[0], "log of corvane-upgrade 1.2.0")
        sent = [b for b in bodies if b.startswith("sent") or b.startswith("send failed")]
        self.assertEqual(sent, sent_on_command_session(sim))
        probes = ["datagram sent to 255.255.255.255:244 " + spaced(r["hex"])
                  for r in sim.records("udp", "datagram")]
        self.assertEqual([b for b in bodies if b.startswith("datagram sent")], probes)
        replies = ["datagram received from %s:244 %s" % (sim.address, spaced(r["hex"]))
                   for r in sim.records("udp", "sent")]
        self.assertEqual([b for b in bodies if b.startswith("datagram received")], replies)
        logins = ["ftp login as %s at %s" % (r["user"], sim.address)
                  for r in sim.records("ftp", "login")]
        self.assertEqual([b for b in bodies if b.startswith("ftp login as")], logins)
        puts = ["ftp put done, sent %s: %d of %d bytes" % (r["name"], r["size"], r["size"])
                for r in sim.records("ftp", "stored")]
        self.assertEqual([b for b in bodies if b.startswith("ftp put done")], puts)
        self.assertIn("appliance address " + sim.address, bodies)
        return bodies

    def test_a_password_the_appliance_echoes_stays_out_of_the_record(self):
        sim = self.start_simulator("echo_password = yes\n")
        log = os.path.join(self.folder.name, "run.log")
        result = self.run_program(["--json", "--log", log])
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        # The appliance did echo it, at every login of the run.
        logins = len(sim.records("cmd", "password"))
        echoed = [r for r in sim.records("cmd", "login-reply")
                  if us.Simulator.raw(r["text"]).startswith(PASSWORD.encode())]
        self.assertEqual(len(echoed), logins)
        self.assertGreater(logins, 1)
        with open(log, "rb") as stream:
            self.assertNotIn(PASSWORD.encode(), stream.read())
        self.assertNotIn(PASSWORD, result.stdout + result.stderr)
        self.assertEqual(log_bodies(log).count(
            "received: ********\\x0d\\x0a\\x0d\\x0aLogin successful\\x0d\\x0a>"), logins)
        self.json_objects(result.stdout)

    def test_json_stream_and_log_of_a_whole_run(self):
        sim = self.start_simulator()
        log = os.path.join(self.folder.name, "run.log")
        result = self.run_program(["--json", "--log", log])
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        objects = self.json_objects(result.stdout)
        self.assertEqual(objects[0], {"type": "start", "program": "corvane-upgrade",
                                      "version": "1.2.0", "package_version": NEW,
                                      "address": None})
        # Each file as the check read it, right after the start; the appliance got the same.
        checked = windows_run.checked_files(self.package)
        self.assertEqual([o for o in objects if o["type"] == "file"], checked)
        self.assertEqual([o["type"] for o in objects[1:len(checked) + 1]], ["file"] * len(checked))
        self.assertEqual({(r["name"], r["size"], r["sha256"]) for r in sim.records("ftp", "stored")},
                         {(f["name"], f["size"], f["sha256"]) for f in checked
                          if f["name"] in ("corvane.sys", "cui.tar")})
        self.assertEqual([o["text"] for o in objects if o["type"] == "status"],
                         windows_run.FULL_RUN_STATUSES)
        self.assertEqual([o["address"] for o in objects if o["type"] == "address"],
                         [sim.address])
        self.assertEqual([o["version"] for o in objects if o["type"] == "version"], [OLD, NEW])
        boxes = [(o["title"], o["answer"]) for o in objects if o["type"] == "box"]
        self.assertEqual(boxes, [(us.INTRO, "OK"), (us.LOGIN, "OK, name admin"),
                                 (us.VERIFY, "Upgrade"), (windows_run.SUCCESS_TITLE, "OK")])
        self.assertIn({"type": "box", "title": windows_run.SUCCESS_TITLE,
                       "text": windows_run.SUCCESS_TEXT, "answer": "OK"}, objects)
        end = objects[-1]
        self.assertEqual((end["exit_status"], end["version_before"], end["version_after"]),
                         (0, OLD, NEW))
        progress = [o for o in objects if o["type"] == "progress"]
        self.assertTrue(progress, "no progress reported")
        self.assertLessEqual(len(progress), end["seconds"] + 1, "more than one a second")
        for item in progress:
            self.assertTrue(0 <= item["overall"] <= 100 and 0 <= item["step"] <= 100, item)
        self.assertNotIn(PASSWORD, result.stdout + result.stderr)
        # The terminal's own text went to standard error, and names the log there.
        self.assertIn("[%s]" % us.VERIFY, result.stderr)
        self.assertTrue(result.stderr.endswith(LOG_NAMED + log + "\n"), result.stderr[-300:])

        bodies = self.check_log_holds_the_transcript(log, sim)
        self.assertEqual([b for b in bodies if b.startswith("package file ")],
                         windows_run.checked_file_lines(checked))
        self.assertEqual([b for b in bodies if b.startswith("appliance version")],
                         ["appliance version " + OLD, "appliance version " + NEW])
        self.assertIn("run ended: upgraded", bodies)
        self.assertTrue(bodies[-1].startswith("end, exit status 0 after "), bodies[-1])
        windows_run_failures = []
        windows_run.check_full_session(windows_run_failures, sim)
        self.assertEqual(windows_run_failures, [])

    def test_log_of_a_failed_run(self):
        sim = self.start_simulator("version_after = %s\n" % OLD)
        result = self.run_program(["--json"])
        self.assertEqual(result.returncode, 1, result.stderr[-2000:])
        objects = self.json_objects(result.stdout)
        self.assertEqual((objects[-1]["exit_status"], objects[-1]["version_after"]), (1, OLD))
        self.assertIn({"type": "box", "title": windows_run.FAILURE_TITLE,
                       "text": windows_run.FAILURE_TEXT, "answer": "OK"}, objects)
        # Without --log the log is a new file of the default folder, named at the end.
        logs = os.listdir(os.path.join(self.state, "corvane-upgrade"))
        self.assertEqual(len(logs), 1)
        log = os.path.join(self.state, "corvane-upgrade", logs[0])
        self.assertRegex(logs[0], r"^upgrade-search-\d{8}T\d{6}Z\.log$")
        self.assertTrue(result.stderr.endswith(LOG_NAMED + log + "\n"), result.stderr[-300:])
        bodies = self.check_log_holds_the_transcript(log, sim)
        self.assertIn("box [%s] %s -> OK" % (windows_run.FAILURE_TITLE,
                                             printable(windows_run.FAILURE_TEXT.encode())), bodies)
        self.assertIn("run ended: not upgraded", bodies)
        self.assertTrue(bodies[-1].startswith("end, exit status 1 after "), bodies[-1])

    def test_a_reader_that_goes_away_stops_nothing(self):
        sim = self.start_simulator()
        environment = dict(os.environ, XDG_STATE_HOME=self.state)
        program = subprocess.Popen([PROGRAM, "--json"] + self.answers, cwd=self.package,
                                   env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(json.loads(program.stdout.readline())["type"], "start")
        program.stdout.close()
        errors = program.stderr.read()
        self.assertEqual(program.wait(timeout=LIMIT_S), 0, errors[-2000:])
        self.assertIn("[%sSuccess]" % us.BOX_PREFIX, errors)
        failures = []
        windows_run.check_full_session(failures, sim)
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys", "cui.tar"])
        self.assertEqual(failures, [])

    def wire_of_a_run(self, log):
        """A whole run with --log log against a fresh simulator: its exit status, its output,
        and what the appliance received (datagrams, command-session bytes, FTP commands and
        files)."""
        sim = self.start_simulator()
        result = self.run_program(["--log", log])
        # An active-mode PORT names a port of the system's choosing, other in every run.
        received = [(r["service"], r["kind"], r.get("hex"),
                     re.sub(r"^PORT .*", "PORT", r.get("text") or ""), r.get("sha256"))
                    for r in sim.transcript()
                    if r["service"] in ("udp", "cmd", "ftp") and r["kind"] in
                    ("datagram", "opening", "username", "password", "command", "close-message",
                     "binary", "stored")]
        sim.close()
        return result, received

    def test_a_log_that_cannot_be_written_changes_nothing_else(self):
        reference, wire = self.wire_of_a_run(os.path.join(self.folder.name, "run.log"))
        self.assertEqual(reference.returncode, 0, reference.stdout[-2000:] + reference.stderr)
        self.assertEqual(reference.stderr,
                         LOG_NAMED + os.path.join(self.folder.name, "run.log") + "\n")
        blocker = os.path.join(self.folder.name, "plain-file")
        with open(blocker, "w") as stream:
            stream.write("not a folder")
        # One cannot be opened, the other takes no write; each is named with its cause.
        for unwritable, cause in ((os.path.join(blocker, "run.log"), "Not a directory"),
                                  ("/dev/full", "No space left on device")):
            with self.subTest(unwritable):
                result, received = self.wire_of_a_run(unwritable)
                self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
                self.assertEqual(result.stderr, "corvane-upgrade: cannot write the log %s: %s; "
                                 "the run goes on without it\n" % (unwritable, cause))
                self.assertEqual(received, wire)
                self.assertEqual(result.stdout.replace("\r", ""),
                                 reference.stdout.replace("\r", ""))

    def test_the_default_folder_keeps_the_newest_logs(self):
        """Per appliance: a fleet larger than the kept number keeps each appliance's newest
        logs, and the log of a run still going is never removed, however old."""
        us.make_package(self.package, NEW, 1000, 1000)
        folder = os.path.join(self.state, "corvane-upgrade")
        os.makedirs(folder)
        mine = ["upgrade-192.168.42.7-20260101T0000%02dZ.log" % second for second in range(25)]
        others = ["upgrade-192.168.42.70-20250101T0000%02dZ.log" % second for second in range(25)]
        for name in mine + others + ["notes.txt"]:
            with open(os.path.join(folder, name), "w") as stream:
                stream.write("earlier\n")
        # The oldest of them is the log of a run still going, which holds it locked.
        going = open(os.path.join(folder, mine[0]))
        self.addCleanup(going.close)
        fcntl.flock(going, fcntl.LOCK_SH)
        # An incomplete package: the run ends before anything goes to the network.
        os.remove(os.path.join(self.package, "cui.tar"))
        result = self.run_program(["--address", "192.168.042.7"])
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        named = result.stderr.rsplit(LOG_NAMED, 1)[1].rstrip("\n")
        self.assertRegex(os.path.basename(named), r"^upgrade-192\.168\.42\.7-\d{8}T\d{6}Z\.log$")
        kept = sorted(n for n in os.listdir(folder) if n.startswith("upgrade-192.168.42.7-"))
        self.assertEqual(kept, sorted([mine[0]] + mine[-(KEPT_LOGS - 1):] +
                                      [os.path.basename(named)]))
        self.assertEqual(sorted(n for n in os.listdir(folder)
                                if n.startswith("upgrade-192.168.42.70-")), others)
        self.assertTrue(os.path.exists(os.path.join(folder, "notes.txt")))
        # Private: the folder and the new log.
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(named).st_mode & 0o777, 0o600)
        bodies = log_bodies(named)
        self.assertEqual(len(bodies), 4, bodies)
        self.assertEqual(bodies[1], "box [%sCannot open file] A required file named cui.tar is "
                                    "missing. -> OK" % us.BOX_PREFIX)
        self.assertEqual(bodies[2], "said: the upgrade package in %s is not complete; run "
                                    "corvane-upgrade in the folder of a whole upgrade package"
                         % self.package)
        self.assertRegex(bodies[3], r"^end, exit status 2 after \d+\.\d s$")

if __name__ == "__main__":
    unittest.main(verbosity=2)
