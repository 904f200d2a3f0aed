#!/usr/bin/python3
"""Continuous references for the engine's edge and switch tests.

Each diagram of the tests is written out here as its differential equations
and integrated with scipy's Radau method at rtol 1e-11, piece by piece between
the instants where an input jumps or a switching block changes its branch
(located with solve_ivp's events), so no integration step straddles a kink.
Delayed signals (Totzeit) are the input's own curve shifted by the delay; a
loop through a delay is integrated by the method of steps, piece by piece
between the instants where the delayed signal or its derivatives jump.
The results go to tests/engine/data/; run this script again after changing a
diagram:  tools/references/edges_and_switches.py [output folder]
"""
import os
import sys

import numpy as np
from scipy.integrate import solve_ivp

RTOL = 1e-11
ATOL = 1e-13


def typed(value):
    """A parameter as the engine receives it: rounded to a 32-bit float. Step
    instants stay as typed: one typed on a sweep acts at that sweep."""
    return float(np.float32(value))


def integrate(f, t0, t1, y0, events=None):
    """One smooth piece from t0 to t1; returns the solution object."""
    return solve_ivp(f, (t0, t1), y0, method="Radau", rtol=RTOL, atol=ATOL,
                     dense_output=True, events=events)


def piecewise(f_of_mode, mode0, guards_of_mode, next_mode, t_end, y0, breaks=()):
    """Integrates a switched system. f_of_mode(mode) gives the right-hand side
    of one branch, guards_of_mode(mode) its crossing functions (each one ends
    the piece when it reaches 0 going up), next_mode(mode, index, t, y) the
    branch after guard `index` fired. breaks are instants where an input
    jumps. Returns the dense pieces [(t0, t1, sol, mode)] and the switches."""
    pieces, switches = [], []
    t, y, mode = 0.0, np.array(y0, dtype=float), mode0
    stops = sorted(b for b in breaks if 0 < b < t_end) + [t_end]
    for stop in stops:
        while t < stop:
            guards = guards_of_mode(mode, t)
            for g in guards:
                g.terminal = True
                g.direction = 1
            sol = integrate(f_of_mode(mode), t, stop, y, events=guards or None)
            t_next = sol.t[-1]
            pieces.append((t, t_next, sol, mode))
            y = sol.y[:, -1]
            fired = [i for i, te in enumerate(sol.t_events or []) if len(te) > 0]
            if fired and t_next < stop:
                mode = next_mode(mode, fired[0], t_next, y)
                switches.append(t_next)
            t = t_next
        mode = next_mode(mode, None, t, y)  # an input jumps at a break
    return pieces, switches


def sample(pieces, times, component):
    out = np.empty(len(times))
    for i, t in enumerate(times):
        for (a, b, sol, _mode) in pieces:
            if a <= t <= b:
                out[i] = sol.sol(t)[component]
                break
    return out


def pt1_after_step(te, K=typed(1.0), T=typed(0.5), t_end=0.8):
    """PT1 (K, T) behind a Sprung 0 -> 1 at te."""
    def f(mode):
        u = 1.0 if mode else 0.0
        return lambda t, y: [(K * u - y[0]) / T]
    pieces, _ = piecewise(f, 0, lambda m, t: [], lambda m, i, t, y: 1 if i is None else m, t_end, [0.0],
                          breaks=[te])
    return pieces


def pid_after_step(te, kp=typed(2.0), ti=typed(1.0), td=typed(0.1), t1=typed(0.01), t_end=0.8):
    """PID-Regler output behind a Sprung 0 -> 1 at te: y = kp (u + z/ti + x),
    z' = u, t1 x' + x = td u' written with w' = (u - w)/t1, x = td/t1 (u - w)."""
    def f(mode):
        u = 1.0 if mode else 0.0
        return lambda t, y: [u, (u - y[1]) / t1]
    pieces, _ = piecewise(f, 0, lambda m, t: [], lambda m, i, t, y: 1 if i is None else m, t_end, [0.0, 0.0],
                          breaks=[te])

    def output(t):
        for (a, b, sol, mode) in pieces:
            if a <= t <= b and (mode == 1 or t < te):
                z, w = sol.sol(t)
                u = 1.0 if t >= te else 0.0
                return kp * (u + z / ti + td / t1 * (u - w))
        raise ValueError(t)
    return output


