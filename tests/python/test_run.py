"""Runs: the same rows as tavo-run, faults, refusals, cancelling, threads."""

import os
import pickle
import signal
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import numpy as np
import pytest
import tavo
from conftest import EXAMPLES, HERE, tavo_run_csv

RUNS = [
    ("PID.SIM", {}),
    ("PID.SIM", {"time": 5.0, "step": 0.005, "plotstep": 0.02, "delay": 1.0}),
    ("PT1.SIM", {}),
    ("ZWEIPKT.SIM", {"step": 0.001}),
    ("OSZILL.SIM", {"time": 2.5}),
]


def _options(times):
    return [x for name, value in times.items() for x in (f"--{name}", repr(value))]


@pytest.mark.parametrize("sim, times", RUNS, ids=[f"{s}{'-' + '-'.join(t) if t else ''}" for s, t in RUNS])
def test_a_run_gives_tavo_runs_csv_sample_for_sample(tmp_path, sim, times):
    code, header, columns = tavo_run_csv(EXAMPLES / sim, tmp_path, *_options(times))
    assert code == 0
    r = tavo.load(EXAMPLES / sim).run(**times)
    assert r.ok
    assert header == ["Zeit"] + r.names
    assert len(r.t) == columns.shape[1] > 1
    np.testing.assert_array_equal(r.t.astype(np.float32), columns[0])
    for k, name in enumerate(r.names, start=1):
        np.testing.assert_array_equal(r[k].astype(np.float32), columns[k], err_msg=name)
    # The samples are the recorded floats, widened exactly.
    assert all(np.array_equal(c, c.astype(np.float32).astype(np.float64)) for c in r.curves)


def test_the_result_holds_the_memo_and_curves_by_name(pid_file):
    r = tavo.load(pid_file).run()
    assert r.names == ["Sollwert", "Regelgröße"]
    assert r["Regelgröße"] is r[2]
    assert r.t[0] == 0.0 and r.t[-1] == np.float32(15.0) and len(r.t) == 301
    assert "Simulation laeuft ..." in r.memo and "Simulation beendet !" in r.memo
    assert r.fault is None and not r.cancelled
    with pytest.raises(KeyError, match="Kein Plotter heißt 'Stellgröße'"):
        r["Stellgröße"]
    frame = r.frame()
    assert list(frame.columns) == ["Zeit", "Sollwert", "Regelgröße"] and len(frame) == 301


def test_an_arithmetic_fault_returns_the_rows_up_to_it_and_its_text(tmp_path, ramp_file):
    code, _, columns = tavo_run_csv(ramp_file, tmp_path)
    with warnings.catch_warnings():
        # The fault is in r.fault; its box is no warning besides.
        warnings.simplefilter("error")
        r = tavo.load(ramp_file).run()
    assert code == 3
    assert not r.ok and not r.cancelled
    assert r.fault.startswith("Rechenfehler in Block Wurzel (Nr. 2) bei t = 1.0")
    assert "Wurzel aus einer negativen Zahl" in r.fault
    assert r.fault in r.memo
    assert "Fehler: Abbruch durch Rechenfehler." in r.messages
    # Rows 0 .. 1 s of 3 s, the same as tavo-run's.
    assert len(r.t) == 11 and r.t[-1] == np.float32(1.0)
    np.testing.assert_array_equal(r[1].astype(np.float32), columns[1])


@pytest.mark.parametrize(
    "times, message",
    [
        ({"plotstep": 20.0}, "Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!"),
        ({"step": 0.0}, "Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!"),
        ({"step": 1e-6, "plotstep": 1.0}, "Das Meßintervall darf höchstens 32767 Abtastzeiten lang sein!"),
        ({"delay": -1.0}, "Die Verzögerung darf nicht negativ sein!"),
    ],
    ids=["interval_longer_than_time", "zero_step", "interval_of_too_many_steps", "negative_delay"],
)
def test_times_the_dialog_refuses_raise(pid_file, times, message):
    with pytest.raises(tavo.TavoError) as e:
        tavo.load(pid_file).run(**times)
    assert message in str(e.value)


@pytest.mark.parametrize("name", ["time", "step", "plotstep", "delay"])
@pytest.mark.parametrize("value", [float("nan"), float("inf"), float("-inf")], ids=["nan", "inf", "minus_inf"])
def test_a_time_that_is_no_number_is_refused_not_replaced_by_the_files(pid_file, name, value):
    # tavo-run refuses these as "keine Zahl"; a run with the file's value
    # instead would look like one with the value asked for.
    with pytest.raises(tavo.TavoError, match=f"^{name}: keine Zahl: "):
        tavo.load(pid_file).run(**{name: value})


