"""Running the upgrade utility under Wine against the simulator, for the upgrade's Wine tests and
the demo: the package folder, the program and the robot in one fresh prefix, the robot's
answers, and a follower that reads the progress window's status line and acts on the windows
that appear until the program ends.
"""
import os
import re
import shlex
import subprocess
import sys
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(os.path.dirname(_HERE)))
sys.path.insert(0, os.path.join(TOP, "tests", "support"))
sys.path.insert(0, os.path.join(TOP, "tests", "wine"))
from simulator import Simulator, SimulatorError, namespace_of  # noqa: E402,F401
from wine_support import RobotFailure as Failure, RobotSession, quote  # noqa: E402,F401

INTRO = "Corvane Upgrade Utility"
PROGRESS = "Corvane Upgrade Utility - Progress"
LOGIN = "Corvane - Login as Administrator"
VERIFY = "Corvane Upgrade Utility - Verify Version Number"
CANCEL_BOX = "Corvane upgrade utility - user requested cancel"
BOX_PREFIX = "Corvane upgrade utility - "
STATUS, NAME_EDIT, PASSWORD_EDIT, VERSION_MESSAGE = 1005, 1008, 1009, 1014
SC_CLOSE = 0xF060


def unquote(quoted):
    """The text of one of the robot's quoted values."""
    body = quoted[1:-1] if quoted.startswith('"') and quoted.endswith('"') else quoted
    escapes = {"r": "\r", "n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    out, i = [], 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            if body[i + 1] == "x" and i + 3 < len(body):
                out.append(chr(int(body[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(escapes.get(body[i + 1], body[i + 1]))
            i += 2
            continue
        out.append(body[i])
        i += 1
    return "".join(out)


def field(line, name):
    """A quoted field (name="...") of a robot line, unquoted; None when absent."""
    match = re.search(r'\b%s=("(?:[^"\\]|\\.)*")' % re.escape(name), line)
    return unquote(match.group(1)) if match else None


class Robot(RobotSession):
    """The robot with the commands this driver uses."""

    def windows(self):
        """The visible top-level windows: (handle, caption, class) each."""
        found = []
        for line in self.run("windows"):
            match = re.match(r"window (\S+) ", line)
            if match and " visible=1" in line:
                found.append((match.group(1), field(line, "caption"), field(line, "class")))
        return found

    def use(self, handle):
        """Makes the window current; False when it has been destroyed since it was found (a
        window closes on its program's time, not the robot's)."""
        lines = self.run("use " + handle, must_succeed=False)
        if lines is not None:
            return True
        if self.transcript[-1] == "fail gone " + handle:
            return False
        raise Failure("robot: use %s -> %s" % (handle, self.transcript[-1]))

    def text(self, handle, control):
        """The control's text; None when the window or the control is gone."""
        if not self.use(handle):
            return None
        lines = self.run("text %d" % control, must_succeed=False)
        return unquote(lines[-1].split(" ", 2)[2]) if lines else None

    def box(self, handle, caption):
        """(title, text) of a message box, found with this caption."""
        if not self.use(handle):
            raise Failure("the box %r (%s) closed before it was read" % (caption, handle))
        line = self.run("wait-box %s 1000" % quote(caption))[-1]
        return field(line, "title"), field(line, "text")

    def press(self, handle, button):
        if not self.use(handle):
            raise Failure("the window %s closed before its %s was pressed" % (handle, button))
        self.run("press " + button)

    def wait_enabled(self, handle, seconds=10):
        """Waits until the window takes input again: a box it owned disabled it, and only the
        box's own loop enables it, a moment after the box has gone. False at the bound or when
        the window has been destroyed."""
        deadline = time.monotonic() + seconds
        while self.use(handle):
            if re.search(r"\benabled=1\b", self.run("state")[-1]):
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)
        return False

    def rectangle(self, handle):
        if not self.use(handle):
            return None
        line = self.run("state")[-1]
        match = re.search(r"rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+)", line)
        return tuple(int(v) for v in match.groups()) if match else None


def make_package(folder, version, image_bytes, archive_bytes):
    maker = os.path.join(TOP, "sim", "make-package")
    subprocess.run([sys.executable, maker, folder, version, "--image-bytes", str(image_bytes),
                    "--archive-bytes", str(archive_bytes)], check=True,
                   stdout=subprocess.DEVNULL)


def start_program(wine_run, program, robot, package, logs_to=None, before=""):
    """The program and the robot in one fresh prefix; the shell's stdin/stdout are the robot's.
    With logs_to, the program's run logs are copied there from the prefix once it has ended,
    each under its path below the prefix's drive_c, with "/" made "!". before is a shell
    command run in the prefix before the program starts."""
    keep_logs = ""
    if logs_to:
        keep_logs = f"""
find "$WINEPREFIX/drive_c" -path '*/Corvane/Upgrade logs/*' -type f | while read -r log; do
  cp "$log" {shlex.quote(logs_to)}/"$(echo "${{log#$WINEPREFIX/drive_c/}}" | tr / !)"
done"""
    script = f"""
{before}
wine {shlex.quote(program)} >/dev/null 2>&1 &
program=$!
wine {shlex.quote(robot)} 2>/dev/null
for i in $(seq 1 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
if kill -0 $program 2>/dev/null; then echo "=== program still running"; kill $program; fi{keep_logs}
echo "=== program ended"
"""
    env = dict(os.environ)
    return subprocess.Popen([wine_run, "--", "sh", "-c", script], cwd=package, env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, errors="replace")


def finish(shell):
    """Ends the robot and waits for the program; True when the program ended by itself."""
    try:
        shell.stdin.write("quit\n")
        shell.stdin.close()
    except BrokenPipeError:
        pass
    rest = shell.stdout.read()
    shell.wait()
    return "=== program still running" not in rest and "=== program ended" in rest


class Follower:
    """Follows one run of the program: polls the status line and the visible windows, hands
    each new window to the handler given for its caption (a message box of the program without
    one is answered OK), and records what it saw with the time it first saw it. Ends when the
    progress window is gone or the time limit is reached."""

    def __init__(self, robot, handlers, poll_s=0.1, on_status=None, on_window=None):
        self.robot = robot
        self.handlers = handlers
        self.poll_s = poll_s
        self.on_status = on_status
        self.on_window = on_window
        self.start = time.monotonic()
        self.statuses = []   # (seconds, text), each change of the status line
        self.windows = []    # (seconds, caption), each window as it first showed
        self.boxes = []      # (seconds, title, text)
        self.progress = None

    def elapsed(self):
        return time.monotonic() - self.start

    def read_status(self):
        """The status line, read until two readings agree: a reading that overlaps a change of
        the text can come back with the old text's length."""
        reading = self.robot.text(self.progress, STATUS)
        for _ in range(3):
            again = self.robot.text(self.progress, STATUS)
            if again == reading:
                break
            reading = again
        return reading

    def run(self, limit_s):
        seen = set()
        progress_seen = False
        while self.elapsed() < limit_s:
            visible = self.robot.windows()
            progress = [w for w in visible if w[1] == PROGRESS]
            if progress:
                progress_seen = True
                self.progress = progress[0][0]
                status = self.read_status()
                if status is not None and (not self.statuses or self.statuses[-1][1] != status):
                    self.statuses.append((self.elapsed(), status))
                    if self.on_status:
                        self.on_status(self.elapsed(), status)
            elif progress_seen and not any(w[1].startswith(BOX_PREFIX) for w in visible):
                return True
            self.handle_new(visible, seen)
            time.sleep(self.poll_s)
        return False

    def run_until_quiet(self, limit_s, quiet_s=3.0):
        """For a run that ends before its progress window: follows until a window has shown
        and none has been visible for quiet_s."""
        seen = set()
        quiet_since = None
        while self.elapsed() < limit_s:
            visible = self.robot.windows()
            if visible:
                quiet_since = None
            elif seen and quiet_since is None:
                quiet_since = self.elapsed()
            elif quiet_since is not None and self.elapsed() - quiet_since >= quiet_s:
                return True
            self.handle_new(visible, seen)
            time.sleep(self.poll_s)
        return False

    def handle_new(self, visible, seen):
        """Records each window not seen before and hands it to its handler."""
        for handle, caption, class_name in visible:
            if handle in seen:
                continue
            seen.add(handle)
            self.windows.append((self.elapsed(), caption))
            if self.on_window:
                self.on_window(handle, caption)
            if caption.startswith(BOX_PREFIX) and class_name == "#32770":
                title, text = self.robot.box(handle, caption)
                self.boxes.append((self.elapsed(), title, text))
            handler = self.handlers.get(caption)
            if handler:
                handler(self.robot, handle)
            elif caption.startswith(BOX_PREFIX) and class_name == "#32770":
                self.robot.press(handle, "OK")


def log_in(name, password):
    def handler(robot, handle):
        if not robot.use(handle):
            raise Failure("the login %s closed before it was filled in" % handle)
        robot.run("set-text %d %s" % (NAME_EDIT, quote(name)))
        robot.run("set-text %d %s" % (PASSWORD_EDIT, quote(password)))
        robot.run("press OK")
    return handler


def press(button):
    def handler(robot, handle):
        robot.press(handle, button)
    return handler


def shape_desk_link(rate_kbit):
    """Limits what the desk sends to rate_kbit, so that copies take their time as on a slow
    network; returns the function that lifts the limit."""
    subprocess.run(["tc", "qdisc", "del", "dev", "eth0", "root"], stderr=subprocess.DEVNULL)
    subprocess.run(["tc", "qdisc", "add", "dev", "eth0", "root", "tbf", "rate",
                    "%dkbit" % rate_kbit, "burst", "16kb", "latency", "5s"], check=True)

    def lift():
        subprocess.run(["tc", "qdisc", "del", "dev", "eth0", "root"], stderr=subprocess.DEVNULL)
    return lift
