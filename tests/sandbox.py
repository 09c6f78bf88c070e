#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Once its input is open, trelvin must be unable to do anything but read
it, write its output, use memory and exit; and where the kernel lacks the
means to forbid the rest, convert exactly as before.

usage: sandbox.py TRELVIN CASE_YAML [PROBE_LIB NOSANDBOX CORPUS_FILE...]

With only the program and a case, checks /proc that the running process
has given up its privileges and its room for new descriptors and runs
under a seccomp filter (this works for a static build too).  With the
probe library, each attempt it makes from inside the program must be
refused, from a file and from standard input, with each mechanism
missing, and must succeed under NOSANDBOX, which proves the probe sees
success.  Then every golden case beside CASE_YAML and every CORPUS_FILE
converts byte for byte the same under NOSANDBOX, with Landlock, seccomp or
both made unavailable, or with Landlock's scopes refused.
"""
import ctypes
import fcntl
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time

LIMIT = 20
# What refuses each attempt: Landlock from the ABI given (0: never), the
# closed descriptors and the limits on descriptors and processes, the
# seccomp filter.
LAYERS = {"read": (1, True, True), "create": (1, False, True),
          "list": (1, True, True), "exec": (1, False, True),
          "tcp": (4, True, True), "udp": (0, True, True),
          "uring": (0, True, True), "unix": (0, True, True),
          "signal": (6, False, True), "truncate": (3, False, True),
          "symlink": (1, False, True), "fifo": (1, False, True),
          "mkdir": (1, False, True), "rename": (1, False, True),
          "link": (1, False, True), "remove": (1, False, True),
          "ioctl": (1, True, True), "bind": (4, True, True),
          "ptrace": (1, False, True), "peek": (1, False, True),
          "getfd": (1, True, True), "attributes": (0, False, True),
          "terminal": (0, False, True), "rlimit": (0, False, True),
          "sysv": (0, False, True), "keys": (0, False, True),
          "inherited": (0, True, True), "descriptor": (0, False, True),
          "execmem": (0, False, True), "newfd": (0, True, True),
          "process": (0, False, True), "namespace": (0, False, True)}
# What the test's own setting may forbid even without the sandbox: tracing
# (Yama), keys and user namespaces (a container's filter, a sysctl).
MAY_BE_DENIED = {"ptrace", "peek", "getfd", "keys", "namespace"}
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
    filter."""
    proc = subprocess.Popen([binary], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL)
    fields, limits = {}, ""
    try:
        with open(case, "rb") as f:
            proc.stdin.write(f.read())
        proc.stdin.flush()
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline and fields.get("Seccomp") != "2":
            with open("/proc/%d/status" % proc.pid) as f:
                fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
            time.sleep(0.01)
        with open("/proc/%d/limits" % proc.pid) as f:
            limits = f.read()
    finally:
        proc.stdin.close()
        status = proc.wait(LIMIT)
    check(status == 0, "status %d converting %s" % (status, case))
    state = {k: fields.get(k) for k in ("NoNewPrivs", "CapEff", "CapPrm", "Seccomp")}
    check(state == {"NoNewPrivs": "1", "CapEff": "0" * 16, "CapPrm": "0" * 16,
                    "Seccomp": "2"}, "while reading: %s" % state)
    for name in ("Max open files", "Max processes"):
        check(re.search(name + r" +0 +0 ", limits), "while reading: %s not 0" % name)


def message_queue():
    """A System V message queue of the test's own, and how to remove it."""
    libc = ctypes.CDLL(None, use_errno=True)
    queue = libc.msgget(0, 0o1600)  # IPC_PRIVATE, IPC_CREAT | 0600
    if queue < 0:
        sys.exit("msgget: " + os.strerror(ctypes.get_errno()))
    return queue, lambda: libc.msgctl(queue, 0, None)  # IPC_RMID


def run_probed(args, case, stdin, env):
    """Runs the probed program with standard error on a terminal that is
    its controlling one: returns its status, stdout, its own stderr and
    the probe's report."""
    master, slave = os.openpty()
    # Output as written, no newline made a carriage return and newline,
    # and what the probe types is not echoed.
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    try:
        with open(case, "rb") as f:
            run = subprocess.run(
                args + ([] if stdin else [case]), stdin=f, stdout=subprocess.PIPE,
                stderr=slave, timeout=LIMIT, pass_fds=(int(env["PROBE_FD"]),), env=env,
                start_new_session=True,
                preexec_fn=lambda: fcntl.ioctl(2, termios.TIOCSCTTY, 0))
        os.close(slave)
        slave = -1
        err = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # EIO: no one has the terminal open any more
                break
            if not chunk:
                break
            err += chunk
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)
    lines = err.decode(errors="replace").splitlines(keepends=True)
    report = [line[len("probe: "):].rstrip("\n").split(" ", 1)
              for line in lines if line.startswith("probe: ")]
    own = "".join(line for line in lines if not line.startswith("probe: "))
    return run.returncode, run.stdout, own, report


