#!/usr/bin/env python3
"""Installs the Debian packages on this machine as an administrator would, uses them and removes
them again, leaving the machine as it was:
  - apt-get install ./corvane-upgrade_VERSION_ARCH.deb ./corvane-sim_VERSION_ARCH.deb;
  - both programs run from /usr/bin and print their version;
  - man renders both manual pages without a warning, and the scenario is in place;
  - the programs are hardened (position-independent, read-only relocations bound at start, a
    stack that cannot run code, the stack protector, fortified calls) and stripped, and their
    debug symbols are in the -dbgsym packages under /usr/lib/debug/.build-id/;
  - apt-get remove leaves none of the packages' files, a purge leaves no trace in dpkg's
    database, and the installed packages are the same as before, versions and states included.
Needs root and a machine where neither package is installed.
    check_install.py PACKAGE_FOLDER VERSION"""
import glob
import os
import re
import subprocess
import sys

PROGRAMS = ("corvane-upgrade", "corvane-sim")
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
ENVIRONMENT = dict(os.environ, DEBIAN_FRONTEND="noninteractive", LC_ALL="C.UTF-8", MANWIDTH="80")


def run(command, **options):
    print("$ " + " ".join(command), flush=True)
    return subprocess.run(command, env=ENVIRONMENT, text=True, **options)


def output_of(command):
    result = run(command, capture_output=True)
    if result.returncode != 0:
        raise AssertionError("%s ended with %d: %s" % (command[0], result.returncode, result.stderr))
    return result.stdout


def installed_packages():
    return output_of(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Version} ${Status}\n"])


def package_files(deb):
    """The files (not folders) a package brings, as absolute paths."""
    entries = output_of(["dpkg-deb", "-c", deb]).splitlines()
    # "MODE OWNER SIZE DATE TIME ./PATH", with " -> TARGET" after a link.
    return [entry.split(" -> ")[0].split()[-1].lstrip(".")
            for entry in entries if not entry.startswith("d")]


# What readelf shows of a hardened, stripped program built with Debian's flags.
HARDENING = (
    ("position-independent", lambda elf: "DYN (Position-Independent Executable file)" in elf),
    ("read-only relocations", lambda elf: re.search(r"^\s*GNU_RELRO ", elf, re.M)),
    ("bound at start", lambda elf: re.search(r"\(FLAGS\)\s+BIND_NOW", elf)),
    ("stack not executable", lambda elf: re.search(r"^\s*GNU_STACK .* RW  ", elf, re.M)),
    ("stack protector", lambda elf: "__stack_chk_fail" in elf),
    ("fortified calls", lambda elf: re.search(r"\b__[a-z]+_chk\b", elf)),
    ("stripped", lambda elf: ".symtab" not in elf),
)


class InstallCheck:
    def __init__(self, folder, version):
        self.version = version
        self.debs = {}
        for program in PROGRAMS + tuple(name + "-dbgsym" for name in PROGRAMS):
            found = glob.glob(os.path.join(folder, "%s_%s_*.deb" % (program, version)))
            if len(found) != 1:
                raise AssertionError("%s: %d packages of %s %s" % (folder, len(found), program, version))
            self.debs[program] = os.path.abspath(found[0])
        self.failures = []

    def expect(self, condition, message):
        print(("ok: " if condition else "FAILED: ") + message, flush=True)
        if not condition:
            self.failures.append(message)

    def installed(self):
        result = run(["dpkg-query", "-W", "-f", "${db:Status-Status}\n", *PROGRAMS],
                     capture_output=True)
        return any(state != "not-installed" for state in result.stdout.split())

    def use(self):
        for program in PROGRAMS:
            shown = output_of(["/usr/bin/" + program, "--version"])
            self.expect(shown == "%s %s\n" % (program, self.version),
                        "/usr/bin/%s --version prints %r" % (program, shown))
            page = run(["man", "--warnings", "-P", "cat", program], capture_output=True)
            self.expect(page.returncode == 0 and page.stderr == "",
                        "man %s renders without a warning %r" % (program, page.stderr))
            # Justified text: the blanks between words vary.
            self.expect(("NAME %s - " % program) in " ".join(page.stdout.split()),
                        "man %s shows its NAME section" % program)
            self.check_binary(program, "/usr/bin/" + program)
        self.expect(os.path.isfile("/usr/share/corvane-sim/scenarios/rehearsal.txt"),
                    "the rehearsal scenario is in /usr/share/corvane-sim/scenarios")
        self.expect(os.path.isfile("/usr/share/doc/corvane-upgrade/copyright"),
                    "corvane-upgrade has its copyright file")

    def check_binary(self, program, path):
        elf = output_of(["readelf", "-W", "--file-header", "--program-headers", "--dynamic",
                         "--section-headers", "--dyn-syms", "--notes", path])
        for name, holds in HARDENING:
            self.expect(bool(holds(elf)), "%s: %s" % (path, name))
        build_id = re.search(r"Build ID: ([0-9a-f]{40})", elf)
        self.expect(build_id is not None, "%s has a build id" % path)
        if build_id:
            debug = "./usr/lib/debug/.build-id/%s/%s.debug" % (build_id[1][:2], build_id[1][2:])
            symbols = output_of(["dpkg-deb", "-c", self.debs[program + "-dbgsym"]])
            self.expect(debug in symbols, "%s-dbgsym holds %s" % (program, debug[1:]))

    def remove(self, before):
        files = [path for program in PROGRAMS for path in package_files(self.debs[program])]
        run(APT + ["remove", *PROGRAMS], check=True)
        left = [path for path in files if os.path.lexists(path)]
        self.expect(not left, "remove leaves none of the packages' %d files %s" % (len(files), left))
        for folder in ("/usr/share/corvane-sim", "/usr/share/doc/corvane-upgrade",
                       "/usr/share/doc/corvane-sim"):
            self.expect(not os.path.exists(folder), "remove leaves no %s" % folder)
        # Without conffiles removing is purging already; dpkg takes the purge of a package that
        # is gone as done, where apt-get would refuse it.
        run(["dpkg", "--purge", *PROGRAMS], check=True)
        self.expect(installed_packages() == before,
                    "the installed packages are as before the installation")

    def run(self):
        if os.geteuid() != 0:
            raise AssertionError("installing packages needs root")
        if self.installed():
            raise AssertionError("corvane-upgrade or corvane-sim is installed on this machine "
                                 "already; this test installs and removes them itself")
        before = installed_packages()
        try:
            run(APT + ["install", *(self.debs[program] for program in PROGRAMS)], check=True)
            self.use()
        finally:
            self.remove(before)
        return 1 if self.failures else 0


if __name__ == "__main__":
    sys.exit(InstallCheck(sys.argv[1], sys.argv[2]).run())
