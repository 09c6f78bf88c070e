#!/bin/sh
# SPDX-License-Identifier: MIT
# Boots Debian's own kernels under full-system qemu with the static build
# and the golden cases in a small initramfs, and checks there what neither
# a container nor qemu-user shows: the Landlock ABI each kernel reports,
# that it took the ruleset offered (no silent step down to nothing), the
# seccomp filter, no capability, descriptor or process left, no call
# failing with ENOSYS or refused by the filter, and every golden case
# converted as here, under the filter.  The kernels and busybox come from Debian's
# archive through apt lists of their own: the host's dpkg is left as it was.
# Exits 77, saying why, where qemu is missing or nothing can be fetched; a
# kernel that cannot be fetched is skipped, and said.
#
# usage: kernels.sh ARCH TRELVIN SANDBOX_TRACE CASES_DIR CACHE_DIR
#   ARCH  Debian's name of the architecture both programs are built for
set -u
arch=$1 bin=$2 trace=$3 cases=$4 cache=$5
mkdir -p "$cache" && cache=$(cd "$cache" && pwd) || exit 1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0 passed=0 skipped=0

skip() { echo "SKIPPED the kernel boots: $*"; exit 77; }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# The kernel that boots ARCH's build (a 32-bit build runs on its 64-bit
# kernel): its Debian architecture, flavour and console, and qemu-system.
read -r _ _ _ _ _ _ _ _ _ karch flavour console qemu <<EOF
$(grep "^$arch " "$(dirname "$0")/../release/architectures")
EOF
[ -n "$qemu" ] || skip "no boots are set up for $arch"
# Each boot: suite, kernel command line ("-": none), the Landlock ABI the
# kernel must report (-38: no Landlock, -95: Landlock turned off; N+: N or
# newer).
case $arch in
amd64) boots="bullseye - -38
bookworm - 2
bookworm lsm=capability,yama -95
trixie - 6
trixie-backports - 7+" ;;
mips64el|mipsel|ppc64el) boots="bookworm - 2" ;;
# Debian 12 has no riscv64 kernel; Landlock is turned off once, to see the
# filter hold alone.
riscv64) boots="trixie - 6
trixie lsm=capability,yama -95" ;;
s390x) boots="bookworm - 2
trixie - 6" ;;
*) boots="bookworm - 2
trixie-backports - 7+" ;;
esac
command -v ${qemu%% *} >/dev/null || skip "${qemu%% *} is missing (install debian-packages.txt)"
command -v cpio >/dev/null || skip "cpio is missing (install debian-packages.txt)"

apt_arch=$karch apt_cache=$cache/apt
. "$(dirname "$0")/../release/debian-apt.sh"

