# SPDX-License-Identifier: MIT
# Sourced.  Fetches Debian packages of any suite for the architecture
# $apt_arch with apt on lists of their own, kept under the folder
# $apt_cache: the host's dpkg, its architectures and its lists are left as
# they were, and no package of the host need match a foreign one's version.

mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian/}

# apt_in SUITE COMMAND...: runs an apt command on the lists of SUITE.
apt_in() {
	d=$apt_cache/$1-$apt_arch
	mkdir -p "$d/lists/partial" "$d/archives/partial" || return 1
	echo "deb [arch=$apt_arch signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $1 main" \
		>"$d/sources.list"
	echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $1 main" \
		>>"$d/sources.list"
	shift
	"$@" -q </dev/null -o Dir::Etc::SourceList="$d/sources.list" -o Dir::Etc::SourceParts=/dev/null \
		-o Dir::State::Lists="$d/lists" -o Dir::Cache="$d" -o Dir::Cache::pkgcache= \
		-o Dir::Cache::srcpkgcache= -o Dir::State::status=/dev/null \
		-o APT::Architecture="$apt_arch" -o APT::Architectures="$apt_arch" -o APT::Sandbox::User=root
}

# apt_lists SUITE: the lists of SUITE, binary and source, fetched again
# after a day.
apt_lists() {
	[ -n "$(find "$apt_cache/$1-$apt_arch/lists" -name '*Sources*' -mtime -1 2>/dev/null)" ] ||
		apt_in "$1" apt-get update >/dev/null
}

# apt_has SUITE PACKAGE: whether SUITE has PACKAGE for $apt_arch.
apt_has() {
	apt_lists "$1" && apt_in "$1" apt-cache show "$2" >/dev/null 2>&1
}

# apt_fetch SUITE PACKAGE FOLDER: PACKAGE's files unpacked into FOLDER.
apt_fetch() {
	apt_lists "$1" || return 1
	(cd "$apt_cache/$1-$apt_arch/archives" && apt_in "$1" apt-get download "$2" >/dev/null) &&
		mkdir -p "$3" && dpkg-deb -x "$(ls -t "$apt_cache/$1-$apt_arch/archives/$2"_*.deb | head -n 1)" "$3"
}

# apt_source SUITE PACKAGE FOLDER: the source package PACKAGE unpacked,
# with Debian's patches applied, in FOLDER/PACKAGE-VERSION/.
apt_source() {
	apt_lists "$1" || return 1
	mkdir -p "$3" && (cd "$3" && apt_in "$1" apt-get source "$2" >/dev/null)
}
