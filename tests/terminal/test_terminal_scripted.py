#!/usr/bin/env python3
"""corvane-upgrade driven as cron, a systemd unit, an SSH session or a fleet engine drives it,
against the simulator in the test bed's desk namespace (ctest starts it there, inside a mount
namespace of its own whose /run/lock is empty: the program's guard, at its real path, is the
test's alone). The program is the test build whose clock runs 20 times faster.

Each case says what reached the appliance (often: nothing), the exit status, and what standard
error, the JSON stream and the log say."""
import fcntl
import json
import os
import pwd
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import test_terminal_upgrade as tu  # noqa: E402
from run_log import log_bodies  # noqa: E402
from test_terminal_upgrade import (CONFIRM_QUESTION, PROGRAM, TerminalRun,  # noqa: E402
                                   unattended_arguments, windows_run)

GUARD = "/run/lock"
NOBODY = 65534
RESTARTING = "Rebooting Corvane"
MAIL_CHECKING_OFF = ("The Corvane was restarted with its mail checking switched off, and it "
                     "stays so. Run the upgrade again: a new run completes the upgrade and "
                     "switches mail checking back on.")
LOG_NAMED = re.compile(r"The log of this run is (\S+)\n")
CANNOT_CONNECT = ("Cannot establish a connection to the Corvane. Check the cables and try "
                  "running the Corvane upgrade utility again.")
# The default logs of the runs here go to a folder of the test's own, not to root's home.
STATE = tempfile.TemporaryDirectory(prefix="corvane-scripted-state.")
os.environ["XDG_STATE_HOME"] = STATE.name


def in_private_guard():
    """Whether /run/lock is the empty one that private-guard mounts for this test alone."""
    with open("/proc/self/mounts") as mounts:
        return any(line.split()[:2] == ["corvane-guard", GUARD] for line in mounts)


def json_lines(test, stdout):
    """The JSON objects of a run's standard output, after checking that it holds nothing else
    and begins with a start and ends with an end."""
    test.assertTrue(stdout.endswith("\n"), stdout[-300:])
    objects = [json.loads(line) for line in stdout.split("\n")[:-1]]
    test.assertEqual(objects[0]["type"], "start", objects)
    test.assertEqual(objects[-1]["type"], "end", objects)
    test.assertEqual([o["type"] for o in objects].count("start"), 1)
    test.assertEqual([o["type"] for o in objects].count("end"), 1)
    return objects


def messages(objects):
    return [o["text"] for o in objects if o["type"] == "message"]


def run(package, arguments, env=None, stdin=subprocess.DEVNULL, prefix=(), timeout=60):
    return subprocess.run(list(prefix) + [PROGRAM] + list(arguments), cwd=package, stdin=stdin,
                          capture_output=True, text=True, timeout=timeout, env=env)


def as_nobody(environment):
    """setpriv's command line that runs the rest as nobody, with environment."""
    return ["env", "-i"] + ["%s=%s" % item for item in environment.items()] + \
        ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]


class ScriptedTest(unittest.TestCase):
    setUp = tu.TerminalUpgradeTest.setUp
    tearDown = tu.TerminalUpgradeTest.tearDown
    start_simulator = tu.TerminalUpgradeTest.start_simulator
    check_full_run_received = tu.TerminalUpgradeTest.check_full_run_received

    def received(self, sim):
        return [r for r in sim.transcript() if r.get("service") != "sim"]

    def state(self):
        folder = os.path.join(self.package, "state")
        return dict(os.environ, XDG_STATE_HOME=folder), os.path.join(folder, "corvane-upgrade")


