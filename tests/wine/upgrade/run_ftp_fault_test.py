#!/usr/bin/env python3
"""The FTP bounds of the upgrade utility under Wine: the test build against an FTP server that
fails in one way (FaultyFtpServer.py on the appliance's FTP port, the simulator's own FTP server
moved aside), worked by the robot like the other upgrade scenarios.

Every fault must end the run within its bound with the box for that point, after which the
progress window closes and the program ends by itself. The watchdog's limit is 60 s of the
run's clock, 3 s of wall time in the test build.

Scenarios:
  ftp-silent    the server accepts the connection and never greets: the connection box
  ftp-no-reply  the server greets and never answers the user name: the connection box
  ftp-refuse    the server refuses the login: the connection box at once
  ftp-no-data   the server answers STOR and never opens the data connection: the put box
  ftp-stall     the server stops reading the data after 64 KiB: the put box
  ftp-abort     the server takes the data and answers 426: the put box at once
  ftp-slow      the simulator's FTP server over a link so slow that the image takes longer
                than the watchdog's limit: the upload keeps moving and the run succeeds
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_upgrade_test as rut  # noqa: E402
import upgrade_session as us  # noqa: E402

INTERNAL_ERROR = us.BOX_PREFIX + "Internal error"
CANNOT_CONNECT = ("Cannot open an FTP connection to the Corvane to copy the file corvane.sys. "
                  "Check the cables and try running the Corvane upgrade utility again.")
CANNOT_PUT = "Cannot put the file. Try running the Corvane upgrade utility again."
# The watchdog's limit in the test build's wall time, and what the run may take beyond it to
# show its box (the watch's look, the robot's polling, a busy machine).
WATCHDOG_S = 60.0 / 20
SLACK_S = 6.0
# The watch starts a moment before the server sees the watched call's first step (the program's
# own work and one send): the most the box may come early, counted from that step.
FIRST_STEP_S = 0.25


class FtpFault(rut.Scenario):
    """The simulator for the command session; the faulty server on the FTP port."""
    sim_arguments = ("--ftp-port", "2121")
    fault = None
    box_text = None
    # Whether the watchdog, not WinInet itself, ends the wait.
    by_watchdog = True

    def prepare(self, package):
        handle, self.log = tempfile.mkstemp(prefix="corvane-ftp-fault.", suffix=".log")
        os.close(handle)
        server = os.path.join(os.path.dirname(os.path.abspath(__file__)), "FaultyFtpServer.py")
        self.server = subprocess.Popen(
            ["ip", "netns", "exec", us.namespace_of("app1"), sys.executable, server,
             "--fault", self.fault, "--address", "0.0.0.0", "--port", "21", "--log", self.log,
             "--lifetime", "400"], stdout=subprocess.PIPE, text=True)
        ready = self.server.stdout.readline()
        if not ready.startswith("ready"):
            raise us.Failure("the faulty FTP server did not start: %r" % ready)

    def cleanup(self):
        if hasattr(self, "server"):
            self.server.terminate()
            self.server.wait(timeout=10)
        if hasattr(self, "log") and os.path.exists(self.log):
            os.remove(self.log)

    def check(self, follower, sim, package):
        rut.expect(self.failures, [(t, x) for _, t, x in follower.boxes] ==
                   [(INTERNAL_ERROR, self.box_text)], "boxes: %s" % follower.boxes)
        with open(self.log) as stream:
            lines = [line.rstrip("\n") for line in stream]
        print("=== the FTP server received:\n" + "\n".join(lines))
        faults = marks(lines, "fault")
        rut.expect(self.failures, len(faults) == 1, "fault marks: %s" % faults)
        if faults and follower.boxes:
            box = follower.start + follower.boxes[0][0]
            waited = box - faults[0]
            print("=== the box came %.1f s after the fault began" % waited)
            rut.expect(self.failures, waited <= WATCHDOG_S + SLACK_S,
                       "the box came %.1f s after the fault" % waited)
            if self.by_watchdog:
                # The watch covers the whole call, which may have begun some exchanges before
                # the fault: the box comes no sooner than its limit after the call's first step.
                begun = max(t for t in marks(lines, "begin") if t <= faults[0])
                print("=== and %.1f s after the call's first step" % (box - begun))
                rut.expect(self.failures, box - begun >= WATCHDOG_S - FIRST_STEP_S,
                           "the box came %.1f s after the call's first step" % (box - begun))
        if self.by_watchdog:
            rut.expect(self.failures, not [l for l in lines if l.startswith("stored ")],
                       "an upload ended: %s" % lines)
        # The run stopped at the transfer: nothing of the settings reached the appliance.
        rut.expect(self.failures, b"wdb general\n" not in rut.commands(sim),
                   "the settings were written")


def marks(lines, what):
    """The times of the server's marks of one kind, in their order."""
    return [float(line.split()[1]) for line in lines if line.startswith(what + " ")]


class Silent(FtpFault):
    fault, box_text = "silent", CANNOT_CONNECT


class NoReply(FtpFault):
    fault, box_text = "no-reply", CANNOT_CONNECT


class Refuse(FtpFault):
    fault, box_text, by_watchdog = "refuse", CANNOT_CONNECT, False


class NoData(FtpFault):
    fault, box_text = "no-data", CANNOT_PUT


class Stall(FtpFault):
    fault, box_text = "stall", CANNOT_PUT
    # Far more than the sockets' buffers hold, so that the sender is held back.
    image_bytes = 8 * 1024 * 1024


class Abort(FtpFault):
    fault, box_text, by_watchdog = "abort", CANNOT_PUT, False


class Slow(rut.Scenario):
    # About 4.8 s for the image at 1000 kbit/s: longer than the watchdog's 3 s.
    image_bytes = 600000

    def prepare(self, package):
        self.lift = us.shape_desk_link(1000)

    def cleanup(self):
        if hasattr(self, "lift"):
            self.lift()

    def status_seen(self, seconds, text):
        super().status_seen(seconds, text)
        if text == "Copying file corvane.sys to Corvane":
            self.copy_began = seconds
        elif text == "Checking files after copying" and hasattr(self, "copy_began"):
            self.copy_took = seconds - self.copy_began

    def check(self, follower, sim, package):
        rut.expect(self.failures, [(t, x) for _, t, x in follower.boxes] ==
                   [(rut.SUCCESS_TITLE, rut.SUCCESS_TEXT)], "boxes: %s" % follower.boxes)
        took = getattr(self, "copy_took", 0.0)
        print("=== the image's copy took %.1f s" % took)
        rut.expect(self.failures, took > WATCHDOG_S,
                   "the copy took %.1f s, not longer than the watchdog's limit" % took)
        rut.check_stored(self.failures, sim, package, ["corvane.sys", "cui.tar"])


SCENARIOS = {"ftp-silent": Silent, "ftp-no-reply": NoReply, "ftp-refuse": Refuse,
             "ftp-no-data": NoData, "ftp-stall": Stall, "ftp-abort": Abort, "ftp-slow": Slow}


if __name__ == "__main__":
    sys.exit(rut.main(SCENARIOS))
