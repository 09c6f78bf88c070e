#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Once its input is open, trelvin must be unable to open a file, run a
program, reach the network or signal another process; and where the
kernel lacks the means to forbid it, convert exactly as before.

usage: sandbox.py TRELVIN CASE_YAML [PROBE_LIB NOSANDBOX CORPUS_FILE...]

With only the program and a case, checks /proc that the running process
has given up its privileges and its room for new descriptors (this works
for a static build too).  With the probe library, each attempt it makes
from inside the program must be refused, from a file and from standard
input, with each mechanism missing, and must succeed under NOSANDBOX,
which proves the probe sees success.  Then every golden case beside
CASE_YAML and every CORPUS_FILE converts byte for byte the same under
NOSANDBOX, with Landlock, seccomp or both made unavailable, or with
Landlock's scopes refused.
"""
import ctypes
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

LIMIT = 20
# What refuses each attempt: Landlock from the ABI given (0: never), the
# limits on descriptors and processes, the seccomp filter.
LAYERS = {"read": (1, True, False), "create": (1, False, False),
          "list": (1, True, False), "exec": (1, False, True),
          "tcp": (4, True, True), "udp": (0, True, True),
          "uring": (0, True, True), "unix": (0, True, True),
          "signal": (6, False, True), "truncate": (3, False, False),
          "symlink": (1, False, False), "fifo": (1, False, False),
          "mkdir": (1, False, False), "rename": (1, False, False),
          "link": (1, False, False), "remove": (1, False, False),
          "ioctl": (1, True, False), "bind": (4, True, True),
          "ptrace": (1, False, True), "peek": (1, False, True),
          "getfd": (1, True, True)}
# Tracing another process can need privilege that the test lacks.
TRACING = {"ptrace", "peek", "getfd"}
# The words of the ruleset each Landlock ABI takes in full: file-system
# rights, TCP rights, scopes.
RULESET = {1: (0x1fff, 0, 0), 2: (0x3fff, 0, 0), 3: (0x7fff, 0, 0),
           4: (0x7fff, 3, 0), 5: (0xffff, 3, 0), 6: (0xffff, 3, 3),
           7: (0xffff, 3, 3)}
failed = passed = 0


def check(ok, what):
    global failed, passed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL " + what)


def landlock_abi():
    return ctypes.CDLL(None, use_errno=True).syscall(444, None, 0, 1)


def proc_status(binary, case):
    """The process, still reading its input, has no new privileges, no
    capabilities, no room for a descriptor or a process, and a seccomp
    filter only where Landlock cannot refuse signals."""
    proc = subprocess.Popen([binary], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL)
    fields, limits = {}, ""
    try:
        with open(case, "rb") as f:
            proc.stdin.write(f.read())
        proc.stdin.flush()
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline and "Max open files            0" not in limits:
            with open("/proc/%d/limits" % proc.pid) as f:
                limits = f.read()
            time.sleep(0.01)
        with open("/proc/%d/status" % proc.pid) as f:
            fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
    finally:
        proc.stdin.close()
        status = proc.wait(LIMIT)
    check(status == 0, "status %d converting %s" % (status, case))
    filtered = "2" if landlock_abi() < 6 else "0"
    state = {k: fields.get(k) for k in ("NoNewPrivs", "CapEff", "CapPrm", "Seccomp")}
    check(state == {"NoNewPrivs": "1", "CapEff": "0" * 16, "CapPrm": "0" * 16,
                    "Seccomp": filtered}, "while reading: %s" % state)
    for name in ("Max open files", "Max processes"):
        check(re.search(name + r" +0 +0 ", limits), "while reading: %s not 0" % name)


def probe(binary, case, lib, launcher):
    """Each attempt from inside the program: every mechanism present, each
    one missing, a kernel that refuses scopes, and each older Landlock
    ABI; first with no sandbox at all, where each must succeed."""
    expect = subprocess.run([binary, case], capture_output=True,
                            timeout=LIMIT).stdout
    # Each run's layers: L Landlock, N the limits, F the filter, S the
    # filter where Landlock leaves signals open.
    runs = [("unsandboxed", [launcher, "none", binary, case], {}, ""),
            ("file", [binary, case], {}, "LNS"), ("stdin", [binary], {}, "LNS"),
            ("without landlock", [launcher, "landlock", binary], {}, "NF"),
            ("without seccomp", [launcher, "seccomp", binary], {}, "LN"),
            ("without scopes", [launcher, "scope", binary, case], {}, "LNF"),
            ("filter alone", [launcher, "only-filter", binary, case], {}, "F"),
            ("landlock alone", [launcher, "only-landlock", binary, case], {}, "L")]
    runs += [("abi %d" % n, [binary, case], {"PROBE_ABI": str(n)}, "LNS") for n in range(1, 7)]
    # A process with no capabilities, which root may trace once it has
    # dropped its own.
    victim_cmd = ["sleep", "60"]
    if os.geteuid() == 0 and shutil.which("setpriv"):
        victim_cmd = ["setpriv", "--bounding-set=-all", "--inh-caps=-all"] + victim_cmd
    with tempfile.TemporaryDirectory() as tmp:
        secret = os.path.join(tmp, "secret")
        with open(secret, "w") as f:
            f.write("key\n")
        tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        tcp.bind(("127.0.0.1", 0))
        tcp.listen(8)
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind(("127.0.0.1", 0))
        unix = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        unix.bind(os.path.join(tmp, "socket"))
        unix.listen(8)
        victim = subprocess.Popen(victim_cmd, stdin=subprocess.DEVNULL)
        env = dict(os.environ, LD_PRELOAD=lib, PROBE_FILE=secret,
                   PROBE_EXEC=shutil.which("true"),
                   PROBE_TCP=str(tcp.getsockname()[1]),
                   PROBE_UDP=str(udp.getsockname()[1]),
                   PROBE_UNIX=os.path.join(tmp, "socket"),
                   PROBE_PID=str(victim.pid))
        skipped, cannot = set(), set()
        try:
            for how, args, extra, layers in runs:
                work = tempfile.mkdtemp(dir=tmp)
                for name in "abcd":
                    with open(os.path.join(work, name), "w") as f:
                        f.write("data\n")
                r, w = os.pipe()
                with open(case, "rb") as f:
                    run = subprocess.run(
                        args, stdin=f, capture_output=True, timeout=LIMIT, pass_fds=(w,),
                        env=dict(env, PROBE_FD=str(w), PROBE_DIR=work, **extra))
                os.close(w)
                with os.fdopen(r) as f:
                    lines = [line.split(" ", 1) for line in f.read().splitlines()]
                check(run.returncode == 0 and run.stdout == expect and not run.stderr,
                      "%s: status %d, stderr %r" % (how, run.returncode, run.stderr))
                abi = int(lines[0][1]) if lines else 0
                rows = dict(line for line in lines if line[0] in LAYERS)
                check(sorted(rows) == sorted(LAYERS), "%s: report %r" % (how, lines))
                accepted = [tuple(int(w, 16) for w in line[1].split()[:3])
                            for line in lines if line[0] == "ruleset" and line[1].endswith(" accepted")]
                if how == "unsandboxed":
                    cannot = {what for what, result in rows.items()
                              if result != "ok" and what in TRACING}
                    for what, result in rows.items():
                        check(result == "ok" or what in cannot,
                              "%s %s: %s, so the probe cannot tell" % (how, what, result))
                    continue
                if "L" in layers and abi >= 1:
                    # Every right the kernel takes, or all but the scopes
                    # where it refuses those.
                    full = RULESET[min(abi, 7)]
                    want = full[:2] + (0,) if how == "without scopes" else full
                    check(accepted == [want], "%s: rulesets accepted %r, not %r"
                          % (how, accepted, [want]))
                if "S" in layers and abi < 6:
                    layers += "F"
                for what, result in rows.items():
                    landlock, limits, filtered = LAYERS[what]
                    if ("L" in layers and 0 < landlock <= abi or "N" in layers and limits
                            or "F" in layers and filtered):
                        check(result != "ok" or what in cannot, "%s %s: allowed" % (how, what))
                    else:
                        skipped.add("%s (%s)" % (what, how))
        finally:
            victim.kill()
            victim.wait()
            for s in (tcp, udp, unix):
                s.close()
        if cannot:
            print("skipped %s: not even allowed without the sandbox (Yama?)"
                  % " ".join(sorted(cannot)))
        print("not refused, as no layer of the run can: " + ", ".join(sorted(skipped)))


def unavailable(binary, launcher, cases, corpus):
    """Output, stderr and status as with the sandbox: every golden case
    without each mechanism and without both, from a file and from stdin;
    and with scopes refused; every corpus file, from a file, without both."""
    def run(args, path, stdin):
        with open(path, "rb") as f:
            r = subprocess.run(args + ([] if stdin else [path]),
                               stdin=f if stdin else subprocess.DEVNULL,
                               capture_output=True, timeout=LIMIT)
        return r.returncode, r.stdout, r.stderr

    for mode in ("landlock", "seccomp", "both", "scope"):
        runs = [(path, stdin) for path in cases for stdin in (False, True)]
        if mode == "both":
            runs += [(path, False) for path in corpus]
        differ = ["%s (%s)" % (path, "stdin" if stdin else "file")
                  for path, stdin in runs
                  if run([binary], path, stdin) != run([launcher, mode, binary], path, stdin)]
        check(not differ, "without %s: %d differ, first %s" % (mode, len(differ), differ[:3]))
        print("without %s: %d runs compared" % (mode, len(runs)))


def main():
    if len(sys.argv) != 3 and len(sys.argv) < 5:
        sys.exit(__doc__)
    binary, case = sys.argv[1], sys.argv[2]
    proc_status(binary, case)
    if len(sys.argv) > 3:
        lib, launcher, corpus = sys.argv[3], sys.argv[4], sys.argv[5:]
        cases = sorted(glob.glob(os.path.join(os.path.dirname(case), "*.yaml")))
        if subprocess.run([launcher, "both", shutil.which("true")]).returncode == 77:
            print("skipped the probe and the runs without a sandbox: "
                  "this kernel refuses a seccomp filter")
        else:
            probe(binary, case, lib, launcher)
            unavailable(binary, launcher, cases, corpus)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