class GuardTest(ScriptedTest):
    def test_one_run_per_appliance_across_environments_and_users(self):
        """A run from an SSH login (XDG_RUNTIME_DIR set) holds its appliance against runs from
        cron (no HOME, no XDG variable) and from another user, searching or not, each of which
        says why it ends, also in its JSON."""
        self.assertTrue(in_private_guard(), "not run under private-guard")
        sim = self.start_simulator()
        runtime = tempfile.mkdtemp(prefix="corvane-ssh-runtime.")
        first = subprocess.Popen(
            [PROGRAM, "--address", sim.address] + unattended_arguments(self.package),
            cwd=self.package, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.addCleanup(lambda: first.poll() is None and first.kill())
        sim.wait_for("cmd", "command")
        cron = {"PATH": "/usr/bin:/bin", "SHELL": "/bin/sh"}
        held = "corvane-upgrade: another run is upgrading the Corvane at %s\n" % sim.address
        respelled = re.sub(r"\.(\d\d)\.", r".0\1.", sim.address, count=1)
        self.assertNotEqual(respelled, sim.address)
        searching = tu.SEARCHING_ALONE
        os.chmod(self.package, 0o755)
        cases = (
            ("cron, same address", ["env", "-i"] + ["%s=%s" % i for i in cron.items()],
             ["--address", sim.address], held),
            ("cron, the address in another spelling", ["env", "-i", "PATH=/usr/bin:/bin"],
             ["--address", respelled], None),
            ("another user, same address",
             as_nobody(dict(cron, XDG_RUNTIME_DIR="/nonexistent")), ["--address", sim.address],
             held),
            ("another user, searching", as_nobody(cron), [], searching),
        )
        for name, prefix, arguments, message in cases:
            with self.subTest(name):
                second = run(self.package, arguments + ["--yes"], prefix=prefix)
                self.assertEqual((second.returncode, second.stdout), (2, ""), second.stderr)
                if message:
                    self.assertEqual(second.stderr, message)
                else:
                    self.assertIn("another run is upgrading the Corvane at", second.stderr)
                as_json = run(self.package, arguments + ["--yes", "--json"], prefix=prefix)
                objects = json_lines(self, as_json.stdout)
                self.assertEqual(objects[0]["address"], arguments[1] if arguments else None)
                self.assertEqual(len(messages(objects)), 1, objects)
                self.assertIn(messages(objects)[0], second.stderr)
                self.assertEqual(objects[-1]["exit_status"], 2)
        out, err = first.communicate(timeout=tu.LIMIT_S)
        self.assertEqual(first.returncode, 0, out[-2000:] + err)
        # One session with its restarts, each file stored once, no search.
        failures = []
        windows_run.check_stored(failures, sim, self.package, ["corvane.sys", "cui.tar"])
        windows_run.check_full_session(failures, sim)
        self.assertEqual(failures, [])
        self.assertEqual(len(sim.records("cmd", "opening")), 3)
        self.assertEqual(len(sim.records("ftp", "stored")), 2)
        self.assertEqual(sim.records("udp", "datagram"), [])
        # Made by the first run: readable lock files in the system's sticky folder.
        lock = os.stat(os.path.join(GUARD, "corvane-upgrade-%s.lock" % sim.address))
        self.assertEqual(lock.st_mode & 0o777, 0o644)

    def test_a_lock_made_by_another_user_holds_against_root(self):
        """The guard works the other way round too: a lock that nobody's run made and holds
        keeps root's run out."""
        self.assertTrue(in_private_guard(), "not run under private-guard")
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        holder = subprocess.Popen(
            ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
             "python3", "-c", "import fcntl, os, sys, time\n"
             "fd = os.open('/run/lock/corvane-upgrade.lock', os.O_RDONLY | os.O_CREAT, 0o644)\n"
             "fcntl.flock(fd, fcntl.LOCK_EX)\nprint('held', flush=True)\ntime.sleep(30)\n"],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "held\n")
        second = run(self.package, ["--address", "192.168.42.7", "--yes"])
        self.assertEqual(second.returncode, 2, second.stderr)
        self.assertEqual(second.stderr, "corvane-upgrade: a run that searches for its Corvane "
                                        "by broadcast is under way\n")

    def test_an_unsafe_guard_ends_with_status_2_and_no_box(self):
        self.assertTrue(in_private_guard(), "not run under private-guard")
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        # Others may write in it and it is not sticky: another user could remove the locks.
        os.chmod(GUARD, 0o777)
        self.addCleanup(os.chmod, GUARD, 0o1777)
        for arguments in ([], ["--address", "192.168.42.7"]):
            with self.subTest(arguments):
                result = run(self.package, arguments + ["--yes", "--json"])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr, "corvane-upgrade: the guard folder /run/lock is "
                                 "not safe to use (others may write in it and it is not sticky); "
                                 "it must belong to root and, as others may write in it, be "
                                 "sticky (chmod 1777)\n")
                self.assertNotIn("modem", result.stdout + result.stderr)
                objects = json_lines(self, result.stdout)
                self.assertEqual([o["type"] for o in objects], ["start", "message", "end"])


