#!/usr/bin/python
# -*- coding: utf-8 -*-
"""Upgrades one Corvane appliance with corvane-upgrade, run on the control machine."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: upgrade
short_description: Upgrade one Corvane appliance with corvane-upgrade
version_added: "1.2.0"
description:
  - Runs C(corvane-upgrade) on the machine the task runs on (delegate it to the control
    machine), in the folder of the upgrade package, against one appliance at I(address).
  - It checks first with C(corvane-upgrade --check), which logs in, asks the appliance's version
    and changes nothing. An appliance that already runs the package's version with its welcome
    file is left untouched unless I(force) is true.
  - Otherwise it runs the whole upgrade unattended (C(--address --yes --json)) and reports what
    the run's C(end) object says. A run that fails fails the host, with the text of the box that
    ended it as the message.
  - The password reaches the program on its standard input only, never on a command line, in a
    file or in any output.
options:
  address:
    description: The appliance's IPv4 address.
    type: str
    required: true
  user:
    description: The administrator's name for the appliance's login.
    type: str
    required: true
  password:
    description: The administrator's password; keep it in ansible-vault.
    type: str
    required: true
  package:
    description: The folder of the upgrade package (C(UpgradeVersionNumber.txt), C(RequiredFiles.txt) and the files it lists).
    type: path
    required: true
  binary:
    description: The program to run, by name along the search path or by path.
    type: str
    default: corvane-upgrade
  force:
    description: Upgrade also an appliance that already runs the package's version.
    type: bool
    default: false
  log:
    description:
      - The file this appliance's log is appended to, for the check and the upgrade alike.
      - Without it each run writes a new log under the program's default folder.
    type: path
notes:
  - Supports check mode; it then runs only the check and reports whether the upgrade would
    change the appliance.
  - Do not run it with C(async); a time-out would kill the run without its safe stop.
author:
  - Corvane upgrade utility team
"""

EXAMPLES = r"""
- name: Upgrade the appliance
  local.corvane.upgrade:
    address: 192.168.42.253
    user: admin
    password: "{{ corvane_password }}"
    package: /srv/corvane/package-4.3.0
  delegate_to: localhost
"""

RETURN = r"""
changed:
  description: Whether the appliance was upgraded (in check mode, whether it would be).
  type: bool
  returned: always
version_before:
  description: The version the appliance ran before, as it reported it; null when not read.
  type: str
  returned: always
version_after:
  description: The version it runs after the upgrade; null when not read or not upgraded.
  type: str
  returned: always
seconds:
  description: How long the last run of the program took, to a tenth of a second.
  type: float
  returned: always
log:
  description: The log the program wrote; null when it named none.
  type: str
  returned: always
exit_status:
  description: The exit status of the last run of the program.
  type: int
  returned: always
"""

import json
import re

from ansible.module_utils.basic import AnsibleModule

LOG_LINE = re.compile(r"^The log of this run is (.+)$", re.MULTILINE)


class ProgramRun(object):
    """One run of corvane-upgrade with --json: its exit status, objects and log."""

    def __init__(self, module, arguments):
        params = module.params
        command = [params["binary"]] + arguments
        command += ["--address", params["address"], "--user", params["user"],
                    "--password-file", "-", "--json"]
        if params["log"]:
            command += ["--log", params["log"]]
        # The password is the first line of standard input, and nothing else is.
        self.status, stdout, self.stderr = module.run_command(
            command, data=params["password"] + "\n", binary_data=True, cwd=params["package"])
        self.objects = []
        for line in stdout.splitlines():
            try:
                self.objects.append(json.loads(line))
            except ValueError:
                continue
        logs = LOG_LINE.findall(self.stderr)
        self.log = logs[-1] if logs else params["log"]

    def last(self, kind):
        found = [item for item in self.objects if item.get("type") == kind]
        return found[-1] if found else {}

    def failure(self):
        """What ended the run: the text of its last box, else the program's last complaint."""
        text = self.last("box").get("text")
        if text:
            return text
        complaints = [line for line in self.stderr.splitlines() if line.strip()]
        if complaints:
            return complaints[-1]
        return "corvane-upgrade ended with status %d" % self.status

    def result(self, changed, version_after=None):
        end = self.last("end")
        return dict(changed=changed, version_before=end.get("version_before"),
                    version_after=version_after, seconds=end.get("seconds"), log=self.log,
                    exit_status=self.status)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            address=dict(type="str", required=True),
            user=dict(type="str", required=True),
            password=dict(type="str", required=True, no_log=True),
            package=dict(type="path", required=True),
            binary=dict(type="str", default="corvane-upgrade"),
            force=dict(type="bool", default=False),
            log=dict(type="path"),
        ),
        supports_check_mode=True,
    )

    check = ProgramRun(module, ["--check"])
    verdict = check.last("check")
    if check.status != 0 or not verdict:
        module.fail_json(msg=check.failure(), **check.result(False))
    if not verdict["upgrade_needed"] and not module.params["force"]:
        module.exit_json(msg="the appliance already runs version %s" % verdict["version"],
                         **check.result(False, verdict["version"]))
    if module.check_mode:
        module.exit_json(msg="the appliance would be upgraded from version %s to %s"
                         % (verdict["version"], verdict["package_version"]),
                         **check.result(True))

    run = ProgramRun(module, ["--yes"])
    end = run.last("end")
    if run.status != 0:
        # Not changed unless the appliance's version did change after all.
        after = end.get("version_after")
        changed = after is not None and after != end.get("version_before")
        module.fail_json(msg=run.failure(), **run.result(changed, after))
    module.exit_json(msg="upgraded", **run.result(True, end.get("version_after")))


if __name__ == "__main__":
    main()
