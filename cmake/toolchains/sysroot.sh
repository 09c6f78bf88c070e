#!/bin/sh
# SPDX-License-Identifier: MIT
# Puts the development files of libyaml and yajl for the Debian
# architecture ARCH, from the host's own release, into FOLDER, for a static
# cross build to link (TRELVIN_SYSROOT=FOLDER): no foreign architecture is
# added to dpkg, so the host's C library need not match the target's.
# Where the release has no packages for ARCH (Debian 12 and riscv64), the
# two libraries are built from the release's own source packages with the
# cross compiler and Debian's build flags, the same versions as for the
# other architectures.  FOLDER/versions says which it was.
# usage: sysroot.sh ARCH FOLDER
set -u
[ $# = 2 ] || { echo "usage: sysroot.sh ARCH FOLDER" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
arch=$1 apt_arch=$1 apt_cache=$2/apt
. "$here/debian-apt.sh"
. /etc/os-release
die() { echo "sysroot.sh: $*" >&2; exit 1; }
suite=$VERSION_CODENAME

if apt_has "$suite" libyaml-dev; then
	: >"$2/versions"
	for package in libyaml-dev libyajl-dev; do
		apt_fetch "$suite" "$package" "$2" ||
			die "$package for $1 could not be fetched from $mirror"
		dpkg-deb -W --showformat '${Package} ${Version}\n' \
			"$(ls -t "$apt_cache/$suite-$1/archives/$package"_*.deb | head -n 1)" >>"$2/versions"
	done
	exit 0
fi

echo "sysroot.sh: $suite has no $1 packages: building libyaml and yajl from source"
triplet=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null) &&
	multiarch=$(dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null) ||
	die "dpkg-architecture does not know $1"
src=$2/src lib=$2/usr/lib/$multiarch
rm -rf "$src" && mkdir -p "$lib/pkgconfig" "$2/usr/include/yajl" || exit 1
for package in libyaml yajl; do
	apt_source "$suite" "$package" "$src" || die "the $package source could not be fetched from $mirror"
done
: >"$2/versions"
for dsc in "$src"/*.dsc; do
	sed -n 's/^Source: //p; s/^Version: //p' "$dsc" | paste -sd ' ' | sed 's/$/ (source)/' >>"$2/versions"
done
# The flags Debian builds its packages with, paths inside the sources
# mapped away so that the objects do not depend on FOLDER.
flags="$(DEB_HOST_ARCH=$1 dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH=$1 dpkg-buildflags --get CFLAGS)"
# build NAME TARGET: builds TARGET, a static library of the source NAME.
build() {
	(cd "$src/$1"-*/ && cmake -S . -B "$src/build-$1" -Wno-dev \
		-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_C_COMPILER="$triplet-gcc" -DCMAKE_BUILD_TYPE=None \
		-DCMAKE_C_FLAGS="$flags -ffile-prefix-map=$PWD=. -ffile-prefix-map=$src/build-$1=." \
		-DCMAKE_INSTALL_PREFIX=/usr -DMULTIARCH_TUPLE="$multiarch" -DBUILD_SHARED_LIBS=OFF &&
		cmake --build "$src/build-$1" --target "$2" -j2) >"$src/$1.log" 2>&1 ||
		{ tail -n 30 "$src/$1.log"; die "$1 did not build for $arch"; }
}
build libyaml yaml && build yajl yajl_s || exit 1
yaml=$(echo "$src"/libyaml-*/) && yajl_build=$(echo "$src"/build-yajl/yajl-*/)
cp "$src/build-libyaml/libyaml.a" "$lib/" && cp "$yaml/include/yaml.h" "$2/usr/include/" &&
	cp "$yajl_build"/lib/libyajl_s.a "$lib/" && cp "$yajl_build"/include/yajl/*.h "$2/usr/include/yajl/" &&
	cp "$yajl_build"/share/pkgconfig/yajl.pc "$lib/pkgconfig/" &&
	sed -e 's|@prefix@|/usr|; s|@exec_prefix@|${prefix}|; s|@includedir@|${prefix}/include|' \
		-e "s|@libdir@|\${prefix}/lib/$multiarch|; s|@PACKAGE_VERSION@|$(basename "$yaml" | sed 's/^libyaml-//')|" \
		"$yaml/yaml-0.1.pc.in" >"$lib/pkgconfig/yaml-0.1.pc" || die "the libraries could not be put in place"