def pid_loop(t_end=10.0):
    """Sprung 0 -> 1 at 1 s, Differenz, PID-Regler (2, 1, 0.1, 0.01),
    Begrenzer -10..10, PT1 (1, 1), PT1 (1, 0.2), fed back to the Differenz.
    State: z (PID integral), w (PID lag), p1, p2. Modes: (r, limiter) with
    limiter -1 low, 0 between, 1 high."""
    kp, ti, td, t1 = typed(2.0), typed(1.0), typed(0.1), typed(0.01)
    lag2 = typed(0.2)

    def controller(r, y):
        e = r - y[3]
        return kp * (e + y[0] / ti + td / t1 * (e - y[1])), e

    def f(mode):
        r, lim = mode

        def rhs(t, y):
            c, e = controller(r, y)
            u = -10.0 if lim < 0 else (10.0 if lim > 0 else c)
            return [e, (e - y[1]) / t1, u - y[2], (y[2] - y[3]) / lag2]
        return rhs

    def guards(mode, t):
        r, lim = mode
        if lim == 0:
            return [lambda t, y: controller(r, y)[0] - 10.0, lambda t, y: -10.0 - controller(r, y)[0]]
        if lim > 0:
            return [lambda t, y: 10.0 - controller(r, y)[0]]
        return [lambda t, y: controller(r, y)[0] + 10.0]

    def next_mode(mode, index, t, y):
        r, lim = mode
        if index is None:
            r = 1.0 if t >= 1.0 - 1e-12 else r
            c, _ = controller(r, y)
            return (r, 1 if c > 10 else (-1 if c < -10 else 0))
        if lim == 0:
            return (r, 1 if index == 0 else -1)
        return (r, 0)

    return piecewise(f, (0.0, 0), guards, next_mode, t_end, [0.0, 0.0, 0.0, 0.0], breaks=[1.0])


def relay_loop(t_end=10.0):
    """Konstante 1, Differenz, Zweipunktglied (on above 0.1, off below -0.1,
    2 on, 0 off; starts off), PT1 (1, 0.5), PT1 (1, 0.2), fed back.
    State p1, p2; mode 0 off, 1 on."""
    on, off, t1, t2 = typed(0.1), typed(-0.1), typed(0.5), typed(0.2)

    def f(mode):
        u = 2.0 if mode else 0.0
        return lambda t, y: [(u - y[0]) / t1, (y[0] - y[1]) / t2]

    def guards(mode, t):
        if mode == 0:
            return [lambda t, y: (1.0 - y[1]) - on]
        return [lambda t, y: off - (1.0 - y[1])]

    def next_mode(mode, index, t, y):
        if index is None:
            return mode
        return 1 - mode

    # The input e = 1 - p2 starts at 1 > 0.1: the relay switches on at t = 0.
    return piecewise(f, 1, guards, next_mode, t_end, [0.0, 0.0])


def delayed_step(t, te, tt):
    """Totzeit (tt) behind a Sprung 0 -> 1 at te: the step at te + tt."""
    return 1.0 if t - tt >= te else 0.0


def delayed_sine(t, tt):
    """Totzeit (tt) behind a Sinus of 1 Hz, amplitude 1: 0 until tt."""
    return np.sin(2 * np.pi * (t - tt)) if t >= tt else 0.0


def pt1_behind(u_of_t, breaks, K, T, t_end):
    """PT1 (K, T) behind the signal u_of_t, piece by piece between its breaks."""
    def f(mode):
        return lambda t, y: [(K * u_of_t(t) - y[0]) / T]
    pieces, _ = piecewise(f, 0, lambda m, t: [], lambda m, i, t, y: m, t_end, [0.0], breaks=breaks)
    return pieces


def loop_through_delay(t_end):
    """Sprung 0 -> 1 at 0.1 s, Differenz, PI-Regler (0.5, 1), PT1 (1, 0.5),
    Verzweigung, Totzeit (0.3) fed back to the Differenz: z' = e, p' = (c - p)/T,
    c = kp (e + z/ti), e = r - p(t - tt). Integrated by the method of steps
    (DOP853) between the instants where e or one of its derivatives jumps:
    0.1 + k tt and k tt. Returns p(t)."""
    te, kp, ti, T, tt = typed(0.1), typed(0.5), typed(1.0), typed(0.5), typed(0.3)
    breaks = sorted(set([b for k in range(0, 40) for b in (te + k * tt, k * tt) if 0 < b < t_end])) + [t_end]
    pieces = []

    def p_at(s):
        if s < 0:
            return 0.0
        for (a, b, sol) in pieces:
            if a <= s <= b:
                return sol.sol(s)[1]
        raise ValueError(s)

    t, y = 0.0, np.array([0.0, 0.0])
    for stop in breaks:
        r = 1.0 if t >= te else 0.0

        def rhs(tau, x, r=r):
            e = r - p_at(tau - tt)
            c = kp * (e + x[0] / ti)
            return [e, (c - x[1]) / T]
        sol = solve_ivp(rhs, (t, stop), y, method="DOP853", rtol=1e-13, atol=1e-15, dense_output=True)
        pieces.append((t, stop, sol))
        t, y = stop, sol.y[:, -1]
    return p_at


