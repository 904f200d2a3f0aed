#!/usr/bin/python3
"""Random .SIM diagrams over every block type of a library, for comparing two
builds of the engine from outside (see diffcheck.py).

A diagram is a random set of blocks on a grid, wired output to free input
(an output feeds at most one wire, so fan-out goes through Verzweigung);
wires may run back to earlier blocks, so loops with and without lags occur.
Parameters are mostly near their defaults, some zero, negative or huge, so
the engine's refusals and arithmetic faults are exercised too.
"""
import random
import struct

# Type numbers by name, as the library defines them.
PLOTTER, VERZWEIGUNG, VERZWEIGUNG3, ABSCHLUSS = 2, 23, 24, 11
SPRUNG, DIFFERENZ, PID, BEGRENZER, PT2, PT1, PI = 3, 13, 45, 47, 43, 42, 44
SINUS, RECHTECK, SUMME, PRODUKT, TOTZEIT, VERSTAERKUNG = 5, 6, 12, 14, 46, 16


class RefType:
    def __init__(self, number, name, ins, outs, params, info):
        self.number, self.name = number, name
        self.ins, self.outs = ins, outs  # lists of (dx, dy, tag)
        self.params = params  # list of (default, name)
        self.info = info


def read_library(path):
    """The library's types by number (the .OBD text, one value a line)."""
    with open(path, encoding="cp1252", newline="") as f:
        lines = [l.rstrip("\r\n") for l in f]
    types, i = {}, 0
    while i < len(lines):
        if lines[i] != "[REFOBJECT]":
            i += 1
            continue
        number = int(lines[i + 2])
        name = lines[i + 3]
        nin, nout, npar, info = (int(lines[i + 5 + k]) for k in range(4))
        j = i + 9
        ports = []
        for _ in range(nin + nout):
            ports.append(tuple(int(v) for v in lines[j:j + 3]))
            j += 3
        params = []
        for _ in range(npar):
            params.append((float(lines[j]), lines[j + 1]))
            j += 2
        types[number] = RefType(number, name, ports[:nin], ports[nin:], params, info)
        i = j
    return types


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def format_value(v):
    """The file's 23-character scientific form of a 32-bit value."""
    v = f32(v)
    if v == 0:
        return " 0.00000000000000E+0000"
    mant, exp = ("%.14E" % abs(v)).split("E")
    e = int(exp)
    return ("-" if v < 0 else " ") + mant + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)


class Diagram:
    def __init__(self, types):
        self.types = types
        self.blocks = []  # [number, type, x, y, params]
        self.wires = []  # (from_block_index, from_port, to_block_index, to_port)
        self.time, self.step, self.plotstep = "1.0", "0.01", "0.01"

    def add(self, number, params=None):
        t = self.types[number]
        values = [d for d, _ in t.params]
        for k, v in enumerate(params or []):
            values[k] = v
        index = len(self.blocks)
        col, row = index % 100, index // 100
        self.blocks.append([index + 1, number, 40 + col * 120, 40 + row * 96, values])
        return index

    def wire(self, src, out, dst, inp):
        self.wires.append((src, out, dst, inp))

    def text(self):
        out = ["[VERSION]", "0.994", "[SETTINGS]", "[PARAMETER]", self.time, self.step, self.plotstep, "0", "1"]
        for n, (s, o, d, i) in enumerate(self.wires):
            sb, db = self.blocks[s], self.blocks[d]
            so = self.types[sb[1]].outs[o]
            di = self.types[db[1]].ins[i]
            out += ["[CONNECTION]", str(n), str(sb[0]), str(o + 1), str(db[0]), str(i + 1), "1",
                    str(sb[2] + so[0]), str(sb[3] + so[1]), str(db[2] + di[0]), str(db[3] + di[1])]
        for number, tn, x, y, values in self.blocks:
            t = self.types[tn]
            out += ["[OBJECT]", str(number), str(tn), str(x), str(y), t.name,
                    str(len(t.ins)), str(len(t.outs)), str(len(t.params)), str(t.info)]
            for dx, dy, tag in t.ins + t.outs:
                out += [str(dx), str(dy), str(tag)]
            for v, (_, name) in zip(values, t.params):
                out += [format_value(v), name]
        return "".join(l + "\r\n" for l in out).encode("cp1252")


