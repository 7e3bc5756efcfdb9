#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the measured parts of a page from the rows scripts/bench.sh measured.

    figures_page.py RESULTS PAGE [--check]

PAGE holds blocks between a line "<!-- figures KIND ARGUMENT... -->" and "<!-- end figures -->";
everything between them is written anew from RESULTS, everything else is left as it is. With
--check nothing is written: the exit status says whether PAGE is what RESULTS makes (1 with the
first block that differs). The kinds:

    machine                     the machine, the compiler and the run (machine.tsv)
    books                       the books measured on (books.tsv)
    process PART                the rows of PART.tsv (process-bench, startup-time): each command
                                against its floor, the ratio the median of the ratios taken run
                                by run, with its quartiles, absolute times beside it
    inprocess filter=REGEX [floor=NAME] [time=COUNTER] [extra=COUNTER:TITLE,...]
                                the Google Benchmark rows whose name matches REGEX: the ratio the
                                median over the repetitions of the benchmark's own x_floor (its
                                floor run right after each run), or, with floor=NAME, of the
                                medians of it and NAME in the same run; time=COUNTER takes a
                                counter in seconds as the time (NAME's too, where NAME has that
                                counter); extra adds counters as columns
    per PART WHAT FLOOR COUNT TEXT
                                a sentence: (WHAT's median - FLOOR's median) / COUNT, in PART.tsv
                                (or why one of them was not remade in this run)
    share PART WHAT FLOOR OTHER OTHERFLOOR TEXT
                                a sentence: (WHAT's median - FLOOR's) as a percentage of
                                (OTHER's median - OTHERFLOOR's), both in PART.tsv (the same items
                                counted in both, so what each costs an item is in the same ratio;
                                or why one of them was not remade)
A block whose rows are missing from RESULTS is an error: a page never mixes runs.
"""

import csv
import json
import math
import re
import shlex
import statistics
import sys
from pathlib import Path

START = re.compile(r"^<!-- figures (.*) -->$")
END = "<!-- end figures -->"


class Missing(Exception):
    pass


def rows(path):
    if not path.exists():
        raise Missing(f"{path.name} is not in the results")
    with path.open(newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def keyvalues(path):
    if not path.exists():
        raise Missing(f"{path.name} is not in the results")
    pairs = {}
    for line in path.read_text().splitlines():
        key, _, value = line.partition("\t")
        pairs[key] = value
    return pairs


def ms(value):
    """A time in milliseconds, to three figures (seconds from 1 000 ms on)."""
    if value >= 1000:
        return f"{value / 1000:.2f} s"
    if value >= 100:
        return f"{value:.0f} ms"
    if value >= 10:
        return f"{value:.1f} ms"
    if value >= 0.1:
        return f"{value:.2f} ms"
    if value >= 0.001:
        return f"{value * 1000:.1f} µs"
    return f"{value * 1e6:.0f} ns"


def figure(x):
    """A ratio to three figures (two significant ones below 0.01, never rounded to nothing)."""
    if 0 < x < 0.01:
        return f"{x:.{1 - math.floor(math.log10(x))}f}"
    return f"{x:.2f}" if x < 10 else f"{x:.1f}" if x < 100 else f"{x:.0f}"


def ratio(x, q1=None, q3=None):
    text = f"{figure(x)} ×"
    if q1 is not None:
        text += f" ({figure(q1)}–{figure(q3)})"
    return text


def cell(text):
    return text.replace("|", "\\|")


def shorten(command, machine):
    """The command as a reader would type it from the clone, the work folder's files bare."""
    for key, into in (("work", ""), ("build", "build/"), ("root", "")):
        folder = machine.get(key)
        if folder:
            command = command.replace(folder.rstrip("/") + "/", into)
    return command


def table(header, body):
    lines = ["| " + " | ".join(header) + " |", "| " + " | ".join("---" for _ in header) + " |"]
    lines += ["| " + " | ".join(cell(c) for c in row) + " |" for row in body]
    return lines


