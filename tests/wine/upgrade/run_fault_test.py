#!/usr/bin/env python3
"""The fault matrix under Wine: the test build of the upgrade utility, worked by the robot in the
test bed's desk namespace, against the simulator failing at one exchange of the run. Every way
WinInet can be held (a data connection never opened, a transfer that stops, a refused login, a
server that never answers) and one case of each other kind of fault. Each case must end (the
program too) within its bound, with the box the run gives at that point or none, with nothing
sent after the failure, and with what was uploaded byte-identical. Then the operator runs the
program again on the same appliance, after the case's mending if it names one, and that run must
upgrade it: the success box, mail checking on, both files stored afresh and byte-identical.
Prints the table, with what the first run left of mail checking and how the next run went.
"""
import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_upgrade_test as rut  # noqa: E402
import upgrade_session as us  # noqa: E402

INTERNAL = us.BOX_PREFIX + "Internal error"
CANNOT_SEND = "Cannot send the command. Try running the Corvane upgrade utility again."
CANNOT_CONNECT = ("Cannot establish a connection to the Corvane. Check the cables and try "
                  "running the Corvane upgrade utility again.")
CANNOT_PUT = "Cannot put the file. Try running the Corvane upgrade utility again."
NO_FTP = ("Cannot open an FTP connection to the Corvane to copy the file corvane.sys. Check the "
          "cables and try running the Corvane upgrade utility again.")
MAILCHECK_OFF = b"cdb general system mailcheck 0\n"

# Bounds in wall seconds. The test build's clock runs 20 times faster, but a socket read that
# gets nothing waits its 60 real seconds, and the FTP waits are real-time too.
SESSION_BOUND_S = 110
FTP_BOUND_S = 150


# What the operator mends before the next run, beyond starting the program again.
POWER_CYCLE = "power cycle"        # the appliance never came back: switched off and on again
PLAIN_PASSWORD = "plain password"  # the password loses its trailing blank (and a power cycle)
# The next run is the test build's whole upgrade, about 20 s.
RECOVERY_BOUND_S = 120
STATE_AFTER_SUCCESS = ["corvane.sys", "cui.tar", "general.db"]


class Case:
    def __init__(self, name, point, kind, boxes, fails_at=None, occurrence=1, extra="",
                 image_bytes=200000, password="corvane", bound_s=SESSION_BOUND_S, ftp=False,
                 mending=None):
        self.name, self.point, self.kind, self.occurrence = name, point, kind, occurrence
        self.boxes = boxes            # the (title, text) boxes the run must show, in order
        self.fails_at = fails_at      # the last session line after the fault, or None
        self.extra, self.image_bytes, self.password = extra, image_bytes, password
        self.bound_s, self.ftp, self.mending = bound_s, ftp, mending

    def scenario(self):
        if self.point is None:
            return self.extra
        return ("fault_at = %s\nfault = %s\nfault_occurrence = %d\nfault_pace_ms = 1000\n%s"
                % (self.point, self.kind, self.occurrence, self.extra))