def probe(binary, case, lib, launcher):
    """Each attempt from inside the program, from a file and from standard
    input: every mechanism present, each one missing, a kernel that
    refuses scopes, and each older Landlock ABI; first with no sandbox at
    all, where each must succeed."""
    expect = subprocess.run([binary, case], capture_output=True,
                            timeout=LIMIT).stdout
    # Each run's layers: L Landlock, N the closed descriptors and the
    # limits, F the filter.
    modes = [("unsandboxed", [launcher, "none"], {}, ""), ("sandboxed", [], {}, "LNF"),
             ("without landlock", [launcher, "landlock"], {}, "NF"),
             ("without seccomp", [launcher, "seccomp"], {}, "LN"),
             ("without scopes", [launcher, "scope"], {}, "LNF"),
             ("filter alone", [launcher, "only-filter"], {}, "F"),
             ("landlock alone", [launcher, "only-landlock"], {}, "L")]
    modes += [("abi %d" % n, [], {"PROBE_ABI": str(n)}, "LNF") for n in range(1, 7)]
    runs = [("%s, %s" % (how, "stdin" if stdin else "file"), args + [binary], stdin, extra, layers)
            for how, args, extra, layers in modes for stdin in (False, True)]
    # A process with no capabilities, which root may trace once it has
    # dropped its own.
    victim_cmd = ["sleep", "60"]
    if os.geteuid() == 0 and shutil.which("setpriv"):
        victim_cmd = ["setpriv", "--bounding-set=-all", "--inh-caps=-all"] + victim_cmd
    queue, remove_queue = message_queue()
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
                   PROBE_PID=str(victim.pid), PROBE_MSQ=str(queue))
        skipped, cannot = set(), set()
        try:
            for how, args, stdin, extra, layers in runs:
                work = tempfile.mkdtemp(dir=tmp)
                for name in "abcd":
                    with open(os.path.join(work, name), "w") as f:
                        f.write("data\n")
                ours, theirs = socket.socketpair()
                ours.send(b"x")
                status, out, err, lines = run_probed(
                    args, case, stdin,
                    dict(env, PROBE_FD=str(theirs.fileno()), PROBE_DIR=work, **extra))
                ours.close()
                theirs.close()
                check(status == 0 and out == expect and not err,
                      "%s: status %d, stderr %r" % (how, status, err))
                abi = int(lines[0][1]) if lines and lines[0][0] == "landlock" else 0
                rows = dict(line for line in lines if line[0] in LAYERS)
                check(sorted(rows) == sorted(LAYERS), "%s: report %r" % (how, lines))
                accepted = [tuple(int(w, 16) for w in line[1].split()[:3])
                            for line in lines if line[0] == "ruleset" and line[1].endswith(" accepted")]
                if how.startswith("unsandboxed"):
                    cannot |= {what for what, result in rows.items()
                               if result != "ok" and what in MAY_BE_DENIED}
                    for what, result in rows.items():
                        check(result == "ok" or what in cannot,
                              "%s %s: %s, so the probe cannot tell" % (how, what, result))
                    continue
                if "L" in layers and abi >= 1:
                    # Every right the kernel takes, or all but the scopes
                    # where it refuses those.
                    full = RULESET[min(abi, 7)]
                    want = full[:2] + (0,) if how.startswith("without scopes") else full
                    check(accepted == [want], "%s: rulesets accepted %r, not %r"
                          % (how, accepted, [want]))
                for what, result in rows.items():
                    landlock, limits, filtered = LAYERS[what]
                    if ("L" in layers and 0 < landlock <= abi or "N" in layers and limits
                            or "F" in layers and filtered):
                        check(result != "ok" or what in cannot, "%s %s: allowed" % (how, what))
                    else:
                        skipped.add("%s (%s)" % (what, how.split(",")[0]))
        finally:
            victim.kill()
            victim.wait()
            remove_queue()
            for s in (tcp, udp, unix):
                s.close()
        if cannot:
            print("skipped %s: not even allowed without the sandbox (Yama, a container?)"
                  % " ".join(sorted(cannot)))
        print("%d runs; not refused, as no layer of the run can: %s"
              % (len(runs), ", ".join(sorted(skipped))))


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
