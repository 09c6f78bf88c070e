#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks what must hold for trelvin on any input at all.

usage: check.py [--expect SUMS | --write SUMS] TRELVIN FILE...

Each file is converted once.  It must end with status 0, nothing on
stderr and either no output or one valid JSON text; or with status 1 and
exactly one stderr line, the usage line or one beginning "trelvin: ".
A signal, a sanitizer report or a run past the time limit fails.
With --expect, each file that SUMS names must also give the status,
stdout and stderr it records, so that every build, on every
architecture, is held to the same bytes; --write records them.
"""
import hashlib
import json
import os
import subprocess
import sys

LIMIT = float(os.environ.get("CHECK_TIMEOUT", "20"))


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def digest(run):
    return "%d %s %s" % (run.returncode, hashlib.sha256(run.stdout).hexdigest()[:16],
                         hashlib.sha256(run.stderr).hexdigest()[:16])


def problem(run):
    if run is None:
        return "timed out"
    err = run.stderr
    if run.returncode == 0:
        if err:
            return "stderr on success: %r" % err[:200]
        if run.stdout:
            try:
                json.loads(run.stdout.decode("utf-8"),
                           parse_constant=reject_constant)
            except ValueError as e:
                return "invalid JSON: %s" % e
        return None
    if run.returncode == 1:
        if err.count(b"\n") != 1 or not err.endswith(b"\n"):
            return "not one stderr line: %r" % err[:300]
        if not (err.startswith(b"trelvin: ") or
                err == b"usage: trelvin [filename]\n"):
            return "stray stderr: %r" % err[:200]
        return None
    return "status %d: %r" % (run.returncode, err[:300])


def main():
    args = sys.argv[1:]
    mode = sums = None
    if args[:1] in (["--expect"], ["--write"]):
        mode, sums, args = args[0], args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    binary, files = args[0], args[1:]
    expect = {}
    if mode == "--expect":
        with open(sums) as f:
            expect = dict(line.rstrip("\n").rsplit(" ", 1)[::-1] for line in f)
    failed, written = 0, []
    for path in files:
        try:
            run = subprocess.run([binary, path], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=LIMIT)
        except subprocess.TimeoutExpired:
            run = None
        why = problem(run)
        name = os.path.basename(path)
        if not why and name in expect and digest(run) != expect[name]:
            why = "status and output digests %s, not %s" % (digest(run), expect[name])
        if why:
            print("FAIL %s: %s" % (path, why))
            failed += 1
        elif mode == "--write":
            written.append("%s %s\n" % (digest(run), name))
    if mode == "--write":
        with open(sums, "w") as f:
            f.writelines(sorted(written, key=lambda line: line.rsplit(" ", 1)[1]))
    print("%d passed, %d failed" % (len(files) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