class InputTest(ScriptedTest):
    def write(self, name, data, mode=0o600):
        path = os.path.join(self.package, name)
        with open(path, "wb") as stream:
            stream.write(data)
        os.chmod(path, mode)
        return path

    def test_names_and_password_files_are_refused_before_the_network(self):
        sim = self.start_simulator()
        good = self.write("good", b"corvane\n")
        foreign = self.write("foreign", b"corvane\n")
        os.chown(foreign, 4242, 4242)
        fifo = os.path.join(self.package, "open-fifo")
        os.mkfifo(fifo)
        os.chmod(fifo, 0o666)
        cases = (
            ("a name with a line feed", "admin\n", good,
             "the name given by --user holds a control character: 'admin\\x0a'"),
            ("a name with an escape", "ad\x1b[2Jmin", good,
             "the name given by --user holds a control character: 'ad\\x1b[2Jmin'"),
            ("an empty file", "admin", self.write("empty", b""), "holds no password"),
            ("only a line end", "admin", self.write("blank", b"\r\n"), "holds no password"),
            ("a control character", "admin", self.write("tab", b"cor\tvane\n"),
             "holds a control character"),
            ("another user's file", "admin", foreign,
             "the password file %s belongs to user 4242" % foreign),
            ("a FIFO others may write", "admin", fifo,
             "the password file %s is open to other users (mode 0666)" % fifo),
        )
        for name, user, password_file, message in cases:
            with self.subTest(name):
                result = run(self.package, ["--address", sim.address, "--user", user,
                                            "--password-file", password_file, "--yes"])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertTrue(result.stderr.startswith("corvane-upgrade: "), result.stderr)
        self.assertEqual(self.received(sim), [], "something reached the appliance")

    def test_a_byte_order_mark_before_the_password_is_not_sent(self):
        sim = self.start_simulator()
        password = self.write("bom", b"\xef\xbb\xbfcorvane\r\n")
        result = run(self.package, ["--user", "admin", "--password-file", password, "--yes"],
                     timeout=tu.LIMIT_S)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr)
        self.check_full_run_received(sim)


class SignalBeforeRunTest(ScriptedTest):
    def test_fifos_and_signals_before_the_run(self):
        """A password FIFO without a writer, and a silent pipe on standard input, hold the
        program only until SIGTERM or SIGINT, which end it at once, before anything is sent."""
        sim = self.start_simulator()
        fifo = os.path.join(self.package, "password-fifo")
        os.mkfifo(fifo, 0o600)
        cases = (("FIFO, SIGTERM", fifo, signal.SIGTERM, "SIGTERM"),
                 ("FIFO, SIGINT", fifo, signal.SIGINT, "Ctrl-C"),
                 ("silent pipe, SIGTERM", "-", signal.SIGTERM, "SIGTERM"))
        for name, password_file, number, said in cases:
            with self.subTest(name):
                program = subprocess.Popen(
                    [PROGRAM, "--json", "--address", sim.address, "--user", "admin",
                     "--password-file", password_file, "--yes"],
                    cwd=self.package, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, text=True)
                self.addCleanup(lambda p=program: p.poll() is None and p.kill())
                time.sleep(1)
                self.assertIsNone(program.poll(), "the program did not wait for the password")
                program.send_signal(number)
                sent = time.monotonic()
                out, err = program.communicate(timeout=10)
                self.assertLess(time.monotonic() - sent, 3)
                self.assertEqual(program.returncode, 2, err)
                ended = "%s: the run ends before it started; nothing was sent to the Corvane." \
                    % said
                self.assertIn("corvane-upgrade: " + ended, err)
                objects = json_lines(self, out)
                self.assertIn(ended, messages(objects))
                self.assertEqual(objects[-1]["exit_status"], 2)
        self.assertEqual(self.received(sim), [], "something reached the appliance")

    def test_a_log_fifo_without_a_reader_is_named_and_passed_by(self):
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        os.remove(os.path.join(self.package, "cui.tar"))
        fifo = os.path.join(self.package, "log-fifo")
        os.mkfifo(fifo, 0o600)
        started = time.monotonic()
        result = run(self.package, ["--log", fifo, "--yes"], timeout=10)
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("corvane-upgrade: cannot write the log %s: no process reads it; the run "
                      "goes on without it\n" % fifo, result.stderr)