# kernel SUITE: the path of SUITE's current kernel image, which Debian's 7
# kernels keep in a package of their own.
kernel() {
	apt_lists "$1" || return 1
	image=$(apt_in "$1" apt-cache depends "linux-image-$flavour" 2>/dev/null |
		sed -n 's/^ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1)
	[ -n "$image" ] || return 1
	binary=$(apt_in "$1" apt-cache depends "$image" 2>/dev/null |
		sed -n 's/^ *Depends: \(linux-binary-.*\)/\1/p' | head -n 1)
	apt_fetch "$1" "${binary:-$image}" "$tmp/$1" || return 1
	find "$tmp/$1" -name 'vmlinu[xz]*' -type f | head -n 1
}

# The initramfs: busybox, the two programs, the case runner and the cases.
root=$tmp/root
mkdir -p "$root/bin" "$root/cases" "$root/proc" "$root/dev" "$root/tmp"
# From the first boot's suite, which has the architecture.
first=${boots%% *}
apt_fetch "$first" busybox-static "$tmp/$first" ||
	skip "busybox-static could not be fetched from $mirror"
# Debian 13 keeps it in /usr/bin.
cp "$(find "$tmp/$first" -name busybox -type f -perm -u+x | head -n 1)" "$root/bin/" &&
	cp "$bin" "$root/trelvin" && cp "$trace" "$root/sandbox_trace" &&
	cp "$(dirname "$0")/run_case.sh" "$root/" &&
	cp -L "$cases"/*.yaml "$cases"/*.json "$cases"/*.err "$root/cases/" 2>/dev/null
ncases=$(ls "$root/cases"/*.yaml | wc -l)
cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t devtmpfs dev /dev
# A line of its own, after whatever the firmware left on the console.
echo
echo "kernel $(uname -r)"
# A build that cannot even exit, as with a wrong filter, must not hang.
timeout 20 /sandbox_trace /trelvin /cases/example.yaml 2>&1 >/dev/null | sed 's/^/trace /' | tee /tmp/trace
tail -n 1 /tmp/trace | grep -qx "trace exit 0" || poweroff -f
printf '#!/bin/sh\nexec timeout 20 /trelvin "$@"\n' >/bin/trelvin && chmod +x /bin/trelvin
pass=0 fail=0
for y in /cases/*.yaml; do
	if sh /run_case.sh /bin/trelvin "${y%.yaml}" >/tmp/log 2>&1; then
		pass=$((pass + 1))
	else
		fail=$((fail + 1)) && echo "case ${y%.yaml}:" && cat /tmp/log
	fi
done
echo "cases $pass passed, $fail failed"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$tmp/initrd" || exit 1

# The ruleset words each Landlock ABI takes in full.
ruleset() {
	case $1 in
	1) echo "1fff 0 0" ;; 2) echo "3fff 0 0" ;; 3) echo "7fff 0 0" ;;
	4) echo "7fff 3 0" ;; 5) echo "ffff 3 0" ;; *) echo "ffff 3 3" ;;
	esac
}

while read -r suite cmdline want; do
	name=$suite
	[ "$cmdline" = - ] || name="$suite ($cmdline)"
	start=$(date +%s)
	# The archive is sometimes briefly without a file its lists name.
	image=$(kernel "$suite") && [ -n "$image" ] ||
		{ echo "SKIPPED $name: no kernel could be fetched from $mirror"; skipped=$((skipped + 1)); continue; }
	[ "$cmdline" = - ] && cmdline=
	log=$tmp/boot.log
	# Software emulation only: KVM inside a virtual machine was seen to
	# hang these kernels early in their boot, and a boot takes seconds
	# without it.
	timeout 120 $qemu -accel tcg -m 512 -nographic -no-reboot \
		-kernel "$image" -initrd "$tmp/initrd" \
		-append "console=$console panic=-1 quiet $cmdline" </dev/null 2>&1 | tr -d '\r' >"$log"
	get() { sed -n "s/^$1 //p" "$log" | tail -n 1; }
	abi=$(get "trace abi")
	echo "$name: Linux $(get kernel), Landlock ABI $abi, $(($(date +%s) - start)) s"
	bad=
	case $want in
	*+) [ "${abi:--1}" -ge "${want%+}" ] 2>/dev/null || bad="Landlock ABI $abi, not $want" ;;
	*) [ "$abi" = "$want" ] || bad="Landlock ABI $abi, not $want" ;;
	esac
	if [ "${abi:--1}" -ge 1 ] 2>/dev/null; then
		taken=$(get "trace ruleset")
		[ "${taken##* }" -ge 0 ] 2>/dev/null && [ "${taken% *}" = "$(ruleset "$abi")" ] ||
			bad="$bad; ruleset taken: ${taken:-none}"
		[ "$(get "trace restrict")" = 0 ] || bad="$bad; not restricted"
	fi
	state="$(get "trace NoNewPrivs") $(get "trace Seccomp") $(get "trace CapEff") $(get "trace nofile") $(get "trace nproc")"
	[ "$state" = "1 2 0000000000000000 0 0 0 0" ] ||
		bad="$bad; NoNewPrivs, Seccomp, CapEff, limits: $state"
	! grep -q "^trace enosys\|^trace refused" "$log" ||
		bad="$bad; $(grep "^trace enosys\|^trace refused" "$log" | tr '\n' ' ')"
	[ "$(get "trace")" = "exit 0" ] || bad="$bad; ended $(get "trace")"
	[ "$(get cases)" = "$ncases passed, 0 failed" ] || bad="$bad; cases $(get cases)"
	if [ -n "$bad" ]; then
		fail "$name: ${bad#; }"
		sed 's/^/| /' "$log" | tail -n 40
	else
		passed=$((passed + 1))
	fi
done <<BOOTS
$boots
BOOTS
echo "kernels: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] || exit 1
[ "$passed" -gt 0 ] || exit 77
