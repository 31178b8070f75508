#!/usr/bin/env python3
"""Runs a Linux program for a Windows test program under wine.

The Windows test programs run under wine on the Linux machine
(scripts/test-windows), and their helper servers are this machine's Python
scripts. Wine starts a Linux program when CreateProcess names its file, but
hands it only file handles as standard streams (not pipes), and gives the
Windows side no process handle to wait for or to end it. This wrapper fills
that gap (tests/support/WineChild_win.cpp is the other side):

  wine_child.py --stop-dir DIR [--stderr-null] [--max-seconds N] -- PROGRAM ARG...
  wine_child.py --status FILE -- PROGRAM ARG...

- prints "PID <its own process id>" as its first line, on its standard
  output (a file the Windows side reads);
- starts PROGRAM with a pipe as standard input (closed to end it, as the test
  servers expect), the same standard output and, unless --stderr-null, the
  same standard error;
- ends PROGRAM (standard input closed, then SIGTERM, then SIGKILL) and exits
  once DIR/korvid-wine-child-<pid>.stop exists, which it then removes as its
  answer; also when PROGRAM ends by itself, or after --max-seconds (a test
  program that died without stopping it);
- writes its process id into the folder $KORVID_WINE_CHILD_PIDS when that is
  set, so scripts/test-windows can end what a crashed test left behind.

With --status it runs PROGRAM to its end instead (standard input empty,
standard output and error the wrapper's), then writes PROGRAM's exit status
into FILE, for the Windows side to wait for.
"""
import argparse
import os
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stop-dir")
    parser.add_argument("--status")
    parser.add_argument("--stderr-null", action="store_true")
    parser.add_argument("--max-seconds", type=float, default=1800)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program to run")
    if args.status:
        try:
            status = subprocess.call(command, stdin=subprocess.DEVNULL)
        except OSError as e:
            sys.stderr.write("wine_child.py: cannot run %s: %s\n" % (command[0], e))
            status = 127
        if status < 0:
            status = 128 - status
        with open(args.status + ".part", "w") as f:
            f.write(str(status))
        os.replace(args.status + ".part", args.status)
        return
    if not args.stop_dir:
        parser.error("--stop-dir or --status is needed")

    pid = os.getpid()
    stop_file = os.path.join(args.stop_dir, "korvid-wine-child-%d.stop" % pid)
    registry = os.environ.get("KORVID_WINE_CHILD_PIDS")
    registered = None
    if registry:
        registered = os.path.join(registry, str(pid))
        with open(registered, "w") as f:
            f.write(" ".join(command))
    sys.stdout.write("PID %d\n" % pid)
    sys.stdout.flush()

    child = subprocess.Popen(
        command,
        stdin=subprocess.PIPE,
        stderr=subprocess.DEVNULL if args.stderr_null else None,
    )
    deadline = time.monotonic() + args.max_seconds
    while not os.path.exists(stop_file) and child.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)

    if child.poll() is None:
        try:
            child.stdin.close()
            child.wait(timeout=2)
        except (OSError, subprocess.TimeoutExpired):
            child.terminate()
            try:
                child.wait(timeout=3)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
    if registered:
        try:
            os.remove(registered)
        except OSError:
            pass
    try:
        os.remove(stop_file)
    except OSError:
        pass


if __name__ == "__main__":
    main()