class TerminateTest(ScriptedTest):
    def test_term_in_the_first_restart_is_recorded_and_quick(self):
        """Unattended, as a systemd unit stops it: the end comes within seconds, not after the
        restart, and standard error, the JSON and the log say what the Corvane was left with."""
        sim = self.start_simulator()
        env, _ = self.state()
        log = os.path.join(self.package, "run.log")
        program = subprocess.Popen(
            [PROGRAM, "--json", "--log", log] + unattended_arguments(self.package),
            cwd=self.package, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, text=True, env=env)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        lines = []
        for line in program.stdout:
            lines.append(line)
            if json.loads(line).get("text") == RESTARTING:
                break
        program.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        out, err = program.communicate(timeout=tu.LIMIT_S)
        waited = time.monotonic() - sent
        self.assertLess(waited, 3, "%.1f s from SIGTERM to the end" % waited)
        self.assertEqual(program.returncode, 1, err)
        left = "the upgrade did not complete. " + MAIL_CHECKING_OFF
        self.assertIn("corvane-upgrade: " + left, err)
        objects = json_lines(self, "".join(lines) + out)
        self.assertIn(left, messages(objects))
        self.assertEqual(objects[-1]["exit_status"], 1)
        self.assertNotIn(tu.us.VERIFY, [o.get("title") for o in objects])
        self.assertIn("said: " + left, log_bodies(log))
        commands = windows_run.commands(sim)
        self.assertEqual(commands, [b"cdb general system mailcheck 0\n", b"reboot\n"])
        self.assertFalse(sim.records("ftp", "login"))

    def test_term_at_the_confirmation_is_its_cancel(self):
        sim = self.start_simulator()
        log = os.path.join(self.package, "run.log")
        run = TerminalRun(self.package, ["--json", "--log", log],
                          shell='exec "$0" "$@" > out.json')
        del run.prompts[CONFIRM_QUESTION]
        status, shown = run.answer_until_end(
            [(re.escape(CONFIRM_QUESTION), lambda: os.kill(run.child.pid, signal.SIGTERM))])
        self.assertEqual(status, 1, shown[-2000:])
        with open(os.path.join(self.package, "out.json")) as stream:
            objects = json_lines(self, stream.read())
        verify = [o for o in objects if o["type"] == "box" and o["title"] == tu.us.VERIFY]
        self.assertEqual([o["answer"] for o in verify], ["Cancel"])
        self.assertIn("the upgrade did not complete. " + MAIL_CHECKING_OFF, messages(objects))
        bodies = log_bodies(log)
        self.assertTrue([b for b in bodies if b.startswith("box [%s]" % tu.us.VERIFY)
                         and b.endswith("-> Cancel")], bodies)
        self.assertNotIn("-> Upgrade", "\n".join(bodies))
        self.assertFalse(sim.records("ftp", "login"))