def machineblock(results, args):
    m = keyvalues(results / "machine.tsv")
    shown = ["cpu", "cores", "memory", "kernel", "system", "file system", "huge pages", "compiler",
             "commit", "date", "runs", "load at the start", "load at the end", "minutes"]
    body = [[key, m[key]] for key in shown if key in m]
    return table(["Machine and run", ""], body)


def booksblock(results, args):
    books = rows(results / "books.tsv")
    body = [[b["book"], f"`{b['made by']}`", f"{int(b['bytes']) / 1e6:.2f} MB", b["nodes"],
             b["lines"], b["stored moves"], b["deepest line"]] for b in books]
    return table(["Book", "Made by", "File", "Nodes", "Lines", "Stored moves", "Longest line"],
                 body)


def processblock(results, args):
    (part,) = args
    machine = keyvalues(results / "machine.tsv")
    body = []
    for r in rows(results / f"{part}.tsv"):
        command = f"`{shorten(r['command'], machine)}`"
        floor = r["floor"] == r["what"]
        if r["runs"] == "0":
            body.append([r["what"], "(the floor)" if floor else r["floor"],
                         shorten(r["command"], machine), "", "", "", ""])
            continue
        body.append([
            r["what"],
            "(the floor)" if floor else r["floor"],
            "1" if floor else ratio(float(r["x_floor"]), float(r["x_floor_q1"]),
                                    float(r["x_floor_q3"])),
            ms(float(r["median_ms"])),
            "" if floor else ms(float(r["floor_median_ms"])),
            f"{float(r['peak_mb']):.1f} MB",
            command,
        ])
    return table(["What", "Floor", "× floor (quartiles)", "Time", "Floor's time", "Peak memory",
                  "Command"], body) + [
        "", f"Medians of {runs(results, part)}, taking turns with the floor; the ratio is the "
        "median of the ratios of the runs taken in the same turn."]


def runs(results, part):
    counts = sorted({r["runs"] for r in rows(results / f"{part}.tsv") if r["runs"] != "0"},
                    key=int)
    return " and ".join(counts) + " runs"


def benchmarks(results):
    data = json.loads((results / "inprocess.json").read_text()) \
        if (results / "inprocess.json").exists() else None
    if data is None:
        raise Missing("inprocess.json is not in the results")
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)
    return runs


UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], statistics.median(values), q[2]


def inprocessblock(results, args):
    options = dict(a.split("=", 1) for a in args)
    measured = keyvalues(results / "machine.tsv").get("in-process options", "")
    pattern = re.compile(options["filter"])
    timecounter = options.get("time")
    # Titles are single words in the block's line: "_" stands for a blank.
    extras = [(c, t.replace("_", " ")) for c, t in
              (e.split(":", 1) for e in options["extra"].split(","))] if "extra" in options else []
    runs = benchmarks(results)
    chosen = [name for name in runs if pattern.search(name)]
    if not chosen:
        raise Missing(f"no benchmark matches {options['filter']}")

    def times(name, counter=None):
        if counter:
            return [b[counter] * 1e3 for b in runs[name]]
        return [b["real_time"] * UNIT[b["time_unit"]] for b in runs[name]]

    floorname = options.get("floor")
    if floorname and floorname not in runs:
        raise Missing(f"the floor {floorname} is not in the results")
    body = []
    repetitions = set()
    for name in chosen:
        reps = runs[name]
        repetitions.add(len(reps))
        label = reps[0].get("label", "")
        book, _, against = label.partition(" | ")
        own = statistics.median(times(name, timecounter))
        row = [f"`{name}`", book]
        if floorname:
            # The floor's own counter where it has one (the same boards' mean against the mean).
            floorcounter = timecounter if timecounter in runs[floorname][0] else None
            floor = statistics.median(times(floorname, floorcounter))
            row += [f"`{floorname}`", ratio(own / floor), ms(own), ms(floor)]
        elif "x_floor" in reps[0]:
            q1, x, q3 = quartiles([b["x_floor"] for b in reps])
            row += [against, ratio(x, q1, q3), ms(own),
                    ms(statistics.median([b["floor_ms"] for b in reps]))]
        else:
            row += ["(a floor)", "1", ms(own), ""]
        row += [f"{statistics.median([b[c] for b in reps]):.3g}" for c, _ in extras]
        filt = re.escape(name).replace("\\/", "/")
        row.append(f"`build/bench/opening-bench --benchmark_filter='^{filt}$' {measured}`"
                   .replace(" `", "`"))
        body.append(row)
    header = ["Benchmark", "Book", "Floor", "× floor", "Time", "Floor's time"]
    header += [title for _, title in extras] + ["Command"]
    how = ("the ratio of the two medians of the same run" if floorname else
           "the ratio the median of the benchmark's own ratios, its floor run right after each "
           "run (quartiles in brackets)")
    return table(header, body) + [
        "", f"In one process (Google Benchmark), medians of "
        f"{' and '.join(str(r) for r in sorted(repetitions))} repetitions; {how}."]


