#!/usr/bin/python3
"""Shrinks a .SIM diagram on which two tavo-run builds disagree: drops blocks
(with their wires) one at a time as long as the outputs still differ.
Usage: reduce.py OLD_TAVO_RUN NEW_TAVO_RUN IN.SIM OUT.SIM"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import diffcheck  # noqa: E402


def sections(path):
    lines = [l.rstrip("\r\n") for l in open(path, encoding="cp1252")]
    head, secs, cur = [], [], None
    for l in lines:
        if l in ("[CONNECTION]", "[OBJECT]"):
            cur = [l]
            secs.append(cur)
        elif cur is None:
            head.append(l)
        else:
            cur.append(l)
    return head, secs


def text(head, secs):
    return "".join(l + "\r\n" for l in head + [x for s in secs for x in s]).encode("cp1252")


def block_of(sec):
    return int(sec[1])


def fault_lines(memo):
    return [l for l in memo.splitlines() if l.startswith("Rechenfehler")]


def differs(old, new, data):
    """The two builds still disagree on exit code, messages, samples or the
    fault they report, and both still accept the diagram."""
    with tempfile.TemporaryDirectory() as work:
        a = diffcheck.outcome(old, data, os.path.join(work, "a"))
        b = diffcheck.outcome(new, data, os.path.join(work, "b"))
        if a["check"] != b["check"] or a["check"][0] != 0:
            return False
        return a["run"][:2] != b["run"][:2] or a["csv"] != b["csv"] or \
            fault_lines(a["run"][2]) != fault_lines(b["run"][2])


def main():
    old, new, src, dst = sys.argv[1:5]
    head, secs = sections(src)
    changed = True
    while changed:
        changed = False
        blocks = [block_of(s) for s in secs if s[0] == "[OBJECT]"]
        for b in blocks:
            trial = [s for s in secs if not (s[0] == "[OBJECT]" and block_of(s) == b)
                     and not (s[0] == "[CONNECTION]" and b in (int(s[2]), int(s[4])))]
            if differs(old, new, text(head, trial)):
                secs, changed = trial, True
                break
    open(dst, "wb").write(text(head, secs))


main()
