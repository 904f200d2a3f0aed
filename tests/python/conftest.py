"""Fixtures of the Python module's tests: the shipped examples, the small
diagrams beside these tests, and tavo-run's CSV of the same file."""

import csv
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

SOURCE = Path(os.environ.get("TAVO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE / "data" / "DATA"
HERE = Path(__file__).resolve().parent / "data"


@pytest.fixture
def pid_file() -> Path:
    return EXAMPLES / "PID.SIM"


@pytest.fixture
def ramp_file() -> Path:
    """Rampe (1 - t) -> Wurzel -> Plotter: an arithmetic fault just after 1 s."""
    return HERE / "falling_ramp_under_a_root.SIM"


def tavo_run_csv(sim: Path, tmp: Path, *options: str):
    """tavo-run's exit code, CSV header and columns (as 32-bit floats)."""
    out = tmp / "tavo-run.csv"
    done = subprocess.run(
        [os.environ["TAVO_RUN"], "run", str(sim), "--csv", str(out), *options],
        capture_output=True,
        text=True,
        timeout=120,
    )
    with open(out, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    columns = np.array(rows[1:], dtype=np.float64).astype(np.float32).T if len(rows) > 1 else None
    return done.returncode, rows[0], columns
