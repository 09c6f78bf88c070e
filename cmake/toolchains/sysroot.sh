#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks the development files of libyaml and yajl for the Debian
# architecture ARCH, from the host's own release, into FOLDER, for a static
# cross build to link (TRELVIN_SYSROOT=FOLDER): no foreign architecture is
# added to dpkg, so the host's C library need not match the target's.
# usage: sysroot.sh ARCH FOLDER
set -u
[ $# = 2 ] || { echo "usage: sysroot.sh ARCH FOLDER" >&2; exit 2; }
apt_arch=$1 apt_cache=$2/apt
. "$(dirname "$0")/debian-apt.sh"
. /etc/os-release
for package in libyaml-dev libyajl-dev; do
	apt_fetch "$VERSION_CODENAME" "$package" "$2" ||
		{ echo "sysroot.sh: $package for $1 could not be fetched from $mirror" >&2; exit 1; }
done