def measured(results, part, names):
    """The rows of names in PART.tsv, or the reason the first of them not remade gives."""
    byname = {r["what"]: r for r in rows(results / f"{part}.tsv")}
    for name in names:
        if name not in byname:
            raise Missing(f"{name} is not in {part}.tsv")
    for name in names:
        if byname[name]["runs"] == "0":
            return None, byname[name]["command"]
    return [float(byname[name]["median_ms"]) for name in names], None


def perblock(results, args):
    part, what, floor, count, text = args
    times, why = measured(results, part, (what, floor))
    if why:
        return [f"{text}: {why}."]
    a, b = times
    return [f"{text}: **{ms((a - b) / int(count))}** (({ms(a)} − {ms(b)}) / {count}, "
            f"\"{what}\" and \"{floor}\" above)."]


def shareblock(results, args):
    part, what, floor, other, otherfloor, text = args
    times, why = measured(results, part, (what, floor, other, otherfloor))
    if why:
        return [f"{text}: {why}."]
    a, b, c, d = times
    return [f"{text}: **{figure(100 * (a - b) / (c - d))} %** (({ms(a)} − {ms(b)}) / "
            f"({ms(c)} − {ms(d)}), \"{what}\" and \"{floor}\" against \"{other}\" and "
            f"\"{otherfloor}\" above)."]


KINDS = {"machine": machineblock, "books": booksblock, "process": processblock,
         "inprocess": inprocessblock, "per": perblock, "share": shareblock}


def write(results, text):
    out = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        out.append(line)
        match = START.match(line)
        i += 1
        if not match:
            continue
        words = shlex.split(match.group(1))
        if not words or words[0] not in KINDS:
            raise SystemExit(f"figures_page.py: unknown block '{match.group(1)}'")
        while i < len(lines) and lines[i] != END:
            i += 1
        if i == len(lines):
            raise SystemExit(f"figures_page.py: '{line}' has no '{END}'")
        try:
            out += KINDS[words[0]](results, words[1:])
        except Missing as missing:
            raise SystemExit(f"figures_page.py: {line}: {missing}")
        out.append(END)
        i += 1
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--check"):
        print("usage: figures_page.py RESULTS PAGE [--check]", file=sys.stderr)
        return 2
    results, page = Path(argv[1]), Path(argv[2])
    old = page.read_text()
    new = write(results, old)
    if len(argv) == 4:
        if new == old:
            return 0
        for n, (a, b) in enumerate(zip(old.splitlines(), new.splitlines()), 1):
            if a != b:
                print(f"{page}:{n}: is '{a}'\n  the results make '{b}'", file=sys.stderr)
                break
        else:
            print(f"{page}: its length differs from what the results make", file=sys.stderr)
        return 1
    page.write_text(new)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