def test_times_given_as_texts_are_read_as_numbers_as_set_reads_values(pid_file):
    d = tavo.load(pid_file)
    r = d.run(time="3", step="0.01", plotstep="0.05", delay="1")
    assert len(r.t) == 61 and r.t[0] == np.float32(1.0) and r.t[-1] == np.float32(4.0)
    with pytest.raises(ValueError):
        d.run(time="lang")
    with pytest.raises(TypeError, match="CancelToken"):
        d.run(time=1.0, cancel=True)


def test_curves_are_found_by_numpy_integers_too(pid_file):
    r = tavo.load(pid_file).run(time=1.0)
    np.testing.assert_array_equal(r[np.int64(2)], r["Regelgröße"])
    with pytest.raises(KeyError, match="Plotter 3"):
        r[np.int32(3)]


def test_a_measuring_time_too_long_for_the_plot_is_shortened_as_tavo_run_does(tmp_path, pid_file):
    code, _, columns = tavo_run_csv(pid_file, tmp_path, "--time", "1000")
    # tavo-run shows the box on standard error; a script gets it as a
    # warning, not only in r.messages where nobody looks.
    with pytest.warns(tavo.TavoWarning, match="Die Messdauer wird angepasst"):
        r = tavo.load(pid_file).run(time=1000.0)
    assert code == 0
    assert any("Die Messdauer wird angepasst" in m for m in r.messages)
    assert len(r.t) == columns.shape[1] == 16383


def test_a_set_up_the_run_control_refuses_raises_with_its_lines(tmp_path, ramp_file):
    # The wire from the root to the plotter is gone: an output is open.
    text = ramp_file.read_bytes()
    cut = text.index(b"[CONNECTION]\r\n1\r\n")
    open_output = tmp_path / "OFFEN.SIM"
    open_output.write_bytes(text[:cut] + text[text.index(b"[OBJECT]") :])
    with pytest.raises(tavo.TavoError) as e:
        tavo.load(open_output).run()
    assert "Fehler: unbelegte Ausgänge." in str(e.value)


# Long enough that only a cancel ends it in the test's lifetime: 1.6e8
# sweeps, 16001 rows.
LONG = {"time": 16000.0, "step": 1e-4, "plotstep": 1.0}


def _start_long_run(d, token):
    """The long run of `d` on a thread of its own, once it is under way (or
    over, when it failed to start): the thread and the list its result goes
    into."""
    results = []
    runner = threading.Thread(target=lambda: results.append(d.run(cancel=token, **LONG)))
    runner.start()
    while not token.running and runner.is_alive():
        time.sleep(0.001)
    return runner, results


def test_a_run_is_cancelled_from_another_thread_while_python_goes_on(pid_file):
    d = tavo.load(pid_file)
    token = tavo.CancelToken()
    runner, results = _start_long_run(d, token)
    # This thread keeps running Python during the run (the run does not hold
    # the interpreter lock) and cancels it.
    spins = 0
    while spins < 200_000:
        spins += 1
    token.cancel()
    runner.join(timeout=60)
    assert not runner.is_alive()
    (r,) = results
    assert r.cancelled and not r.ok and r.fault is None
    assert 0 < len(r.t) < 16001
    assert "Simulation beendet !" in r.memo
    # The engine is free again for the next run.
    assert tavo.load(pid_file).run().ok


def test_a_run_waiting_for_its_turn_can_be_cancelled(pid_file):
    d = tavo.load(pid_file)
    first, second = tavo.CancelToken(), tavo.CancelToken()
    results = {}
    threads = [
        threading.Thread(target=lambda: results.update(first=d.run(cancel=first, **LONG))),
        threading.Thread(target=lambda: results.update(second=d.run(cancel=second))),
    ]
    threads[0].start()
    while not first.running and threads[0].is_alive():
        time.sleep(0.001)
    threads[1].start()
    second.cancel()
    threads[1].join(timeout=60)
    # The waiting run gave up while the first one still computes.
    assert "second" in results and threads[0].is_alive()
    assert results["second"].cancelled and len(results["second"].t) == 0 and not second.running
    first.cancel()
    threads[0].join(timeout=60)
    assert results["first"].cancelled and len(results["first"].t) > 0


