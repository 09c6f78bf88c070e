#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes trelvin with AFL++ for a number of seconds on two cores, with
# libyaml and yajl built from the Debian source packages users run and
# instrumented too: a plain build leads (helped by a CmpLog build that
# solves the parser's byte comparisons), a build with AddressSanitizer and
# UBSan follows on the same queue.  Seeds: the test cases, the kept corpus
# and libyaml's own examples.  Installs what it needs (as root or through
# sudo) and keeps sources and builds in build-fuzz/.  Fails if either
# fuzzer ran nothing, or found a crash or a hang.
# usage: fuzz/run.sh SECONDS [OUTDIR]
# Replay findings with fuzz/check.py.  To renew fuzz/corpus, copy both
# queues into one folder outside /tmp (afl-cmin refuses it) and run
#   afl-cmin -i ALL -o NEW -- build-fuzz/plain/trelvin @@
# then record what the build of the last release gives on it:
#   fuzz/check.py --write fuzz/corpus.expected build/trelvin fuzz/corpus/*
# its edge coverage: afl-showmap -C -i fuzz/corpus -o /dev/null -- build-fuzz/plain/trelvin @@
set -eu
seconds=${1:?usage: fuzz/run.sh SECONDS [OUTDIR]}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$top/build-fuzz
out=${2:-$work/out}
[ "$(id -u)" = 0 ] && S= || S=sudo

# libclang-rt-dev holds clang's sanitizer runtimes, which afl++ only
# recommends.
$S apt-get update -q
$S env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
	afl++ libclang-rt-dev dpkg-dev cmake make python3

# The libraries' source packages, from the release this machine runs, on
# apt lists of their own: the host's apt sources are left as they were.
fetch() {
	apt_arch=$(dpkg --print-architecture) apt_cache=$work/apt
	. "$top/release/debian-apt.sh"
	. /etc/os-release
	for package in libyaml yajl; do
		apt_source "$VERSION_CODENAME" "$package" "$work/src"
	done
}
[ -f "$work"/src/libyaml-*/src/parser.c ] && [ -f "$work"/src/yajl-*/src/yajl_gen.c ] ||
	fetch
yaml_src=$(echo "$work"/src/libyaml-*/) yajl_src=$(echo "$work"/src/yajl-*/)

# build NAME [VAR=VALUE...]: the fuzzing build, configured with the
# compiler settings given in the environment.
build() {
	dir=$work/$1
	shift
	env "$@" CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$top/fuzz" -B "$dir" \
		-Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DLIBYAML_SOURCE="$yaml_src" -DYAJL_SOURCE="$yajl_src" >/dev/null
	env "$@" cmake --build "$dir" -j2 >/dev/null
}
build plain
build cmplog AFL_LLVM_CMPLOG=1
build asan AFL_USE_ASAN=1 AFL_USE_UBSAN=1

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
# Small seeds only: AFL++ mutates best from short inputs.
find "$top/tests/cases" "$top/examples" "$yaml_src/examples" \
	"$yaml_src/regression-inputs" -type f -size -8k -exec cp {} "$seeds" \;
cp "$top"/fuzz/corpus/* "$seeds" 2>/dev/null || true

# A sandbox may forbid the system tuning AFL++ asks for; it is not needed.
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:symbolize=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
# fuzz -M|-S NAME BUILD [AFL_OPTION...]
fuzz() {
	role=$1 name=$2 bin=$work/$3/trelvin
	shift 3
	afl-fuzz "$role" "$name" "$@" -V "$seconds" -m none -t 2000 \
		-x "$top/fuzz/yaml.dict" -i "$seeds" -o "$out" -- "$bin" @@
}
mkdir -p "$out"
fuzz -M main plain -c "$work/cmplog/trelvin" >"$out/main.log" 2>&1 &
sleep 5
fuzz -S asan asan >"$out/asan.log" 2>&1
wait
found=0
for name in main asan; do
	stats=$out/$name/fuzzer_stats
	echo "$name:"
	grep -E '^(run_time|execs_done|execs_per_sec|corpus_count|edges_found|saved_crashes|saved_hangs) ' "$stats" ||
		{ echo "FAIL no statistics: see $out/$name.log"; found=1; continue; }
	get() { sed -n "s/^$1 *: //p" "$stats"; }
	[ "$(get execs_done)" -gt 0 ] || { echo "FAIL $name ran nothing"; found=1; }
	[ "$(get saved_crashes)" = 0 ] && [ "$(get saved_hangs)" = 0 ] ||
		{ echo "FAIL $name found something: replay $out/$name/crashes and hangs with fuzz/check.py"; found=1; }
done
exit $found
