"""Reading a run's log, for the tests of both front ends: its lines without their time stamps,
and the log's form of what the simulator's transcript says the appliance received."""
import re

from simulator import Simulator

STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ")
# What a log named by --log, which several runs may share, writes after the stamp.
RUN_MARK = re.compile(r"^\[run \d+\] ")


def printable(raw):
    """The log's form of bytes from the network: printable ASCII as it is, a backslash
    doubled, every other byte (the tab too) as \\xHH."""
    out = []
    for byte in raw:
        if byte == 0x5C:
            out.append("\\\\")
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append("\\x%02x" % byte)
    return "".join(out)


def spaced(hex_text):
    return " ".join(hex_text[i:i + 2] for i in range(0, len(hex_text), 2))


def log_bodies(path, keep_marks=False):
    """The log's lines without their time stamps (and their runs' marks unless keep_marks),
    after checking that each has one (a log written on Windows ends its lines with CR LF)."""
    with open(path, "rb") as stream:
        lines = stream.read().decode("ascii").replace("\r\n", "\n").split("\n")
    assert lines[-1] == "", "the log does not end with a whole line"
    for line in lines[:-1]:
        assert STAMP.match(line), "no time stamp: %r" % line
    bodies = [STAMP.sub("", line) for line in lines[:-1]]
    return bodies if keep_marks else [RUN_MARK.sub("", body) for body in bodies]


def sent_on_command_session(sim):
    """What the appliance received on its command sessions, in order, as the log shows it."""
    shown = []
    for record in sim.transcript():
        if record["service"] != "cmd":
            continue
        kind = record["kind"]
        if kind in ("opening", "close-message", "binary"):
            shown.append("sent: " + printable(bytes.fromhex(record["hex"])))
        elif kind in ("username", "command"):
            shown.append("sent: " + printable(Simulator.raw(record["text"])))
        elif kind == "password":
            shown.append("sent the password: ********")
    return shown