def test_ctrl_c_ends_a_run_cleanly_with_keyboard_interrupt(pid_file):
    script = textwrap.dedent(
        f"""
        import os, signal, threading, time, tavo
        d = tavo.load({str(pid_file)!r})
        token = tavo.CancelToken()
        def press_ctrl_c():
            while not token.running:
                time.sleep(0.001)
            os.kill(os.getpid(), signal.SIGINT)
        threading.Thread(target=press_ctrl_c, daemon=True).start()
        try:
            d.run(cancel=token, **{LONG!r})
            print("ran to the end")
        except KeyboardInterrupt:
            print("interrupted")
        print("next run ok" if d.run().ok else "next run failed")
        """
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:2] == ["interrupted", "next run ok"]


def test_runs_in_two_threads_take_turns_and_each_gets_its_own_rows(pid_file):
    base = tavo.load(pid_file)
    diagrams = {}
    expected = {}
    for kp in (1.0, 4.0):
        d = base.copy()
        d.set("PID-Regler", "Kp", kp)
        diagrams[kp] = d
        expected[kp] = d.run(step=0.001, plotstep=0.01)["Regelgröße"]
    assert not np.array_equal(expected[1.0], expected[4.0])
    wrong = []

    def repeat(kp):
        for _ in range(15):
            r = diagrams[kp].run(step=0.001, plotstep=0.01)
            if not (r.ok and np.array_equal(r["Regelgröße"], expected[kp])):
                wrong.append(kp)

    threads = [threading.Thread(target=repeat, args=(kp,)) for kp in (1.0, 4.0, 1.0, 4.0)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []


def test_a_change_during_a_run_waits_for_it_and_acts_on_the_next_run(pid_file):
    d = tavo.load(pid_file)
    token = tavo.CancelToken()
    runner, results = _start_long_run(d, token)
    threading.Timer(0.3, token.cancel).start()
    # The engine check of the value waits until the run has ended.
    d.set("Regelstrecke", "K", 2.0)
    runner.join(timeout=60)
    (r,) = results
    assert r.cancelled and len(r.t) > 11
    # The run that was under way computed with the old value throughout.
    old = tavo.load(pid_file).run(time=10.0, step=1e-4, plotstep=1.0)
    np.testing.assert_array_equal(r["Regelgröße"][:11], old["Regelgröße"])
    fresh = tavo.load(pid_file)
    fresh.set("Regelstrecke", "K", 2.0)
    np.testing.assert_array_equal(d.run()["Regelgröße"], fresh.run()["Regelgröße"])


def test_a_diagram_with_a_subsystem_runs_as_drawn_flat_and_its_inside_can_be_set(tmp_path, pid_file):
    # PID.SIM with Regelabweichung, PID-Regler and Stellbegrenzung grouped
    # into a Teilsystem "Regler".
    grouped_file = HERE / "pid_with_its_controller_grouped.SIM"
    grouped = tavo.load(grouped_file)
    regler = grouped.block("Regler")
    assert regler.type == "Teilsystem" and regler.params == {}
    assert "PID-Regler" not in [b.name for b in grouped.blocks]
    inside = grouped.block("Regler / PID-Regler")
    assert inside.type == "PID-Regler" and inside.params["Kp"] == 2.0

    code, _, columns = tavo_run_csv(grouped_file, tmp_path)
    r = grouped.run()
    assert code == 0
    np.testing.assert_array_equal(r["Regelgröße"], tavo.load(pid_file).run()["Regelgröße"])
    np.testing.assert_array_equal(r["Regelgröße"].astype(np.float32), columns[2])

    grouped.set("Regler / PID-Regler", "Kp", 4.0)
    flat = tavo.load(pid_file)
    flat.set("PID-Regler", "Kp", 4.0)
    np.testing.assert_array_equal(grouped.run()["Regelgröße"], flat.run()["Regelgröße"])
    with pytest.raises(tavo.TavoError, match="von Regler / PID-Regler \\(Nr. [0-9]+\\) abgelehnt: .*darf nicht 0 sein"):
        grouped.set("Regler / PID-Regler", "Ti", 0.0)
    with pytest.raises(tavo.TavoError, match='keinen Block "Regler / PT2"'):
        grouped.set("Regler / PT2", "K", 1.0)
    # The inside travels with the diagram, to a file and to a worker.
    grouped.save(tmp_path / "GRUPPIERT.SIM")
    again = tavo.load(tmp_path / "GRUPPIERT.SIM")
    assert again.get("Regler / PID-Regler", "Kp") == 4.0
    assert pickle.loads(pickle.dumps(again)).get("Regler / PID-Regler", "Kp") == 4.0
