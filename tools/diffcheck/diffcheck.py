#!/usr/bin/python3
"""Differential check of two tavo-run builds over random diagrams.

Each diagram (simgen.py) is checked and run by both programs; exit codes,
standard error and the CSV are compared. A difference is classed
  deadtime   the diagram holds a Totzeit (the exact dead time may change it)
  fault-at-sweep  only the run's memo differs: the same fault of the same
             block with the same inputs, now told at its sweep's time
  memo       only the run's memo differs otherwise (to be looked at)
  rounding   nothing but numbers differs, each by at most 1e-12 of its
             column's largest magnitude or by one unit in the last place
             of the 32-bit sample
  fault      anything else (also a crash, a timeout or a changed refusal)
Usage:
  tools/diffcheck/diffcheck.py OLD_TAVO_RUN NEW_TAVO_RUN [--count N] [--seed S]
      [--jobs 6] [--out DIR] [--shapes] [--only-new]
With --only-new the new program runs alone (for a sanitizer build): a crash,
a timeout or sanitizer output on standard error counts as a fault.
Failing diagrams are kept in DIR (default /tmp/diffcheck) with a report.
"""
import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simgen  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIB = os.path.join(ROOT, "data", "LIB", "DEFAULT.OBD")
TIMEOUT = 120


def run(program, args, cwd):
    try:
        p = subprocess.run([program] + args, cwd=cwd, capture_output=True, timeout=TIMEOUT)
        return p.returncode, p.stderr.decode("utf-8", "replace"), p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", "", ""


# Messages another issue reworded on purpose, mapped back to the old text.
REWORDED = [("der Plotter wurde nicht berechnet (er ist mit keiner Quelle verbunden).",
             "das Diagramm hat keinen Plotter."),
            ("die Plotter wurden nicht berechnet (sie sind mit keiner Quelle verbunden).",
             "das Diagramm hat keinen Plotter.")]


def normalized(result):
    rc, err, out = result
    for new, old in REWORDED:
        err = err.replace(new, old)
    return rc, err, out


def outcome(program, sim_text, work):
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "D.SIM"), "wb") as f:
        f.write(sim_text)
    csv = os.path.join(work, "out.csv")
    if os.path.exists(csv):
        os.remove(csv)
    check = run(program, ["check", "D.SIM", "--lib", LIB], work)
    result = run(program, ["run", "D.SIM", "--lib", LIB, "--csv", "out.csv"], work)
    check, result = normalized(check), normalized(result)
    data = open(csv, encoding="utf-8", errors="replace").read() if os.path.exists(csv) else None
    return {"check": check, "run": result, "csv": data}


def numbers_close(a, b):
    """Largest difference of two CSV texts relative to the larger magnitude
    of its column (a decaying transient is judged against its own scale),
    or None when their shape or non-numeric cells differ."""
    la, lb = a.splitlines(), b.splitlines()
    if len(la) != len(lb) or not la or la[0] != lb[0]:
        return None
    rows_a = [l.split(",") for l in la[1:]]
    rows_b = [l.split(",") for l in lb[1:]]
    try:
        fa = [[float(v) for v in r] for r in rows_a]
        fb = [[float(v) for v in r] for r in rows_b]
    except ValueError:
        return None
    if any(len(x) != len(y) for x, y in zip(fa, fb)):
        return None
    worst = 0.0
    for col in range(len(fa[0]) if fa else 0):
        scale = max(max(abs(r[col]) for r in fa), max(abs(r[col]) for r in fb), 1e-300)
        for x, y in zip(fa, fb):
            if x[col] != y[col] and not adjacent_floats(x[col], y[col]):
                d = abs(x[col] - y[col])
                worst = max(worst, d / scale if d == d else float("inf"))
    return worst


def adjacent_floats(a, b):
    """The samples are 32-bit: two doubles a rounding apart may still land on
    neighbouring floats, so one unit in the last place of a sample says
    nothing about more than that rounding."""
    import struct
    ia = struct.unpack("<i", struct.pack("<f", a))[0]
    ib = struct.unpack("<i", struct.pack("<f", b))[0]
    return (a > 0) == (b > 0) and abs(ia - ib) <= 1


SANITIZER_MARKS = ("runtime error:", "AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer")


FAULT_LINE = re.compile(r"^(Rechenfehler in Block .*) bei t = (\S+) s: (.*)$")


def step_of(text):
    lines = text.decode("cp1252").split("\r\n")
    try:
        return float(lines[lines.index("[PARAMETER]") + 2])
    except (ValueError, IndexError):
        return 0.0


