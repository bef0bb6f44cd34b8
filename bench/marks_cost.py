#!/usr/bin/env python3
"""bench/marks_cost.py - what the marks cost: the instructions of the whole
run (callgrind) of each bench pair on a pseudo-terminal, "s" typed at every
prompt, with the marks shown (TERM=xterm) and without them (NO_COLOR=1 on
the same terminal), and the one over the other.

    python3 bench/marks_cost.py --kesta build-bench/kesta --work DIR [--only NAME]
"""
import argparse
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import documents  # noqa: E402

PROMPT = b"ESC=>quit - any key pauses"
SGR = re.compile(rb"\x1b\[3[0-9]m")


def run_on_terminal(argv, environment, timeout):
    """Runs argv on a new 80x25 pseudo-terminal of its own, typing "s" at
    every prompt; returns the screen's bytes and the exit status."""
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.execve(argv[0], argv, environment)
    screen = bytearray()
    answered = 0
    while True:
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            os.kill(pid, 9)
            break
        try:
            block = os.read(master, 65536)
        except OSError:  # the terminal's other side closed: the run ended
            break
        if not block:
            break
        screen += block
        while True:
            at = screen.find(PROMPT, answered)
            if at < 0:
                break
            answered = at + len(PROMPT)
            os.write(master, b"s")
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return bytes(screen), status


def instructions(kesta, f1, f2, work, marks, timeout):
    environment = dict(os.environ)
    environment["TERM"] = "xterm"
    environment.pop("NO_COLOR", None)
    if not marks:
        environment["NO_COLOR"] = "1"
    out = os.path.join(work, "marks.callgrind")
    argv = ["/usr/bin/valgrind", "--tool=callgrind",
            "--callgrind-out-file=" + out,
            "--log-file=" + os.path.join(work, "marks.valgrind"),
            kesta, f1, f2]
    screen, status = run_on_terminal(argv, environment, timeout)
    if status != 0:
        raise SystemExit("%s %s: exit status %d" % (f1, f2, status))
    total = None
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    return total, screen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesta", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only")
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    kesta = os.path.abspath(args.kesta)
    pairs = documents.licence_pairs(work) + documents.prose_pairs(work)
    if args.only:
        pairs = [p for p in pairs if args.only in p[0]]
    print("%-16s %12s %12s %7s %8s %8s" % ("pair", "off (M Ir)", "on (M Ir)",
                                          "on/off", "coloured", "moved"))
    for name, f1, f2, _ in pairs:
        off, plain = instructions(kesta, f1, f2, work, False, args.timeout)
        on, marked = instructions(kesta, f1, f2, work, True, args.timeout)
        # Stretches of colour, and of them the moved sentences' (cyan).
        coloured = len(re.findall(rb"\x1b\[3[123]m", marked))
        moved = marked.count(b"\x1b[36m")
        print("%-16s %12.2f %12.2f %7.3f %8d %8d" %
              (name, off / 1e6, on / 1e6, on / off, coloured, moved),
              flush=True)


if __name__ == "__main__":
    main()