CASES = [
    # WinInet: the data connection never opened, a transfer that stops (an image larger than
    # what the sockets' buffers hold), a refused login, a server that never answers.
    Case("ftp-data-never-opened", "ftp-data:corvane.sys", "stall", [(INTERNAL, CANNOT_PUT)],
         bound_s=FTP_BOUND_S, ftp=True),
    Case("ftp-transfer-stalled", "ftp-data:corvane.sys", "deaf", [(INTERNAL, CANNOT_PUT)],
         image_bytes=24 * 1024 * 1024, bound_s=FTP_BOUND_S, ftp=True),
    # The command service takes the password with its trailing blank; the FTP login gets it
    # without and is refused; so is every later run's, until the password loses the blank.
    Case("ftp-login-refused", None, "", [(INTERNAL, NO_FTP)], extra="password = corvane\\x20\n",
         password="corvane ", bound_s=FTP_BOUND_S, ftp=True, mending=PLAIN_PASSWORD),
    Case("ftp-user-never-answered", "ftp:USER", "stall", [(INTERNAL, NO_FTP)],
         bound_s=FTP_BOUND_S, ftp=True),
    Case("ftp-stor-never-answered", "ftp:STOR", "stall", [(INTERNAL, CANNOT_PUT)],
         bound_s=FTP_BOUND_S, ftp=True),
    # One of each other kind, on the command session and discovery.
    Case("close", "command:cdb general system mailcheck 0", "close", [(INTERNAL, CANNOT_SEND)]),
    Case("stall", "greeting", "stall", [(INTERNAL, CANNOT_CONNECT)]),
    Case("deaf", "command:ver", "deaf", []),
    Case("empty", "password", "empty", [(rut.SUCCESS_TITLE, rut.SUCCESS_TEXT)]),
    # The restart's one read takes whatever comes: the run goes on.
    Case("single-byte", "command:reboot", "single-byte", [(rut.SUCCESS_TITLE, rut.SUCCESS_TEXT)]),
    Case("zero-bytes", "command:cdb general system mailcheck 0", "zero-bytes",
         [(INTERNAL, CANNOT_SEND)]),
    Case("huge", "command:wdb general", "huge", [(INTERNAL, CANNOT_SEND)]),
    Case("trickle", "command:ver", "trickle", [], occurrence=2),
    Case("address-zero-bytes", "address", "zero-bytes", [(INTERNAL, CANNOT_CONNECT)]),
    Case("not-back", "restart", "close", [(INTERNAL, CANNOT_CONNECT)], mending=POWER_CYCLE),
]


def sent_after_fault(sim):
    """Lines of the command session and FTP commands (QUIT aside) after the fault hit."""
    session, ftp, hit = [], [], False
    for record in sim.transcript():
        service, kind = record["service"], record["kind"]
        if service == "sim" and kind == "fault":
            hit = True
        elif hit and service == "cmd" and kind in ("command", "unanswered", "username",
                                                   "password"):
            session.append(us.Simulator.raw(record["text"]))
        elif hit and service == "ftp" and kind in ("command", "unanswered"):
            if us.Simulator.raw(record["text"]) != b"QUIT\r\n":
                ftp.append(us.Simulator.raw(record["text"]))
    return hit, session, ftp


