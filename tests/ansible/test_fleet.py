#!/usr/bin/env python3
"""The playbook ansible/upgrade.yml and its module local.corvane.upgrade over three simulated
appliances at three addresses of the test bed, run by Debian's ansible-playbook inside the desk
namespace (ctest starts it there), with the test build of corvane-upgrade whose clock runs 20
times faster (CORVANE_UPGRADE) as the module's binary.

The fleet: north upgrades; south reports its old version after the restart; west already runs
the package's version with its welcome file. Check mode first (only logins and version
questions reach the appliances; two would change), then the real play (north changed, south
failed with the failure box's text, west ok and untouched, all side by side), then the play
again (north is left alone). The password is in an ansible-vault file and never shows in
Ansible's output at -vvv or in the logs."""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "wine", "upgrade"))
import run_upgrade_test as windows_run  # noqa: E402
import upgrade_session as us  # noqa: E402

PROGRAM = os.environ.get("CORVANE_UPGRADE", "")
PLAYBOOK_FOLDER = os.path.join(TOP, "ansible")
TIME_SCALE = 20
OLD, NEW = windows_run.OLD, windows_run.NEW
PASSWORD = "Vx3-fleet!secret"
VAULT_PASSWORD = "vault-for-the-test"
LIMIT_S = 600
ROW = re.compile(r'^\s*"(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(would change|changed|failed|ok)\s+'
                 r'(\S+)\s+(\S+)",?$', re.MULTILINE)
RECAP = re.compile(r"^(\S+)\s+: ok=(\d+)\s+changed=(\d+)\s+unreachable=\d+\s+failed=(\d+)",
                   re.MULTILINE)

# name, test bed namespace, address, scenario
FLEET = (
    ("north", "app1", "192.168.42.253", ""),
    ("south", "app2", "192.168.42.252", "version_after = %s\n" % OLD),
    ("west", "app1", "192.168.42.243", "version = %s\nwelcome = present\n" % NEW),
)


def commands(records):
    return [us.Simulator.raw(r["text"]) for r in records
            if r.get("service") == "cmd" and r.get("kind") == "command"]


class Appliance:
    """A simulator bound to one address, and the moment its transcript's clock started."""

    def __init__(self, name, namespace, address, scenario):
        self.name, self.address = name, address
        self.sim = us.Simulator(scenario + "password = %s\n" % PASSWORD, appliance=namespace,
                                time_scale=TIME_SCALE, bind=address)
        self.started = time.monotonic()
        self.seen = 0

    def new_records(self):
        """What the appliance received since the last call."""
        records = self.sim.transcript()
        fresh, self.seen = records[self.seen:], len(records)
        return [r for r in fresh if r.get("service") != "sim"]

    def span(self, records):
        """When the first and the last of records happened, on the test's clock."""
        return self.started + records[0]["t"], self.started + records[-1]["t"]


class FleetTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), "CORVANE_UPGRADE must name the program")
        self.folder = tempfile.TemporaryDirectory(prefix="corvane-fleet.")
        self.addCleanup(self.folder.cleanup)
        top = self.folder.name
        self.package = os.path.join(top, "package")
        self.logs = os.path.join(top, "logs")
        os.mkdir(self.package)
        os.mkdir(self.logs)
        us.make_package(self.package, NEW, 200000, 120000)
        self.vault_password = os.path.join(top, "vault-password")
        with open(self.vault_password, "w") as stream:
            stream.write(VAULT_PASSWORD + "\n")
        os.chmod(self.vault_password, 0o600)
        self.vault = os.path.join(top, "vault.yml")
        with open(self.vault, "w") as stream:
            stream.write("---\ncorvane_password: %s\n" % PASSWORD)
        self.environment = dict(os.environ, ANSIBLE_CONFIG=os.path.join(PLAYBOOK_FOLDER,
                                                                        "ansible.cfg"),
                                ANSIBLE_LOCAL_TEMP=os.path.join(top, "ansible-tmp"),
                                ANSIBLE_REMOTE_TEMP=os.path.join(top, "ansible-tmp"),
                                ANSIBLE_NOCOLOR="1", XDG_RUNTIME_DIR=top)
        subprocess.run(["ansible-vault", "encrypt", "--vault-password-file",
                        self.vault_password, self.vault], check=True, capture_output=True,
                       env=self.environment)

    def inventory(self, fleet):
        path = os.path.join(self.folder.name, "inventory.yml")
        with open(path, "w") as stream:
            stream.write("---\ncorvane:\n  hosts:\n")
            for name, address in fleet:
                stream.write("    %s:\n      corvane_address: %s\n" % (name, address))
            stream.write("  vars:\n    corvane_user: admin\n    corvane_package: %s\n"
                         "    corvane_upgrade_binary: %s\n    corvane_log_folder: %s\n"
                         % (self.package, PROGRAM, self.logs))
        return path

    def play(self, inventory, *options):
        """The playbook at -vvv; returns its exit status, its output and its wall time."""
        began = time.monotonic()
        result = subprocess.run(["ansible-playbook", "-vvv", "-i", inventory, "upgrade.yml",
                                 "-e", "@" + self.vault, "--vault-password-file",
                                 self.vault_password] + list(options),
                                cwd=PLAYBOOK_FOLDER, env=self.environment, capture_output=True,
                                text=True, timeout=LIMIT_S)
        output = result.stdout + result.stderr
        self.assertNotIn(PASSWORD, output)
        return result.returncode, output, time.monotonic() - began

    def summary(self, output):
        """The summary's rows by appliance: (address, before, after, result, seconds, log)."""
        return {row[0]: row[1:] for row in ROW.findall(output) if row[0] != "appliance"}

    def check_logs_hold_no_password(self):
        for name in os.listdir(self.logs):
            with open(os.path.join(self.logs, name), "rb") as stream:
                self.assertNotIn(PASSWORD.encode(), stream.read(), name)

    def test_check_mode_then_the_play_then_the_play_again(self):
        fleet = []
        for name, namespace, address, scenario in FLEET:
            appliance = Appliance(name, namespace, address, scenario)
            self.addCleanup(appliance.sim.close)
            fleet.append(appliance)
        north, south, west = fleet
        inventory = self.inventory([(a.name, a.address) for a in fleet])

        status, output, _ = self.play(inventory, "--check")
        self.assertEqual(status, 0, output[-3000:])
        rows = self.summary(output)
        self.assertEqual({name: row[3] for name, row in rows.items()},
                         {"north": "would change", "south": "would change", "west": "ok"})
        self.assertEqual(rows["north"][:3], (north.address, OLD, "-"))
        self.assertEqual(rows["west"][:3], (west.address, NEW, NEW))
        self.assertIn("0 of 3 failed", output)
        recap = {host: (changed, failed) for host, _, changed, failed in RECAP.findall(output)}
        self.assertEqual(recap, {"north": ("1", "0"), "south": ("1", "0"), "west": ("0", "0")})
        for appliance, asked in ((north, [b"ver\n"]), (south, [b"ver\n"]),
                                 (west, [b"ver\n", b"ls welcome.msg\n"])):
            records = appliance.new_records()
            self.assertEqual(commands(records), asked, appliance.name)
            self.assertEqual({r["service"] for r in records}, {"cmd"}, appliance.name)
            self.assertFalse([r for r in records if r["kind"] == "reboot"], appliance.name)

        status, output, _ = self.play(inventory)
        self.assertEqual(status, 2, output[-3000:])
        rows = self.summary(output)
        self.assertEqual({name: row[3] for name, row in rows.items()},
                         {"north": "changed", "south": "failed", "west": "ok"})
        self.assertEqual(rows["north"][:3], (north.address, OLD, NEW))
        self.assertEqual(rows["south"][:3], (south.address, OLD, OLD))
        self.assertEqual(rows["north"][5], os.path.join(self.logs, "north.log"))
        self.assertGreater(float(rows["north"][4]), 0)
        self.assertIn("south failed: " + windows_run.FAILURE_TEXT.replace("\n", " "), output)
        self.assertIn("1 of 3 failed", output)
        spans = {}
        for appliance in (north, south):
            records = appliance.new_records()
            sent = commands(records)
            # The module's check, then one whole run.
            self.assertEqual(sent[0], b"ver\n", appliance.name)
            failures = []
            windows_run.check_full_session(failures, _Sent(sent[1:]))
            self.assertEqual(failures, [], appliance.name)
            self.assertEqual(sent.count(b"reboot\n"), 2, appliance.name)
            self.assertEqual([r["name"] for r in records if r.get("kind") == "stored"],
                             ["corvane.sys", "cui.tar"], appliance.name)
            spans[appliance.name] = appliance.span(records)
        west_records = west.new_records()
        self.assertEqual(commands(west_records), [b"ver\n", b"ls welcome.msg\n"])
        self.assertEqual({r["service"] for r in west_records}, {"cmd"})
        spans["west"] = west.span(west_records)
        # Side by side: every appliance's work began before either whole upgrade had ended.
        # West's is only the check of an appliance already upgraded, a second or so, which a
        # loaded machine may well finish before it starts another host's task; a play that took
        # the hosts one after another would still start one upgrade after the other had ended.
        self.assertLess(max(begin for begin, _ in spans.values()),
                        min(spans["north"][1], spans["south"][1]), spans)

        status, output, _ = self.play(inventory)
        self.assertEqual(status, 2, output[-3000:])
        rows = self.summary(output)
        self.assertEqual(rows["north"][2:4], (NEW, "ok"))
        self.assertEqual(commands(north.new_records()), [b"ver\n", b"ls welcome.msg\n"])
        self.assertEqual(commands(west.new_records()), [b"ver\n", b"ls welcome.msg\n"])
        self.check_logs_hold_no_password()

    def test_summary_when_every_appliance_fails(self):
        # Nothing listens at either address.
        inventory = self.inventory([("east", "192.168.42.242"), ("far", "192.168.42.243")])
        status, output, _ = self.play(inventory)
        self.assertEqual(status, 2, output[-3000:])
        rows = self.summary(output)
        self.assertEqual({name: row[3] for name, row in rows.items()},
                         {"east": "failed", "far": "failed"})
        self.assertIn("east failed: Cannot establish a connection to the Corvane.", output)
        self.assertIn("2 of 2 failed", output)
        self.check_logs_hold_no_password()


class _Sent:
    """What check_full_session reads of a simulator: the commands, given."""

    def __init__(self, sent):
        self.sent = sent

    def records(self, service, kind):
        return [{"text": c.decode("latin-1")} for c in self.sent]


if __name__ == "__main__":
    unittest.main()