def random_param(rng, default, name="", wild=True):
    if name.startswith("Kanal"):
        return float(rng.choice([0, 0, 1, 3])) if not wild or rng.random() < 0.9 else rng.choice([-1.0, 1.5, 300.0])
    r = rng.random()
    if not wild:
        if r < 0.5:
            return default
        return f32(default * rng.uniform(0.3, 2.5) if default else rng.uniform(0, 1))
    if r < 0.45:
        return default
    if r < 0.75:
        return f32(default * rng.uniform(0.2, 3.0) if default else rng.uniform(-2, 2))
    if r < 0.82:
        return 0.0
    if r < 0.90:
        return f32(-abs(default or 1.0) * rng.uniform(0.1, 3))
    if r < 0.95:
        return f32(rng.choice([1e-6, 1e-3, 0.1, 0.25, 0.5, 1.0, 2.0]))
    return f32(rng.choice([1e4, 1e8, 1e12, -1e8, 1e-9]))


# Types that end a signal, and ones that fan it out.
SINKS = [PLOTTER, PLOTTER, PLOTTER, ABSCHLUSS, 29, 30, 61, 63]


def random_diagram(types, rng, size=None, unwired=0.03):
    d = Diagram(types)
    # The subsystem types (70 and up) are replaced before the engine sees a
    # diagram, and the old program does not know them.
    numbers = sorted(n for n in types if n < 70)
    size = size or rng.randint(2, 24)
    wild = rng.random() < 0.3

    def params(tn):
        return [random_param(rng, dflt, name, wild) for dflt, name in types[tn].params]

    for _ in range(size):
        tn = rng.choice(numbers)
        d.add(tn, params(tn))
    free_in = [(b, i) for b, blk in enumerate(d.blocks) for i in range(len(types[blk[1]].ins))]
    free_out = [(b, o) for b, blk in enumerate(d.blocks) for o in range(len(types[blk[1]].outs))]
    rng.shuffle(free_in)
    sources = [n for n in numbers if not types[n].ins and types[n].outs]
    for (b, i) in free_in:
        if rng.random() < unwired:
            continue
        if not free_out or rng.random() < 0.15:
            src = rng.choice(sources)
            s = d.add(src, params(src))
            free_out.append((s, 0))
        # Prefer outputs of earlier blocks (forward signal flow) but allow loops.
        k = rng.randrange(len(free_out))
        if rng.random() < 0.6:
            earlier = [n for n, (ob, _) in enumerate(free_out) if ob < b]
            if earlier:
                k = rng.choice(earlier)
        ob, oo = free_out.pop(k)
        d.wire(ob, oo, b, i)
    has_plotter = any(blk[1] == PLOTTER for blk in d.blocks)
    for (ob, oo) in free_out:
        if rng.random() < unwired:
            continue
        sink = PLOTTER if not has_plotter else rng.choice(SINKS)
        has_plotter = has_plotter or sink == PLOTTER
        s = d.add(sink, params(sink))
        d.wire(ob, oo, s, 0)
    if not has_plotter:
        t = d.add(TIME_SOURCE)
        s = d.add(PLOTTER)
        d.wire(t, 0, s, 0)
    random_times(d, rng)
    return d


TIME_SOURCE = 10


