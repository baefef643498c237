#!/usr/bin/env bash
# Runs lintian on the packages of one version: no error and no warning may remain (the
# overrides in debian/ say why each is right). Prints what lintian says, hints included.
#   check_lintian.sh PACKAGE_FOLDER VERSION
set -euo pipefail
folder=$1
version=$2
debs=("$folder/corvane-upgrade_${version}_"*.deb "$folder/corvane-sim_${version}_"*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "FAILED: no package $deb"; exit 1; }
done
# Everything it says is printed, the overridden hints too; this lintian counts a shown override
# as a failure, so the verdict comes from a second run that only judges.
lintian --fail-on none --display-info --show-overrides "${debs[@]}"
lintian --fail-on error,warning "${debs[@]}" >/dev/null
echo "lintian: no error and no warning in ${debs[*]##*/}"
