#!/usr/bin/env python3
# bench/run_bench.py - times kesta against GNU diff on the benchmark's
# document pairs, measures kesta's peak memory, search steps and instruction
# counts, and prints the table; then kesta on .docx and .odt forms of some
# pairs against its time on the same pairs as plain text, and against
# pandoc converting the same documents where pandoc is installed.
import argparse
import os
import platform
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import documents  # noqa: E402

# The targets: every pair's ratio, and the median of the pairs' ratios.
MOST_PER_PAIR = 0.90
MOST_MEDIAN = 0.75
# A .docx or .odt pair: against the same pair as plain text, and against
# pandoc only converting its two documents to plain text.
MOST_PER_PLAIN = 3.0
MOST_PER_PANDOC = 0.05
# pandoc takes seconds on the larger documents; its time is the median of
# this many rounds.
PANDOC_ROUNDS = 3
# Two empty documents against diff on two empty files: start-up alone.
MOST_EMPTY = 0.90

DATE_LINE = re.compile(rb"^[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} "
                       rb"[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r$")


def spawn(argv, stdout_path, stderr_path):
    """Runs argv in a new session (no controlling terminal), standard input
    from /dev/null, standard output and error to regular files. Returns the
    wall time in seconds and the exit status."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout_path,
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, stderr_path,
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions,
                         setsid=True)
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status)


def masked_listing(path):
    """The listing with its date line (the header's third line) masked."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if len(lines) > 2 and DATE_LINE.match(lines[2]):
        lines[2] = b"<date>\r"
    return b"\n".join(lines)


def read_counts(path):
    """The counting build's report on standard error: lines 'bench: KEY
    VALUE...'."""
    counts = {}
    with open(path, "r", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[0] == "bench:":
                counts[parts[1]] = [int(p) for p in parts[2:]]
    return counts


def callgrind_costs(kesta, f1, f2, work, timeout):
    """Instructions of the whole run and, inclusive, of the functions named
    below, from valgrind's callgrind. None when it is not there or takes
    longer than `timeout` seconds."""
    out = os.path.join(work, "callgrind.out")
    argv = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
            kesta, f1, f2]
    try:
        subprocess.run(argv, stdin=subprocess.DEVNULL,
                       stdout=open(os.path.join(work, "callgrind.listing"), "wb"),
                       stderr=subprocess.DEVNULL, start_new_session=True,
                       timeout=timeout, check=True)
        text = subprocess.run(["callgrind_annotate", "--inclusive=yes",
                               "--threshold=100", out],
                              capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    costs = {}
    for line in text.splitlines():
        m = re.match(r"^\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)$", line)
        if not m:
            continue
        value = int(m.group(1).replace(",", ""))
        rest = m.group(2)
        if "PROGRAM TOTALS" in rest:
            costs["total"] = value
            continue
        f = re.match(r"^\S*?:(\w+)\(", rest)
        if f and f.group(1) in ("load_document", "find_middle_snake",
                                "align_region", "report_match"):
            costs.setdefault(f.group(1), value)
    return costs


def peak_memory_kb(kesta, f1, f2, work):
    out = os.path.join(work, "time.out")
    spawn(["/usr/bin/time", "-f", "%M", "-o", out, kesta, f1, f2],
          os.path.join(work, "rss.listing"), os.path.join(work, "rss.err"))
    with open(out) as f:
        return int(f.read().split()[-1])


def office_table(pairs, kesta, work, rounds):
    """kesta on the .docx and .odt forms of the pairs that bench/documents.py
    writes them for, beside kesta on the plain pair and pandoc converting the
    two documents, each timed in the same rounds; prints the table."""
    forms = documents.office_pairs(pairs)
    if not forms or rounds == 0:
        return
    pandoc = None
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        if os.access(os.path.join(folder, "pandoc"), os.X_OK):
            pandoc = os.path.join(folder, "pandoc")
            break
    plain_of = {name: (f1, f2) for name, f1, f2, _ in pairs}
    header = "%-22s %9s %9s %9s %7s %10s %8s %7s %s" % (
        "form", "bytes", "kesta ms", "plain ms", "x plain", "pandoc ms",
        "x pandoc", "RSS KB", "target")
    print("\nkesta on .docx and .odt forms: x plain = its time on the form / "
          "its time on the same pair as plain\ntext; x pandoc = its time / "
          "pandoc's converting the two documents (pandoc -t plain).")
    print(header)
    print("-" * len(header))
    out = os.path.join(work, "office.listing")
    err = os.path.join(work, "office.err")
    met_rows = 0
    for name, f1, f2, _ in forms:
        p1, p2 = plain_of[name.rsplit(" ", 1)[0]]
        run_form = [kesta, f1, f2]
        run_plain = [kesta, p1, p2]
        status = spawn(run_form, out, err)[1]  # warms the page cache
        spawn(run_plain, out + ".plain", err)
        convert = ([[pandoc, "-t", "plain", f, "-o", out + ".pandoc"]
                    for f in (f1, f2)] if pandoc else [])
        ftimes, ptimes, ratios, pandoc_times = [], [], [], []
        for r in range(rounds):
            t_form = t_plain = 0.0
            for which in ((0, 1) if r % 2 == 0 else (1, 0)):
                if which == 0:
                    t_form = spawn(run_form, out, err)[0]
                else:
                    t_plain = spawn(run_plain, out + ".plain", err)[0]
            ftimes.append(t_form)
            ptimes.append(t_plain)
            ratios.append(t_form / t_plain)
            if convert and r < PANDOC_ROUNDS:
                pandoc_times.append(sum(spawn(c, out + ".pandoc.out",
                                              err + ".pandoc")[0]
                                        for c in convert))
        rss = peak_memory_kb(kesta, f1, f2, work)
        # The extracted text is about the plain pair: the forms hold its
        # paragraphs.
        text_kb = (os.path.getsize(p1) + os.path.getsize(p2)) // 1024
        form_ms = statistics.median(ftimes) * 1000
        x_plain = statistics.median(ratios)
        met = status == 0 and x_plain <= MOST_PER_PLAIN and \
            rss <= 4096 + text_kb
        pandoc_ms = x_pandoc = "-"
        if pandoc_times:
            pandoc_seconds = statistics.median(pandoc_times)
            pandoc_ms = "%.1f" % (pandoc_seconds * 1000)
            x_pandoc = "%.4f" % (statistics.median(ftimes) / pandoc_seconds)
            met = met and statistics.median(ftimes) / pandoc_seconds <= \
                MOST_PER_PANDOC
        met_rows += met
        print("%-22s %9d %9.2f %9.2f %7.2f %10s %8s %7d %s" % (
            name, os.path.getsize(f1) + os.path.getsize(f2), form_ms,
            statistics.median(ptimes) * 1000, x_plain, pandoc_ms, x_pandoc,
            rss, "met" if met else "MISSED"), flush=True)
    summary = ("targets (at most %.1f x plain, at most %.2f x pandoc%s, at "
               "most 4096 KB + the text) met on %d of %d forms" %
               (MOST_PER_PLAIN, MOST_PER_PANDOC,
                "" if pandoc else ": pandoc not installed, not timed",
                met_rows, len(forms)))
    print(summary)


def machine_lines():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True,
                              text=True).stdout.splitlines()[:1]
    diff = subprocess.run(["diff", "--version"], capture_output=True,
                          text=True).stdout.splitlines()[:1]
    return ["machine: %s, %d cores, %s %s" % (model, os.cpu_count(),
                                             platform.system(),
                                             platform.release()),
            "compiler: %s; %s" % (" ".join(compiler), " ".join(diff))]


def remove_outputs(*paths):
    for path in paths:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


def time_rounds(rounds, run_kesta, diff, run_other, listing, err, diff_out,
                diff_err, fresh_outputs=False, min_seconds=0.0,
                most_rounds=0):
    """Runs kesta, diff and the other build (if any) once a round, each
    round in another order: `rounds` rounds, and more, up to most_rounds,
    until the timed runs have taken min_seconds. Returns kesta's and diff's
    times, the rounds' kesta/diff ratios and, with another build, its
    ratios to diff and kesta's to it. With fresh_outputs, every run writes
    new files: the last run's are removed first, untimed."""
    ktimes, dtimes, ratios, oratios, koratios = [], [], [], [], []
    # A pair of short runs is measured in many rounds, so that its median
    # holds still from one full run to the next; when to stop goes by the
    # time taken alone, never by the figures.
    timed = 0.0
    r = 0
    while r < rounds or (timed < min_seconds and r < most_rounds):
        if fresh_outputs:
            remove_outputs(listing, err, diff_out, diff_err,
                           listing + ".other")
        runs = 3 if run_other else 2
        # Rotated every round and reversed every other cycle of rotations,
        # so that each program runs first as often as the others: with two
        # programs, rotating and reversing in the same round would cancel
        # out and kesta would always run first.
        order = [(r + i) % runs for i in range(runs)]
        if (r // runs) % 2:
            order.reverse()
        t = [0.0, 0.0, 0.0]
        for which in order:
            if which == 0:
                t[0], _ = spawn(run_kesta, listing, err)
            elif which == 1:
                t[1], _ = spawn(diff, diff_out, diff_err)
            else:
                t[2], _ = spawn(run_other, listing + ".other", err)
        timed += sum(t)
        r += 1
        ktimes.append(t[0])
        dtimes.append(t[1])
        ratios.append(t[0] / t[1])
        if run_other:
            oratios.append(t[2] / t[1])
            koratios.append(t[0] / t[2])
    return ktimes, dtimes, ratios, oratios, koratios


def listing_and_rounds(args, name, saved_as, run_kesta, diff, other, work,
                       failures, fresh_outputs=False):
    """kesta once, uncounted, its listing saved with --save-listings as
    saved_as; unless --rounds 0, diff and the other build once each to warm
    the page cache, then the timed rounds. Returns time_rounds' figures, or
    None with --rounds 0."""
    listing = os.path.join(work, "kesta.listing")
    err = os.path.join(work, "kesta.err")
    diff_out = os.path.join(work, "diff.out")
    diff_err = os.path.join(work, "diff.err")
    status = spawn(run_kesta, listing, err)[1]
    if status != 0:
        failures.append("%s: kesta exit code %d" % (name, status))
    if args.save_listings:
        os.makedirs(args.save_listings, exist_ok=True)
        with open(os.path.join(args.save_listings, saved_as + ".txt"),
                  "wb") as f:
            f.write(masked_listing(listing))
    if args.rounds == 0:
        print("%-16s listing written" % name, flush=True)
        return None
    spawn(diff, diff_out, diff_err)
    run_other = None
    if other:
        # The same options and documents as kesta's run.
        run_other = [other] + run_kesta[1:]
        spawn(run_other, listing + ".other", err)
    return time_rounds(args.rounds, run_kesta, diff, run_other, listing, err,
                       diff_out, diff_err, fresh_outputs, args.min_seconds,
                       args.most_rounds)


def empty_line(args, kesta, other, work, failures):
    """Two empty documents against diff on two empty files: what a run
    costs before it reads anything. Its own target, outside the median.
    Each run writes to new files: kesta writes its header, diff nothing,
    and rewriting a file that holds the last run's output costs the writer
    more than the whole start-up (ext4 writes out a truncated and rewritten
    file as it is closed), which would be no start-up at all."""
    f1 = os.path.join(work, "empty1.txt")
    f2 = os.path.join(work, "empty2.txt")
    for path in (f1, f2):
        documents.write(path, "")
    run_kesta = [kesta] + args.kesta_args.split() + [f1, f2]
    diff = ["/usr/bin/diff", f1, f2]
    figures = listing_and_rounds(args, "empty", "empty", run_kesta, diff,
                                 other, work, failures, fresh_outputs=True)
    if figures is None:
        return
    ktimes, dtimes, ratios, oratios, koratios = figures
    ratio = statistics.median(ratios)
    instructions = ""
    if not args.no_callgrind:
        mine = callgrind_costs(kesta, f1, f2, work, args.callgrind_timeout)
        theirs = callgrind_costs("/usr/bin/diff", f1, f2, work,
                                 args.callgrind_timeout)
        if mine and theirs and "total" in mine and "total" in theirs:
            instructions = "; instructions %d against diff's %d" % (
                mine["total"], theirs["total"])
    line = ("\nempty pair: kesta %.2f ms, diff %.2f ms, ratio %.2f (target at "
            "most %.2f, not in the median): %s; %d rounds%s" %
            (statistics.median(ktimes) * 1000, statistics.median(dtimes) * 1000,
             ratio, MOST_EMPTY, "met" if ratio <= MOST_EMPTY else "MISSED",
             len(ratios), instructions))
    if other:
        line += "; other %.2f, kesta/other %.3f" % (
            statistics.median(oratios), statistics.median(koratios))
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kesta", required=True, help="the optimised build")
    parser.add_argument("--counting", help="the step-counting build")
    parser.add_argument("--work", required=True, help="folder for documents")
    parser.add_argument("--rounds", type=int, default=9,
                        help="0: only write the listings (--save-listings)")
    parser.add_argument("--min-seconds", type=float, default=1.0,
                        help="more rounds on a pair until its timed runs "
                        "have taken this long")
    parser.add_argument("--most-rounds", type=int, default=501,
                        help="no more rounds than this for --min-seconds")
    parser.add_argument("--only", help="run the pairs whose name has this")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--kesta-args", default="",
                        help="options for kesta, such as -a")
    parser.add_argument("--callgrind-timeout", type=float, default=300)
    parser.add_argument("--save-listings", metavar="DIR",
                        help="write each pair's listing, date masked, here")
    parser.add_argument("--other", metavar="KESTA",
                        help="another build, timed in the same rounds: its "
                        "ratio to diff and the two builds' ratio are shown")
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    kesta = os.path.abspath(args.kesta)
    other = os.path.abspath(args.other) if args.other else None
    counting = os.path.abspath(args.counting) if args.counting else None
    pairs = documents.licence_pairs(work) + documents.prose_pairs(work)
    if args.only:
        pairs = [p for p in pairs if args.only in p[0]]

    print("\n".join(machine_lines()))
    print("rounds: at least %d, and more, up to %d, until a pair's timed "
          "runs have taken %.1f s;\nkesta and diff interleaved; ratio = "
          "median of the rounds' kesta/diff wall times"
          % (args.rounds, max(args.rounds, args.most_rounds),
             args.min_seconds))
    header = ("%-16s %11s %9s %-7s %8s %8s %6s %6s %10s %7s %7s %7s %s" %
              ("pair", "sentences", "bytes", "diff", "kesta ms", "diff ms",
               "ratio", "RSS KB", "searched", "Ir/step",
               "Ir/B rd", "Ir/B ls", "target") + " rounds")
    if other:
        header += "   other  kesta/other"
    print(header)
    print("-" * len(header))
    failures = []
    rows = rows_met = 0
    all_ratios = []
    for name, f1, f2, mode in pairs:
        s1, s2 = f1 + ".lines", f2 + ".lines"
        lines1 = documents.write_split(f1, s1)
        lines2 = documents.write_split(f2, s2)
        diff = ["/usr/bin/diff"] + (["--minimal"] if mode == "minimal"
                                    else []) + [s1, s2]
        run_kesta = [kesta] + args.kesta_args.split() + [f1, f2]
        figures = listing_and_rounds(
            args, name, name.replace("/", "_").replace("%", ""), run_kesta,
            diff, other, work, failures)
        if figures is None:
            continue
        ktimes, dtimes, ratios, oratios, koratios = figures
        rss = peak_memory_kb(kesta, f1, f2, work)

        searched = "-"
        sentences = "%d/%d" % (lines1, lines2)
        made = None
        if counting:
            cerr = os.path.join(work, "count.err")
            spawn([counting, f1, f2], os.path.join(work, "count.listing"), cerr)
            counts = read_counts(cerr)
            if "searched" in counts:
                made = counts["searched"][0]
                searched = str(made)
            if "sentences" in counts:
                n = counts["sentences"]
                sentences = "%d/%d" % (n[0], n[1])
                # The split for diff is exact for the made-up prose only.
                if "/" not in name and (n[0], n[1]) != (lines1, lines2):
                    failures.append("%s: kesta read %d/%d sentences, diff's "
                                    "input has %d/%d" % (name, n[0], n[1],
                                                         lines1, lines2))
        per_step = per_read = per_list = "-"
        if not args.no_callgrind:
            costs = callgrind_costs(kesta, f1, f2, work, args.callgrind_timeout)
            if costs:
                size = os.path.getsize(f1) + os.path.getsize(f2)
                if made and "find_middle_snake" in costs:
                    per_step = "%.1f" % (costs["find_middle_snake"] / made)
                if "load_document" in costs:
                    per_read = "%.1f" % (costs["load_document"] / size)
                if "report_match" in costs:
                    per_list = "%.1f" % (costs["report_match"] / size)
        ratio = statistics.median(ratios)
        all_ratios.append(ratio)
        # At most 0.90 of diff's time, in at most 4 MB.
        met = ratio <= MOST_PER_PAIR and rss <= 4096
        rows += 1
        rows_met += met
        line = ("%-16s %11s %9d %-7s %8.2f %8.2f %6.2f %6d %10s %7s %7s "
                "%7s %-6s" % (name, sentences,
                              os.path.getsize(f1) + os.path.getsize(f2),
                              mode, statistics.median(ktimes) * 1000,
                              statistics.median(dtimes) * 1000, ratio,
                              rss, searched, per_step, per_read,
                              per_list, "met" if met else "MISSED"))
        line += " %6d" % len(ratios)
        if other:
            line += " %6.2f %12.3f" % (statistics.median(oratios),
                                       statistics.median(koratios))
        print(line, flush=True)
    if not args.only or args.only in "empty":
        empty_line(args, kesta, other, work, failures)
    print()
    if rows:
        median = statistics.median(all_ratios)
        print("targets (ratio at most %.2f, at most 4096 KB) met on %d of %d "
              "pairs; median ratio %.2f (target at most %.2f): %s"
              % (MOST_PER_PAIR, rows_met, rows, median, MOST_MEDIAN,
                 "met" if median <= MOST_MEDIAN else "MISSED"))
    print("searched: steps the search made.\nIr/step: instructions of "
          "find_middle_snake "
          "per step searched; Ir/B rd, Ir/B ls: instructions\nof the reading "
          "pass and of the listing pass per input byte (callgrind).")
    office_table(pairs, kesta, work, args.rounds)
    for f in failures:
        print("warning: " + f)


if __name__ == "__main__":
    main()