def write(path, header, columns):
    with open(path, "w") as out:
        for line in header:
            out.write("# " + line + "\n")
        for row in zip(*columns):
            out.write(" ".join("%.17g" % v for v in row) + "\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "engine", "data")
    os.makedirs(folder, exist_ok=True)

    steps = [0.1, 0.2, 0.3, typed(0.3005), typed(0.305)]
    times = np.arange(8001) * 1e-4
    columns = [times] + [sample(pt1_after_step(te), times, 0) for te in steps]
    pid = pid_after_step(0.2)
    columns.append(np.array([pid(t) for t in times]))
    write(os.path.join(folder, "steps_reference.txt"),
          ["Parameters rounded to 32 bits as the engine receives them.",
           "PT1 (K 1, T 0.5) behind a Sprung 0 -> 1 at 0.1, 0.2, 0.3, 0.3005 and 0.305 s,",
           "then a PID-Regler (2, 1, 0.1, 0.01) behind a Sprung at 0.2 s.",
           "columns: t, pt1@0.1, pt1@0.2, pt1@0.3, pt1@0.3005, pt1@0.305, pid@0.2",
           "from tools/references/edges_and_switches.py (scipy Radau, rtol 1e-11)"],
          columns)

    pieces, switches = pid_loop()
    times = np.arange(10001) * 1e-3
    write(os.path.join(folder, "pid_loop_reference.txt"),
          ["Sprung at 1 s, Differenz, PID-Regler (2, 1, 0.1, 0.01), Begrenzer -10..10, PT1 (1, 1),",
           "PT1 (1, 0.2) fed back; columns: t, output of the second PT1.",
           "limiter switches at: " + " ".join("%.12g" % s for s in switches),
           "from tools/references/edges_and_switches.py (scipy Radau, rtol 1e-11)"],
          [times, sample(pieces, times, 3)])

    tt, te = typed(0.2505), 0.25
    times = np.arange(2001) * 1e-3
    step_pt1 = pt1_behind(lambda t: delayed_step(t, te, tt), [te + tt], typed(1.0), typed(0.5), 2.0)
    sine_pt1 = pt1_behind(lambda t: delayed_sine(t, tt), [tt], typed(1.0), typed(0.1), 2.0)
    loop = loop_through_delay(2.0)
    write(os.path.join(folder, "dead_time_reference.txt"),
          ["Parameters rounded to 32 bits as the engine receives them; Tt = 0.2505 s.",
           "columns: t, Totzeit behind a Sprung 0 -> 1 at 0.25 s, PT1 (1, 0.5) behind that,",
           "Totzeit behind a Sinus (1, 1 Hz), PT1 (1, 0.1) behind that,",
           "Totzeit 0.255 s behind the same Sinus (half a 10 ms sweep off the grid),",
           "the loop Sprung at 0.1 s, Differenz, PI-Regler (0.5, 1), PT1 (1, 0.5), Totzeit 0.3 s fed back:",
           "output of the PT1.",
           "from tools/references/edges_and_switches.py (scipy Radau, rtol 1e-11; the loop DOP853, rtol 1e-13)"],
          [times, np.array([delayed_step(t, te, tt) for t in times]), sample(step_pt1, times, 0),
           np.array([delayed_sine(t, tt) for t in times]), sample(sine_pt1, times, 0),
           np.array([delayed_sine(t, typed(0.255)) for t in times]),
           np.array([loop(t) for t in times])])

    pieces, switches = relay_loop()
    times = np.arange(5001) * 1e-3
    write(os.path.join(folder, "relay_loop_switches.txt"),
          ["Konstante 1, Differenz, Zweipunktglied (0.1, -0.1, 2, 0), PT1 (1, 0.5), PT1 (1, 0.2) fed back:",
           "the instants the relay switches after t = 0 (it switches on at t = 0).",
           "from tools/references/edges_and_switches.py (scipy Radau, rtol 1e-11)"],
          [np.array(switches)])
    write(os.path.join(folder, "relay_loop_reference.txt"),
          ["The same loop; columns: t, output of the first PT1, output of the second PT1.",
           "from tools/references/edges_and_switches.py (scipy Radau, rtol 1e-11)"],
          [times, sample(pieces, times, 0), sample(pieces, times, 1)])


if __name__ == "__main__":
    main()
