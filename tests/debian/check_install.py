#!/usr/bin/env python3
"""Installs the Debian packages on this machine as an administrator would, uses them and removes
them again, leaving the machine as it was:
  - apt-get install ./corvane-upgrade_VERSION_ARCH.deb ./corvane-sim_VERSION_ARCH.deb;
  - both programs run from /usr/bin and print their version;
  - man renders both manual pages without a warning, and the scenario is in place;
  - apt-get remove leaves none of the packages' files, then purge leaves no trace in dpkg's
    database, and the installed packages are the same as before, versions and states included.
Needs root and a machine where neither package is installed.
    check_install.py PACKAGE_FOLDER VERSION"""
import glob
import os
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
    names = output_of(["dpkg-deb", "-c", deb]).splitlines()
    return [line.split()[-1].lstrip(".") for line in names if not line.startswith("d")]


class InstallCheck:
    def __init__(self, folder, version):
        self.version = version
        self.debs = {}
        for program in PROGRAMS:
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
        result = run(["dpkg-query", "-W", "-f", "${Status}", *PROGRAMS], capture_output=True)
        return "installed" in result.stdout.replace("not-installed", "")

    def use(self):
        for program in PROGRAMS:
            shown = output_of(["/usr/bin/" + program, "--version"])
            self.expect(shown == "%s %s\n" % (program, self.version),
                        "/usr/bin/%s --version prints %r" % (program, shown))
            page = run(["man", "--warnings", "-P", "cat", program], capture_output=True)
            self.expect(page.returncode == 0 and page.stderr == "",
                        "man %s renders without a warning %r" % (program, page.stderr))
            self.expect(("%s - " % program) in page.stdout,
                        "man %s shows its NAME line" % program)
        self.expect(os.path.isfile("/usr/share/corvane-sim/scenarios/rehearsal.txt"),
                    "the rehearsal scenario is in /usr/share/corvane-sim/scenarios")
        self.expect(os.path.isfile("/usr/share/doc/corvane-upgrade/copyright"),
                    "corvane-upgrade has its copyright file")

    def remove(self, before):
        files = [path for deb in self.debs.values() for path in package_files(deb)]
        run(APT + ["remove", *PROGRAMS], check=True)
        left = [path for path in files if os.path.lexists(path)]
        self.expect(not left, "remove leaves none of the packages' %d files %s" % (len(files), left))
        for folder in ("/usr/share/corvane-sim", "/usr/share/doc/corvane-upgrade",
                       "/usr/share/doc/corvane-sim"):
            self.expect(not os.path.exists(folder), "remove leaves no %s" % folder)
        run(APT + ["purge", *PROGRAMS], check=True)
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
            run(APT + ["install", *self.debs.values()], check=True)
            self.use()
        finally:
            self.remove(before)
        return 1 if self.failures else 0


if __name__ == "__main__":
    sys.exit(InstallCheck(sys.argv[1], sys.argv[2]).run())
