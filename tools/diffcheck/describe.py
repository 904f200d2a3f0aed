#!/usr/bin/python3
"""Prints a .SIM diagram as a list of blocks and wires (for reducing cases)."""
import sys


def describe(path):
    lines = [l.rstrip("\r\n") for l in open(path, encoding="cp1252")]
    i = lines.index("[PARAMETER]")
    print("time %s step %s plot %s" % tuple(lines[i + 1:i + 4]))
    blocks, wires = {}, []
    i = 0
    while i < len(lines):
        if lines[i] == "[CONNECTION]":
            wires.append(tuple(int(v) for v in lines[i + 2:i + 6]))
        if lines[i] == "[OBJECT]":
            num, ref = int(lines[i + 1]), int(lines[i + 2])
            name = lines[i + 5]
            nin, nout, npar = (int(v) for v in lines[i + 6:i + 9])
            j = i + 10 + 3 * (nin + nout)
            pars = [float(lines[j + 2 * k]) for k in range(npar)]
            blocks[num] = (ref, name, pars)
        i += 1
    for n, (ref, name, pars) in sorted(blocks.items()):
        print("%3d %-22s %s" % (n, "%s(%d)" % (name, ref), " ".join(repr(p) for p in pars)))
    for f, fo, t, ti in wires:
        print("  %d.%d -> %d.%d   (%s -> %s)" % (f, fo, t, ti, blocks[f][1], blocks[t][1]))


describe(sys.argv[1])
