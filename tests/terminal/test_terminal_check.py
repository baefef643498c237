#!/usr/bin/env python3
"""corvane-upgrade --check and --discover against the simulator in the test bed's desk namespace
(ctest starts it there), with standard input closed as a script runs them. The program is the
test build whose clock runs 20 times faster (CORVANE_UPGRADE).

Each case says what the program printed and how it ended, and what the appliances received:
a check logs in, asks "ver" and, only when the versions are equal, "ls welcome.msg", and sends
nothing else (no switch, no restart, no file); a discovery sends the presence probe and the
address query and nothing else, and adds no route."""
import contextlib
import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "wine", "upgrade"))
import upgrade_session as us  # noqa: E402
from test_terminal_upgrade import LIMIT_S, PROGRAM, TIME_SCALE, password_file  # noqa: E402

OLD, NEW = "4.2.1", "4.3.0"
PASSWORD = "Qz-8c!check"
APP1, APP2 = "192.168.42.253", "192.168.42.252"
CREDENTIALS = "password = %s\n" % PASSWORD
VER = b"ver\n"
WELCOME = b"ls welcome.msg\n"


def commands(sim):
    return [us.Simulator.raw(r["text"]) for r in sim.records("cmd", "command")]


def json_objects(text):
    return [json.loads(line) for line in text.splitlines()]


def desk_routes():
    return subprocess.run(["ip", "route", "show"], capture_output=True, text=True,
                          check=True).stdout


class CheckTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), "CORVANE_UPGRADE must name the program")
        self.folder = tempfile.TemporaryDirectory(prefix="corvane-check.")
        self.addCleanup(self.folder.cleanup)
        self.package = os.path.join(self.folder.name, "package")
        os.mkdir(self.package)
        us.make_package(self.package, NEW, 20000, 10000)
        self.password = password_file(self.folder.name, PASSWORD)
        # The single-instance locks of these runs stay apart from any other run on the machine.
        os.environ["XDG_RUNTIME_DIR"] = self.folder.name

    def start(self, appliances, stack=None):
        """One simulator per (appliance, scenario) pair, in that order; each is closed when
        stack closes (a case of a table), or else at the end of the test."""
        sims = []
        for appliance, scenario in appliances:
            sim = us.Simulator(scenario, appliance=appliance, time_scale=TIME_SCALE)
            if stack is not None:
                stack.callback(sim.close)
            else:
                self.addCleanup(sim.close)
            sims.append(sim)
        return sims

    def run_program(self, arguments):
        return subprocess.run(["/bin/sh", "-c", 'exec "$0" "$@" <&-', PROGRAM] + arguments,
                              cwd=self.package, capture_output=True, text=True, timeout=LIMIT_S)

    def check_nothing_changed(self, sim, expected_commands):
        """Only logins and the version questions reached the appliance, and the session closed."""
        self.assertEqual(commands(sim), expected_commands)
        self.assertFalse(sim.records("ftp"), "the FTP service was reached")
        self.assertFalse(sim.records("cmd", "reboot"), "the appliance was restarted")
        if expected_commands:
            self.assertEqual(len(sim.records("cmd", "close-message")), 1)

    def test_check_cases(self):
        # name, the appliances, --address or None (search), exit status, the check object's
        # version and upgrade_needed (None: no check object), the commands each appliance got,
        # a text on standard error.
        cases = (
            ("one appliance found by the search", [("app1", "")], None, 0, (OLD, True),
             [[VER]], ""),
            ("one appliance at its address", [("app2", "")], APP2, 0, (OLD, True), [[VER]], ""),
            ("two appliances: the search stops at the prompt", [("app1", ""), ("app2", "")],
             None, 1, None, [[], []], ""),
            ("no appliance at all", [], None, 1, None, [],
             "the Corvane was not found, and there is no terminal to ask: give --address"),
            ("nothing at the address given", [("app1", "")], APP2, 1, None, [[]], ""),
            ("refused login", [("app1", "refuse_logins = 1\n")], APP1, 1, None, [[]],
             "the Corvane refused the name and password given"),
            ("equal versions without the welcome file",
             [("app1", "version = %s\nwelcome = missing\n" % NEW)], APP1, 0, (NEW, True),
             [[VER, WELCOME]], ""),
            ("equal versions with the welcome file",
             [("app1", "version = %s\nwelcome = present\n" % NEW)], APP1, 0, (NEW, False),
             [[VER, WELCOME]], ""),
        )
        for index, case in enumerate(cases):
            name, appliances, address, status, verdict, expected_commands, complaint = case
            with self.subTest(name), contextlib.ExitStack() as stack:
                sims = self.start([(a, s + CREDENTIALS) for a, s in appliances], stack)
                log = os.path.join(self.folder.name, "check-%d.log" % index)
                arguments = ["--check", "--json", "--log", log, "--user", "admin",
                             "--password-file", self.password]
                if address:
                    arguments += ["--address", address]
                result = self.run_program(arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(complaint, result.stderr)
                objects = json_objects(result.stdout)
                self.assertEqual(objects[-1]["type"], "end")
                self.assertEqual(objects[-1]["exit_status"], status)
                checks = [o for o in objects if o["type"] == "check"]
                if verdict is None:
                    self.assertEqual(checks, [])
                else:
                    expected_address = address or APP1
                    self.assertEqual(checks, [{"type": "check", "address": expected_address,
                                               "version": verdict[0], "package_version": NEW,
                                               "upgrade_needed": verdict[1]}])
                    self.assertIn("Upgrade needed: %s\n" % ("yes" if verdict[1] else "no"),
                                  result.stderr)
                for sim, expected in zip(sims, expected_commands):
                    self.check_nothing_changed(sim, expected)
                with open(log, errors="replace") as stream:
                    recorded = stream.read()
                if verdict is None:
                    self.assertNotIn("check ended", recorded)
                else:
                    self.assertIn("check: %s\n" % ("upgrade needed" if verdict[1]
                                                    else "no upgrade needed"), recorded)
                    self.assertIn("check ended: ready for the upgrade\n", recorded)
                for where in (result.stdout, result.stderr, recorded):
                    self.assertNotIn(PASSWORD, where)

    def test_check_prints_the_verdict_without_json(self):
        self.start([("app1", CREDENTIALS)])
        result = self.run_program(["--check", "--address", APP1, "--user", "admin",
                                   "--password-file", self.password])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.endswith(
            "Corvane address: %s\nCorvane version: %s\nPackage version: %s\n"
            "Upgrade needed: yes\n" % (APP1, OLD, NEW)), result.stdout)
        # A lost terminal (SIGHUP) does not stop a check, which then claims no upgrade.
        check = subprocess.Popen([PROGRAM, "--check", "--address", APP1, "--user", "admin",
                                  "--password-file", self.password], cwd=self.package,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        self.assertEqual(check.stdout.readline(), "Finding Corvane\n")
        check.send_signal(signal.SIGHUP)
        output, errors = check.communicate(timeout=LIMIT_S)
        self.assertEqual(check.returncode, 0, errors)
        self.assertIn("Upgrade needed: yes\n", output)
        self.assertIn("SIGHUP", errors)
        self.assertNotIn("upgrade completed", errors)

    def test_check_refuses_what_it_cannot_do(self):
        sims = self.start([("app1", CREDENTIALS)])
        cases = (
            (["--check", "--yes"], 2,
             "--check changes nothing and asks nothing to go on: leave out --yes"),
            (["--check", "--address", APP1], 2, "give --user, --password-file"),
            (["--discover", "--address", APP1], 2, "--discover takes no other option than --json"),
            (["--discover", "--check"], 2, "--discover takes no other option than --json"),
        )
        for arguments, status, message in cases:
            with self.subTest(arguments):
                result = self.run_program(arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
        self.assertEqual([r for r in sims[0].transcript() if r.get("service") != "sim"], [],
                         "something reached the network")

    def test_discover_cases(self):
        # name, the appliances, exit status, the lines listed, a text on standard error.
        listed = "%s gateway 192.168.42.1 mask 255.255.255.0"
        cases = (
            ("one appliance", [("app1", "")], 0, [listed % APP1], ""),
            ("two appliances", [("app1", ""), ("app2", "")], 0,
             sorted([listed % APP1, listed % APP2]), ""),
            ("none", [], 1, [], "corvane-upgrade: no Corvane answered the search"),
            ("an answer to the probe only", [("app1", "address_reply = none\n")], 1, [],
             "corvane-upgrade: %s answered the presence probe but not the address query" % APP1),
            ("another subnet, no route added",
             [("app1", "gateway = 10.9.8.1\nmask = 255.255.255.0\n")], 0,
             ["%s gateway 10.9.8.1 mask 255.255.255.0" % APP1], ""),
        )
        for name, appliances, status, lines, complaint in cases:
            with self.subTest(name), contextlib.ExitStack() as stack:
                sims = self.start(appliances, stack)
                routes = desk_routes()
                result = self.run_program(["--discover"])
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(sorted(result.stdout.splitlines()), lines)
                self.assertIn(complaint, result.stderr)
                json_result = self.run_program(["--discover", "--json"])
                self.assertEqual(json_result.returncode, status, json_result.stderr)
                self.assertEqual(
                    sorted("%s gateway %s mask %s" % (o["address"], o["gateway"], o["mask"])
                           for o in json_objects(json_result.stdout)
                           if o.pop("type") == "appliance"), lines)
                self.assertEqual(desk_routes(), routes, "a route was added")
                for sim in sims:
                    # Each run: the probe and the query, and nothing else.
                    self.assertEqual([r["hex"] for r in sim.records("udp", "datagram")],
                                     ["00", "02", "00", "02"])
                    self.assertFalse(sim.records("cmd") + sim.records("ftp"))


if __name__ == "__main__":
    unittest.main()
