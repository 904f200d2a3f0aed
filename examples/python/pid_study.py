"""A study of the PID example over Kp x Td: overshoot and settling time of
each step response, and the family of responses in one picture.

    PYTHONPATH=build/python python3 examples/python/pid_study.py --png pid_study.png

Each run is a task on a LocalCluster of this machine; the measure runs on
the workers, so only its figures and the one curve travel back.
"""

import argparse
import os

import numpy as np
import tavo

HERE = os.path.dirname(os.path.abspath(__file__))
PID_SIM = os.path.join(HERE, "..", "..", "data", "DATA", "PID.SIM")


def step_response(r):
    """Overshoot in % of the step and the 2 % settling time after it."""
    w = r["Sollwert"]
    y = r["Regelgröße"]
    start = r.t[np.argmax(w != w[0])]
    height = w[-1] - w[0]
    overshoot = max(0.0, (y.max() - w[-1]) / height * 100.0)
    outside = np.flatnonzero(np.abs(y - w[-1]) > 0.02 * abs(height))
    settled = outside[-1] + 1 < len(y) if len(outside) else True
    settling = (r.t[outside[-1] + 1] - start) if len(outside) and settled else (0.0 if settled else np.nan)
    return {"Überschwingen [%]": float(overshoot), "Ausregelzeit [s]": float(settling), "y": y, "t": r.t}


def plot(table, png):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    kps = sorted(table["PID-Regler.Kp"].unique())
    tds = sorted(table["PID-Regler.Td"].unique())
    fig, axes = plt.subplots(1, len(kps), figsize=(4.2 * len(kps), 4.2), sharey=True)
    colors = plt.cm.viridis(np.linspace(0.0, 0.85, len(tds)))
    for ax, kp in zip(np.atleast_1d(axes), kps):
        for color, td in zip(colors, tds):
            row = table[(table["PID-Regler.Kp"] == kp) & (table["PID-Regler.Td"] == td)].iloc[0]
            if row["error"] is not None:
                continue
            label = f"Td = {td:g} s: {row['Überschwingen [%]']:.1f} %, {row['Ausregelzeit [s]']:.2f} s"
            ax.plot(row["t"], row["y"], color=color, label=label)
        ax.axhline(1.0, color="grey", linewidth=0.8, linestyle="--")
        ax.axhspan(0.98, 1.02, color="grey", alpha=0.15)
        ax.set_title(f"PID.SIM, Kp = {kp:g}")
        ax.set_xlabel("Zeit [s]")
        ax.grid(True, alpha=0.3)
        ax.legend(loc="lower right", fontsize=8, title="Überschwingen, Ausregelzeit", title_fontsize=8)
    np.atleast_1d(axes)[0].set_ylabel("Regelgröße")
    fig.suptitle("Sprungantworten des Regelkreises über Kp × Td")
    fig.tight_layout()
    fig.savefig(png, dpi=110)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", default="pid_study.png")
    parser.add_argument("--workers", type=int, default=None, help="worker processes (one per core unless given)")
    args = parser.parse_args()

    d = tavo.load(PID_SIM)
    grid = {("PID-Regler", "Kp"): [1.0, 2.0, 4.0], ("PID-Regler", "Td"): [0.0, 0.1, 0.4, 0.8]}
    table = tavo.study(d, grid, measure=step_response, workers=args.workers)

    figures = table.drop(columns=["y", "t"])
    print(figures.to_string(index=False, float_format=lambda v: f"{v:.3f}"))
    plot(table, args.png)
    print(f"Bild: {args.png}")


if __name__ == "__main__":
    main()