def memo_class(old, new, step):
    """fault-at-sweep: the fault names the same block, kind and inputs, now at
    the time of the sweep being computed (a sweep time) instead of the stage
    between sweeps that found it; anything else in the memo is 'memo'."""
    fo = [FAULT_LINE.match(l) for l in old.splitlines() if l.startswith("Rechenfehler")]
    fn = [FAULT_LINE.match(l) for l in new.splitlines() if l.startswith("Rechenfehler")]
    rest_o = [l for l in old.splitlines() if not l.startswith("Rechenfehler")]
    rest_n = [l for l in new.splitlines() if not l.startswith("Rechenfehler")]
    if rest_o != rest_n or len(fo) != 1 or len(fn) != 1 or not fo[0] or not fn[0] or step <= 0:
        return "memo"
    (bo, _, wo), (bn, tn, wn) = fo[0].groups(), fn[0].groups()
    k = float(tn) / step
    on_sweep = abs(k - round(k)) < 1e-6 * max(1.0, k)
    return "fault-at-sweep" if bo == bn and wo == wn and on_sweep else "memo"


def compare(job):
    name, text, has_deadtime, old, new, out, only_new = job
    work = tempfile.mkdtemp(prefix="dc-", dir=out)
    b = outcome(new, text, os.path.join(work, "new"))
    problems = []
    for part in ("check", "run"):
        rc, err, _ = b[part]
        if rc == "timeout" or (isinstance(rc, int) and rc < 0) or any(m in err for m in SANITIZER_MARKS):
            problems.append("%s: %s %s" % (part, rc, err[-2000:]))
    if only_new:
        cls = "fault" if problems else "clean"
        detail = "; ".join(problems)
    else:
        a = outcome(old, text, os.path.join(work, "old"))
        if a == b and not problems:
            cls, detail = "identical", ""
        elif not problems and a["check"] == b["check"] and a["run"][:2] == b["run"][:2] and a["csv"] == b["csv"]:
            # Only the run's memo on standard output differs.
            cls = "deadtime" if has_deadtime else memo_class(a["run"][2], b["run"][2], step_of(text))
            detail = "stdout old %r / new %r" % (a["run"][2][-1500:], b["run"][2][-1500:])
        elif problems:
            cls, detail = "fault", "; ".join(problems)
        elif a["check"] != b["check"] or a["run"][:2] != b["run"][:2] or (a["csv"] is None) != (b["csv"] is None):
            cls = "deadtime" if has_deadtime else "fault"
            detail = "old %r / new %r" % ((a["check"][:2], a["run"][:2]), (b["check"][:2], b["run"][:2]))
        else:
            worst = numbers_close(a["csv"], b["csv"])
            if has_deadtime:
                cls = "deadtime"
            elif worst is not None and worst <= 1e-12:
                cls = "rounding"
            else:
                cls = "fault"
            detail = "csv differs, worst relative to its column %s" % worst
    if cls in ("identical", "clean"):
        subprocess.run(["rm", "-rf", work])
        work = ""
    else:
        with open(os.path.join(work, "D.SIM"), "wb") as f:
            f.write(text)
        with open(os.path.join(work, "REPORT"), "w") as f:
            f.write("%s %s\n%s\n" % (name, cls, detail))
    return name, cls, detail, work


def jobs(args):
    types = simgen.read_library(LIB)
    if args.shapes:
        for name, d in simgen.shapes(types).items():
            yield name, d.text(), any(b[1] == simgen.TOTZEIT for b in d.blocks)
    rng = random.Random(args.seed)
    for n in range(args.count):
        d = simgen.random_diagram(types, rng)
        yield "seed%d-%d" % (args.seed, n), d.text(), any(b[1] == simgen.TOTZEIT for b in d.blocks)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--count", type=int, default=1000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--out", default="/tmp/diffcheck")
    p.add_argument("--shapes", action="store_true")
    p.add_argument("--only-new", action="store_true")
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    counts = {}
    with Pool(args.jobs) as pool, open(os.path.join(args.out, "results.jsonl"), "w") as log:
        work = ((n, t, dt, old, new, args.out, args.only_new) for n, t, dt in jobs(args))
        for name, cls, detail, where in pool.imap_unordered(compare, work, chunksize=4):
            counts[cls] = counts.get(cls, 0) + 1
            log.write(json.dumps({"name": name, "class": cls, "detail": detail[:3000], "dir": where}) + "\n")
            if cls == "fault":
                print("FAULT", name, where, detail[:300], flush=True)
    total = sum(counts.values())
    print("diagrams %d: %s" % (total, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return 1 if counts.get("fault") else 0


if __name__ == "__main__":
    sys.exit(main())
