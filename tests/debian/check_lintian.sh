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
lintian --fail-on error,warning --display-info --show-overrides "${debs[@]}"
echo "lintian: no error and no warning in ${debs[*]##*/}"
