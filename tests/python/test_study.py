"""Parameter studies on a LocalCluster of two worker processes."""

import io
import random
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest
import tavo


def overshoot(r):
    y = r["Regelgröße"]
    # Workers finish in an order of their own; the table keeps the grid's.
    time.sleep(random.uniform(0.0, 0.05))
    return float(y.max() - y[-1])


def test_a_grid_study_gives_one_row_per_point_in_grid_order_with_failures_kept(pid_file):
    d = tavo.load(pid_file)
    grid = {("PID-Regler", "Kp"): [0.5, 1.0, 2.0, 4.0], ("PID-Regler", "Ti"): [1.5, 0.0, 3.0]}
    table = tavo.study(d, grid, measure=overshoot, workers=2, progress=False)
    assert isinstance(table, pd.DataFrame)
    assert list(table.columns) == ["PID-Regler.Kp", "PID-Regler.Ti", "value", "error"]
    expected_points = [(kp, ti) for kp in grid[("PID-Regler", "Kp")] for ti in grid[("PID-Regler", "Ti")]]
    assert list(zip(table["PID-Regler.Kp"], table["PID-Regler.Ti"])) == expected_points
    for (kp, ti), value, error in zip(expected_points, table["value"], table["error"]):
        if ti == 0.0:
            # A refused value is the point's error, not the study's.
            assert "Ti [s] = 0 darf nicht 0 sein" in error and pd.isna(value)
            continue
        local = d.copy()
        local.set("PID-Regler", "Kp", kp)
        local.set("PID-Regler", "Ti", ti)
        assert error is None
        assert value == overshoot(local.run())


def test_points_given_as_a_list_keep_their_curves_and_an_arithmetic_fault(ramp_file):
    d = tavo.load(ramp_file)
    points = [{("Rampe", "Steigung"): s} for s in (-0.3, -1.0, 0.25)]
    table = tavo.study(d, points, workers=2, progress=False, run={"time": 2.5})
    assert list(table["Rampe.Steigung"]) == [-0.3, -1.0, 0.25]
    ok, fault, rising = table["result"]
    assert ok.ok and rising.ok and len(ok.t) == 26
    errors = list(table["error"])
    assert errors[0] is None and errors[2] is None
    # The faulting point keeps the rows up to the fault, and its text.
    assert errors[1] == fault.fault and "Wurzel aus einer negativen Zahl" in fault.fault
    assert len(fault.t) == 11
    local = d.copy()
    local.set("Rampe", "Steigung", 0.25)
    np.testing.assert_array_equal(rising["Wurzel aus Rampe"], local.run(time=2.5)["Wurzel aus Rampe"])


def test_a_study_runs_on_a_given_client_and_a_failing_measure_is_a_row(pid_file):
    from distributed import Client, LocalCluster

    def breaks_for_large_gains(r):
        if r["Regelgröße"].max() > 1.1:
            raise ValueError("zu viel")
        return {"max": float(r["Regelgröße"].max()), "last": float(r["Regelgröße"][-1])}

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            table = tavo.study(
                tavo.load(pid_file), {(4, "Kp"): [0.5, 8.0]}, measure=breaks_for_large_gains, client=client, progress=False
            )
            # The study leaves a client it was given open.
            assert client.status == "running"
    assert list(table.columns) == ["4.Kp", "max", "last", "error"]
    assert table["error"][0] is None and table["max"][0] <= 1.1
    assert table["error"][1] == "ValueError: zu viel"


def test_a_measure_whose_value_cannot_travel_back_is_a_row_not_a_lost_study(pid_file):
    def curve_as_generator(r):
        y = r["Regelgröße"]
        # A generator stays on the worker: pickle refuses it.
        return (v for v in y) if y.max() > 1.1 else float(y.max())

    table = tavo.study(
        tavo.load(pid_file), {("PID-Regler", "Kp"): [0.5, 8.0, 1.0]}, measure=curve_as_generator, workers=2,
        progress=False, batch=3,
    )
    assert list(table["PID-Regler.Kp"]) == [0.5, 8.0, 1.0]
    assert table["error"][0] is None and table["error"][2] is None
    assert table["value"][0] <= 1.1 and table["value"][2] <= 1.1
    assert pd.isna(table["value"][1]) and "generator" in table["error"][1]


def test_without_pandas_the_table_is_a_list_of_records(pid_file, monkeypatch):
    import builtins

    real_import = builtins.__import__

    def no_pandas(name, *args, **kwargs):
        if name == "pandas":
            raise ImportError("pandas fehlt")
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", no_pandas)
    rows = tavo._study._table([("PID-Regler", "Kp")], [{("PID-Regler", "Kp"): 2.0}], [(0.25, None)], len)
    assert rows == [{"PID-Regler.Kp": 2.0, "value": 0.25, "error": None}]


def test_a_grid_without_points_gives_an_empty_table_without_a_cluster(pid_file):
    table = tavo.study(tavo.load(pid_file), {("PID-Regler", "Kp"): []}, measure=len, client=object())
    assert len(table) == 0 and list(table.columns) == ["PID-Regler.Kp", "value", "error"]


def test_a_grid_key_that_is_no_block_parameter_pair_is_refused(pid_file):
    with pytest.raises(ValueError, match="als \\(Block, Parameter\\)"):
        tavo.study(tavo.load(pid_file), {"Kp": [1.0]}, client=object())


@pytest.mark.parametrize(
    "grid, message",
    [
        ({("PID-Regler", "Kp"): 2.0}, "keine Liste von Werten"),
        # A text would be taken letter by letter as the values "1", "2", "4".
        ({("PID-Regler", "Kp"): "124"}, "keine Liste von Werten"),
        ([{("PID-Regler", "Kp"): 1.0}, 2.0], "Punkt 2 des Rasters ist kein dict"),
    ],
    ids=["one_number_for_a_key", "a_text_for_a_key", "a_point_that_is_no_dict"],
)
def test_a_grid_of_the_wrong_shape_is_refused_before_any_run(pid_file, grid, message):
    with pytest.raises(TypeError, match=message):
        tavo.study(tavo.load(pid_file), grid, client=object())


def test_a_study_from_a_script_without_a_main_guard_read_from_standard_input(pid_file):
    # Worker processes must not run the caller's script again.
    script = (
        "import tavo\n"
        f"d = tavo.load({str(pid_file)!r})\n"
        'grid = {("PID-Regler", "Kp"): [1.0, 2.0], ("PID-Regler", "Td"): [0.1, 0.4]}\n'
        'table = tavo.study(d, grid, measure=lambda r: r["Regelgröße"].max(), workers=2, progress=False)\n'
        'print(table[["PID-Regler.Kp", "PID-Regler.Td"]].values.tolist(), list(table["error"]))\n'
    )
    done = subprocess.run([sys.executable, "-"], input=script, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip() == "[[1.0, 0.1], [1.0, 0.4], [2.0, 0.1], [2.0, 0.4]] [None, None, None, None]"
    assert "FileNotFoundError" not in done.stderr


def test_the_progress_bar_counts_the_points_on_a_terminal(monkeypatch):
    class Terminal(io.StringIO):
        def isatty(self):
            return True

    screen = Terminal()
    monkeypatch.setattr(sys, "stderr", screen)
    bar = tavo._study._Progress(4, shown=True)
    for _ in range(4):
        bar.step()
    bar.close()
    frames = screen.getvalue().split("\r")
    assert frames[1].startswith("Studie [") and frames[1].endswith("] 0/4 Punkte")
    assert frames[-1] == f"Studie [{'#' * 30}] 4/4 Punkte\n"