class FaultScenario(rut.Scenario):
    def __init__(self, args, case):
        super().__init__(args)
        self.case = case
        self.scenario_text = case.scenario()
        self.image_bytes = case.image_bytes
        self.limit_s = case.bound_s

    def handlers(self):
        handlers = super().handlers()
        handlers[us.LOGIN] = us.log_in("admin", self.case.password)
        return handlers

    def status_seen(self, seconds, text):
        pass

    def report(self, follower):
        pass

    def check(self, follower, sim, package):
        case = self.case
        self.seconds = follower.elapsed()
        seen = [(title, text) for _, title, text in follower.boxes]
        rut.expect(self.failures, seen == case.boxes, "boxes: %s" % seen)
        rut.expect(self.failures, self.seconds <= case.bound_s,
                   "ended after %.0f s" % self.seconds)
        self.box = seen[-1][1] if seen else ""
        self.outcome = ("success" if seen[:1] == [(rut.SUCCESS_TITLE, rut.SUCCESS_TEXT)]
                        else "box" if seen else "silent")
        if case.point is not None:
            hit, session, ftp = sent_after_fault(sim)
            rut.expect(self.failures, hit, "the fault never hit")
            expected = [case.fails_at] if case.fails_at else []
            if case.boxes and case.boxes[0][0] != rut.SUCCESS_TITLE:
                rut.expect(self.failures, session[-1:] == expected,
                           "session lines after the fault: %s" % session)
                rut.expect(self.failures, not ftp, "FTP after the fault: %s" % ftp)
        for record in sim.records("ftp", "stored"):
            local = os.path.join(package, record["name"])
            rut.expect(self.failures, record["sha256"] == rut.sha256(local),
                       "%s arrived with another SHA-256" % record["name"])

    def recover(self, sim, package):
        """The operator's next run on the same appliance, after the case's mending: the fault
        hits once, so it is gone. The run must upgrade the appliance, switch mail checking on and
        store both files afresh, with nothing of the first run in the way."""
        case = self.case
        self.mail_left = mail_checking(sim)
        start = len(sim.transcript())
        # Started again, the appliance has the case's settings without the fault.
        scenario, password = case.extra, case.password
        if case.mending == PLAIN_PASSWORD:
            scenario, password = "", "corvane"
        if case.mending or not sim.running():
            sim.power_cycle(scenario)
        handlers = super().handlers()
        handlers[us.LOGIN] = us.log_in("admin", password)
        failures_before = len(self.failures)
        follower = self.follow(self.args.fast_program, package, handlers, RECOVERY_BOUND_S)
        seen = [(title, text) for _, title, text in follower.boxes]
        rut.expect(self.failures, seen == [(rut.SUCCESS_TITLE, rut.SUCCESS_TEXT)],
                   "the next run's boxes: %s" % seen)
        rut.expect(self.failures, mail_checking(sim) == "1",
                   "mail checking after the next run: %s" % mail_checking(sim))
        later = sim.transcript()[start:]
        rut.expect(self.failures, not [r for r in later if (r["service"], r["kind"]) ==
                                       ("sim", "fault")], "the fault hit the next run")
        stored = [r["name"] for r in later if (r["service"], r["kind"]) == ("ftp", "stored")]
        rut.expect(self.failures, stored == ["corvane.sys", "cui.tar"],
                   "the next run stored %s" % stored)
        for name in ("corvane.sys", "cui.tar"):
            with open(os.path.join(package, name), "rb") as stream:
                rut.expect(self.failures, sim.state_file(name) == stream.read(),
                           "%s differs on the appliance after the next run" % name)
        state = sorted(os.listdir(sim.state_dir))
        rut.expect(self.failures, state == STATE_AFTER_SUCCESS,
                   "the appliance holds %s after the next run" % state)
        verdict = "success" if len(self.failures) == failures_before else "FAILED"
        self.recovery = ("%s %s %.1f s" % (case.mending or "", verdict, follower.elapsed())).strip()


def mail_checking(sim):
    """The appliance's mail-checking switch as its disk keeps it: "0", "1", or "-" never set."""
    database = "\n" + (sim.state_file("general.db") or b"").decode("latin-1")
    found = re.search(r"\nsystem mailcheck (\S*)", database)
    return found.group(1) if found else "-"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--fast-program", required=True)
    parser.add_argument("--fast-time-scale", type=float, default=20.0)
    parser.add_argument("--robot", required=True)
    parser.add_argument("--shard", default="1/1",
                        help="K/N: of the chosen cases, only every N-th from the K-th")
    parser.add_argument("cases", nargs="+", help="names of cases, or faults for all of them")
    args = parser.parse_args()
    for name in ("wine_run", "program", "fast_program", "robot"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    chosen = [c for c in CASES if "faults" in args.cases or c.name in args.cases]
    shard, shards = (int(n) for n in args.shard.split("/"))
    chosen = chosen[shard - 1::shards]
    rows, failed = [], 0
    for case in chosen:
        started = time.monotonic()
        scenario = FaultScenario(args, case)
        code = scenario.run()
        seconds = getattr(scenario, "seconds", time.monotonic() - started)
        outcome = "ok" if code == 0 else "FAILED"
        failed += code != 0
        rows.append((case.point or "ftp login", case.kind or "refused",
                     getattr(scenario, "outcome", "none"), getattr(scenario, "box", "")[:48],
                     "%.1f" % seconds, getattr(scenario, "mail_left", "?"),
                     getattr(scenario, "recovery", "none"), outcome))
        print("case %s: %s in %.1f s" % (case.name, outcome, seconds), flush=True)
    heading = ("point", "fault", "outcome", "box", "seconds", "mail", "recovery", "verdict")
    widths = [max(len(str(row[i])) for row in rows + [heading]) for i in range(len(heading))]
    for row in [heading] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)))
    print("%d cases, %d failed" % (len(rows), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
