#!/usr/bin/python3
"""The benchmark's mixed units ((Sinus + Rechteck) * Sprung -> Totzeit 50 ms
-> PT1 -> Verstärkung -> Plotter) run by two tavo-run builds and compared
with the continuous curve, integrated piece by piece between the delayed
input's edges as tools/references/edges_and_switches.py does.
Usage: deadtime_reference.py OLD_TAVO_RUN NEW_TAVO_RUN"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.integrate import solve_ivp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simgen  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIB = os.path.join(ROOT, "data", "LIB", "DEFAULT.OBD")


def f32(v):
    return float(np.float32(v))


def reference(unit, times):
    """2 * y of T*y' + y = u(t - Tt) for one unit, at the given times."""
    tt, t, ts = f32(0.05), f32(0.1), f32(0.5)
    amplitude, hz, duty, fs = f32(0.5), f32(2), f32(0.5), f32(1 + 0.01 * unit)

    def u(s):
        if s < ts:
            return 0.0
        return np.sin(2 * np.pi * fs * s) + (amplitude if (hz * s) % 1.0 < duty else -amplitude)

    end = times[-1]
    edges = sorted({ts + tt} | {k / (2 * hz) + tt for k in range(int(end * 2 * hz) + 2) if k / (2 * hz) > ts})
    edges = [e for e in edges if e < end] + [end]
    y, t0, pieces = 0.0, 0.0, []
    for e in edges:
        sol = solve_ivp(lambda s, x: [(u(s - tt) - x[0]) / t], (t0, e), [y], method="Radau", rtol=1e-11,
                        atol=1e-13, dense_output=True, max_step=0.01)
        pieces.append((t0, e, sol))
        y, t0 = sol.y[0, -1], e
    return np.array([next(2 * sol.sol(s)[0] for a, b, sol in pieces if a <= s <= b) for s in times])


def main():
    programs = {"old": sys.argv[1], "new": sys.argv[2]}
    types = simgen.read_library(LIB)
    with tempfile.TemporaryDirectory() as work:
        for step in ("0.01", "0.001"):
            sim = os.path.join(work, "M.SIM")
            with open(sim, "wb") as f:
                f.write(simgen.shapes(types)["mixed_10_" + step].text())
            worst = {}
            for name, program in programs.items():
                csv = os.path.join(work, name + ".csv")
                subprocess.run([program, "run", sim, "--lib", LIB, "--csv", csv], capture_output=True, check=True)
                data = np.loadtxt(csv, delimiter=",", skiprows=1)
                worst[name] = max(np.max(np.abs(data[:, 1 + k] - reference(k, data[:, 0]))) for k in range(10))
            print("h = %s s: largest error against the continuous curve: old %.3g, new %.3g"
                  % (step, worst["old"], worst["new"]))


main()