def random_times(d, rng):
    step = rng.choice([0.001, 0.002, 0.005, 0.01, 0.01, 0.02, 0.05, 0.1, 0.3])
    steps = rng.randint(1, 400)
    time = step * steps * rng.choice([1, 1, 1, 0.97, 1.3])
    plot = step * rng.choice([1, 1, 1, 2, 5, 10])
    if rng.random() < 0.03:
        plot = step * 0.5  # shorter than the step
    if rng.random() < 0.02:
        step = 0.0
    d.time, d.step, d.plotstep = ("%g" % time, "%g" % step, "%g" % plot)


def pid_loop(d, plotted):
    s = d.add(SPRUNG, [0.1, 0, 1])
    diff = d.add(DIFFERENZ)
    pid = d.add(PID, [2, 0.5, 0.05, 0.01])
    lim = d.add(BEGRENZER, [-5, 5])
    plant = d.add(PT2, [1, 0.2, 0.5])
    br = d.add(VERZWEIGUNG)
    end = d.add(PLOTTER if plotted else ABSCHLUSS)
    for w in [(s, 0, diff, 0), (diff, 0, pid, 0), (pid, 0, lim, 0), (lim, 0, plant, 0), (plant, 0, br, 0),
              (br, 0, diff, 1), (br, 1, end, 0)]:
        d.wire(*w)


def mixed_unit(d, unit, plotted):
    sine = d.add(SINUS, [1, 1.0 + 0.01 * unit, 0, 0])
    sq = d.add(RECHTECK, [0.5, 2, 0.5, 0])
    sm = d.add(SUMME, [1, 1])
    st = d.add(SPRUNG, [0.5, 0, 1])
    pr = d.add(PRODUKT)
    dead = d.add(TOTZEIT, [0.05])
    lag = d.add(PT1, [1, 0.1])
    gain = d.add(VERSTAERKUNG, [2])
    end = d.add(PLOTTER if plotted else ABSCHLUSS)
    for w in [(sine, 0, sm, 0), (sq, 0, sm, 1), (sm, 0, pr, 0), (st, 0, pr, 1), (pr, 0, dead, 0),
              (dead, 0, lag, 0), (lag, 0, gain, 0), (gain, 0, end, 0)]:
        d.wire(*w)


def pi_loop(d, plotted):
    s = d.add(SPRUNG, [0.1, 0, 1])
    diff = d.add(DIFFERENZ)
    pi = d.add(PI, [1, 0.5])
    lag = d.add(PT1, [1, 0.2])
    br = d.add(VERZWEIGUNG)
    end = d.add(PLOTTER if plotted else ABSCHLUSS)
    for w in [(s, 0, diff, 0), (diff, 0, pi, 0), (pi, 0, lag, 0), (lag, 0, br, 0), (br, 0, diff, 1),
              (br, 1, end, 0)]:
        d.wire(*w)


def shapes(types):
    """The benchmark's shapes, each at its usual step and a coarser one."""
    result = {}

    def make(name, build, step, time):
        d = Diagram(types)
        build(d)
        d.time, d.step, d.plotstep = time, step, step
        result[name] = d

    for step in ("0.001", "0.01"):
        make("pid_loop_" + step, lambda d: pid_loop(d, True), step, "2")
        make("pid_loops_100_" + step, lambda d: [pid_loop(d, i < 40) for i in range(100)], step, "1")
        make("mixed_10_" + step, lambda d: [mixed_unit(d, i, True) for i in range(10)], step, "2")
        make("pi_loops_1000_" + step, lambda d: [pi_loop(d, i == 0) for i in range(1000)], step, "0.5")
        make("blocks_10000_" + step, lambda d: ([pid_loop(d, i < 20) for i in range(715)],
                                               [mixed_unit(d, i, i < 20) for i in range(555)]), step, "0.2")

        def chain(d):
            prev = d.add(SINUS, [1, 1, 0, 0])
            for _ in range(200):
                lag = d.add(PT1, [1, 0.05])
                d.wire(prev, 0, lag, 0)
                prev = lag
            d.wire(prev, 0, d.add(PLOTTER), 0)
        make("pt1_chain_" + step, chain, step, "1")
    return result