class JsonTest(ScriptedTest):
    def test_runs_that_do_not_start_tell_the_whole_story(self):
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        address = "192.168.42.7"
        open_file = os.path.join(self.package, "open-password")
        with open(open_file, "w") as stream:
            stream.write("corvane\n")
        os.chmod(open_file, 0o644)
        # Held by a run at the same appliance.
        lock = os.open(os.path.join(GUARD, "corvane-upgrade-%s.lock" % address),
                       os.O_RDONLY | os.O_CREAT, 0o644)
        self.addCleanup(os.close, lock)
        cases = (
            ("held", ["--address", "192.168.042.7", "--yes"], "192.168.042.7",
             "another run is upgrading the Corvane at 192.168.042.7"),
            ("refused password file", ["--address", "10.0.0.1", "--user", "admin",
                                       "--password-file", open_file, "--yes"], "10.0.0.1",
             "is open to other users"),
            ("bad address", ["--address", "corvane.local", "--yes"], "corvane.local",
             "--address needs an IPv4 address"),
            ("missing option", ["--address", "10.0.0.1"], "10.0.0.1",
             "there is no terminal on standard input to answer the questions"),
        )
        fcntl.flock(lock, fcntl.LOCK_EX)
        for name, arguments, given, said in cases:
            with self.subTest(name):
                result = run(self.package, ["--json"] + arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                objects = json_lines(self, result.stdout)
                self.assertEqual(objects[0]["address"], given)
                self.assertTrue([m for m in messages(objects) if said in m], objects)
                self.assertEqual(objects[-1]["exit_status"], 2)
        # A missing package file: the start (with the address given) comes before the box.
        os.remove(os.path.join(self.package, "cui.tar"))
        result = run(self.package, ["--json", "--address", "10.0.0.2", "--yes"])
        objects = json_lines(self, result.stdout)
        self.assertEqual([o["type"] for o in objects], ["start", "box", "message", "end"])
        self.assertEqual((objects[0]["address"], objects[0]["package_version"]),
                         ("10.0.0.2", None))


class LogTest(ScriptedTest):
    def test_log_under_cron_comes_from_the_account_database(self):
        """No HOME, no XDG variable: the log goes under the home folder that the account
        database names (its state folder here a private mount), private, and the run names it."""
        self.assertTrue(in_private_guard(), "not run under private-guard")
        home = pwd.getpwuid(os.geteuid()).pw_dir
        state = os.path.join(home, ".local", "state")
        os.makedirs(state, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "corvane-state", state], check=True)
        self.addCleanup(subprocess.run, ["umount", state])
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        os.remove(os.path.join(self.package, "cui.tar"))
        result = run(self.package, ["--yes"], env={"PATH": "/usr/bin:/bin"})
        self.assertEqual(result.returncode, 2, result.stderr)
        named = LOG_NAMED.search(result.stderr)
        self.assertTrue(named, result.stderr)
        folder = os.path.join(home, ".local", "state", "corvane-upgrade")
        self.assertEqual(os.path.dirname(named.group(1)), folder)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(named.group(1)).st_mode & 0o777, 0o600)
        self.assertIn("box [%sCannot open file] A required file named cui.tar is missing. -> OK"
                      % tu.us.BOX_PREFIX, log_bodies(named.group(1)))

    def test_log_into_a_pipe_and_never_onto_the_json_stream(self):
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        os.remove(os.path.join(self.package, "cui.tar"))
        piped = subprocess.run(
            ["/bin/bash", "-c", '"$0" --yes --log >(cat > piped.log) <&-; status=$?; wait; '
             'exit $status', PROGRAM], cwd=self.package, capture_output=True, text=True,
            timeout=30)
        self.assertEqual(piped.returncode, 2, piped.stderr)
        self.assertNotIn("cannot write the log", piped.stderr)
        bodies = log_bodies(os.path.join(self.package, "piped.log"), keep_marks=True)
        self.assertTrue(bodies[0].startswith("[run "), bodies)
        self.assertRegex(bodies[-1], r"^\[run \d+\] end, exit status 2 after ")
        for onto in ("/dev/stdout", "/proc/self/fd/1"):
            with self.subTest(onto):
                refused = run(self.package, ["--yes", "--json", "--log", onto])
                self.assertEqual(refused.returncode, 2, refused.stderr)
                self.assertIn("corvane-upgrade: --log %s is the standard output that carries "
                              "the JSON stream; name another file" % onto, refused.stderr)
                self.assertEqual([o["type"] for o in json_lines(self, refused.stdout)],
                                 ["start", "message", "end"])

    def test_runs_of_one_second_get_logs_of_their_own_and_mark_a_shared_one(self):
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        os.remove(os.path.join(self.package, "cui.tar"))
        env, folder = self.state()
        shared = os.path.join(self.package, "shared.log")
        # Six appliances with default logs, six more sharing one --log, and one appliance three
        # times in a row, all within a second or two.
        programs = [subprocess.Popen([PROGRAM, "--address", "10.0.%d.%d" % (net, n), "--yes"] +
                                     (["--log", shared] if net else []),
                                     cwd=self.package, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                    for net in (0, 1) for n in range(1, 7)]
        again = [run(self.package, ["--address", "10.0.0.9", "--yes"], env=env)
                 for _ in range(3)]
        results = [(p.wait(timeout=30), p.stderr.read()) for p in programs]
        self.assertEqual({status for status, _ in results} | {r.returncode for r in again}, {2})
        named = [LOG_NAMED.search(err).group(1) for _, err in results if LOG_NAMED.search(err)]
        named += [LOG_NAMED.search(r.stderr).group(1) for r in again]
        own = [n for n in named if n != shared]
        self.assertEqual(len(own), len(set(own)), own)
        self.assertEqual(len(own), 9)
        for path in own:
            bodies = log_bodies(path)
            self.assertEqual(sum(1 for b in bodies if b.startswith("log of ")), 1, path)
        self.assertEqual(sorted(os.listdir(folder)), sorted(os.path.basename(n) for n in own))
        # The shared log: each line marked with its run, six runs of four lines each.
        runs = {}
        for body in log_bodies(shared, keep_marks=True):
            mark = re.match(r"^\[run (\d+)\] ", body)
            self.assertTrue(mark, body)
            runs.setdefault(mark.group(1), []).append(body[mark.end():])
        self.assertEqual(len(runs), 6)
        for lines in runs.values():
            self.assertTrue(lines[0].startswith("log of ") and lines[-1].startswith("end, "),
                            lines)


class SearchTest(ScriptedTest):
    def test_a_search_that_cannot_be_sent_says_why(self):
        """Without a route for the broadcast (a network namespace with only its loopback), the
        run ends as the Windows program does, and says why on standard error and in the log."""
        tu.us.make_package(self.package, tu.NEW, 1000, 1000)
        log = os.path.join(self.package, "run.log")
        result = run(self.package, ["--log", log] + unattended_arguments(self.package),
                     prefix=["unshare", "--net"], timeout=tu.LIMIT_S)
        self.assertEqual(result.returncode, 1, result.stdout[-2000:] + result.stderr)
        why = ("cannot send the search datagram to 255.255.255.255: Network is unreachable")
        self.assertIn("corvane-upgrade: the search for the Corvane failed: " + why, result.stderr)
        self.assertIn(CANNOT_CONNECT, result.stdout)
        self.assertIn("search failed: " + why, log_bodies(log))


class ScreenTest(ScriptedTest):
    def test_the_final_box_stands_last_on_the_screen(self):
        sim = self.start_simulator()
        status, output = TerminalRun(self.package).answer_until_end()
        self.assertEqual(status, 0, output[-2000:])
        screen = render(output)
        while screen and not screen[-1].strip():
            screen.pop()
        self.assertTrue(screen[-1].startswith("The log of this run is "), screen[-8:])
        box = tu.box("Success", windows_run.SUCCESS_TEXT).rstrip("\n").split("\n")
        self.assertEqual(screen[-1 - len(box):-1], box, screen[-12:])
        self.check_full_run_received(sim)


def render(output):
    """The rows a terminal shows at the end of output: text, line feeds, carriage returns, the
    cursor moving up (CSI n A) and the screen erased below it (CSI J); other sequences are
    dropped."""
    rows, row, column = [""], 0, 0
    for token in re.findall(r"\x1b\[[0-9;?]*[A-Za-z]|\r|\n|[^\x1b\r\n]+", output):
        if token == "\n":
            row, column = row + 1, 0
            if row == len(rows):
                rows.append("")
        elif token == "\r":
            column = 0
        elif token.endswith("A") and token.startswith("\x1b["):
            row = max(0, row - int(token[2:-1] or 1))
        elif token == "\x1b[J":
            rows[row] = rows[row][:column]
            del rows[row + 1:]
        elif not token.startswith("\x1b"):
            line = rows[row].ljust(column)
            rows[row] = line[:column] + token + line[column + len(token):]
            column += len(token)
    return rows


if __name__ == "__main__":
    unittest.main(verbosity=2)
