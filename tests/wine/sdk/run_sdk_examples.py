#!/usr/bin/env python3
"""Runs the SDK's examples under Wine (inside scripts/wine-run) and checks their answers in a
fresh prefix with Navigator 4.08 registered: Internet Explorer qualifies, with the server path of
the architecture's registry view, and FindNetscape with the minimum 4.08 finds Navigator (a
minimum that arrives even as 4.09 finds nothing). C examples print their answers; the NSIS installer runs
silently (/S) from a folder of its own and writes them to browser-results.txt there. Every
program must be a PE file of the architecture asked for, and must answer: a program that did not
run prints nothing and fails the comparison."""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

EXPLORER = {64: r'"C:\Program Files\Internet Explorer\iexplore.exe"',
            32: r'"C:\Program Files (x86)\Internet Explorer\iexplore.exe"'}
MACHINE = {64: 0x8664, 32: 0x14C}
RESULTS = "browser-results.txt"
NAVIGATOR = r"C:\Netscape\netscape.exe"
NAVIGATOR_CLSID = "{5F5A3E6C-0C1D-4B8E-9C2A-6E1B7F0D4A18}"
NAVIGATOR_KEYS = [
    (r"HKLM\SOFTWARE\Netscape\Netscape Navigator", "CurrentVersion", "4.08"),
    (r"HKCR\Netscape.Registry\CLSID", None, NAVIGATOR_CLSID),
    (r"HKCR\CLSID\%s\LocalServer32" % NAVIGATOR_CLSID, None, NAVIGATOR),
]


def expected_answers(bits, installer):
    answers = ["DetectWebBrowsers 0", "DetectWebBrowsersPath 0 " + EXPLORER[bits],
               "FindIE 0 " + EXPLORER[bits]]
    # The x64 NSIS example cannot pass FindNetscape's double (see detect.nsi).
    if not (installer and bits == 64):
        answers.append("FindNetscape 0 " + NAVIGATOR)
    return answers


def register_navigator(bits):
    """Navigator 4.08 in the registry view of the architecture (wine's reg is the 32-bit one)."""
    view = ["/reg:64"] if bits == 64 else []
    for key, value, data in NAVIGATOR_KEYS:
        name = ["/v", value] if value else ["/ve"]
        subprocess.run(["wine", "reg", "add", key] + name + ["/d", data, "/f"] + view,
                       check=True, capture_output=True, timeout=120)


def pe_machine(path):
    with open(path, "rb") as stream:
        header = stream.read(4096)
    offset = struct.unpack_from("<I", header, 0x3C)[0]
    if header[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", header, offset + 4)[0]


def run_c_example(program):
    done = subprocess.run(["wine", program], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout


def run_installer(installer):
    with tempfile.TemporaryDirectory(prefix="corvane-nsis.") as folder:
        copy = os.path.join(folder, os.path.basename(installer))
        shutil.copy(installer, copy)
        done = subprocess.run(["wine", copy, "/S"], capture_output=True, text=True, timeout=120)
        results = os.path.join(folder, RESULTS)
        text = open(results, encoding="latin-1").read() if os.path.exists(results) else ""
        return done.returncode, text


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("programs", nargs="+", help="C examples, and NSIS installers (*_nsis.exe)")
    args = parser.parse_args()
    failures = []
    register_navigator(args.bits)
    for program in args.programs:
        installer = program.endswith("_nsis.exe")
        name = os.path.basename(program)
        if pe_machine(program) != MACHINE[args.bits]:
            failures.append("%s is not a %d-bit program" % (name, args.bits))
            continue
        code, output = run_installer(program) if installer else run_c_example(program)
        answers = [line.rstrip("\r") for line in output.splitlines()]
        print("=== %s (exit %d)\n%s" % (name, code, "\n".join(answers)))
        if code != 0:
            failures.append("%s exited with %d" % (name, code))
        if answers != expected_answers(args.bits, installer):
            failures.append("%s answered %s" % (name, answers))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
