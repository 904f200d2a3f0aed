"""How fast studies run: 1,000 runs of PID.SIM (15 s at 10 ms each, the
file's times) on a LocalCluster of this machine's cores, the same runs one
after the other in this process, and as 1,000 tavo-run processes; and the
cost of a task, from a study of 1,000 runs of the smallest diagram a run
takes (a constant into a plotter, three sweeps).

    PYTHONPATH=build/python python3 examples/python/speed.py [--runs 1000] [--workers N]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import tavo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
PID_SIM = os.path.join(ROOT, "data", "DATA", "PID.SIM")
SMALLEST = os.path.join(ROOT, "tests", "python", "data", "constant_into_plotter.SIM")


def overshoot(r):
    y = r["Regelgröße"]
    return float(y.max() - y[-1])


def last_value(r):
    return float(r[1][-1])


def clock(what, work):
    start = time.perf_counter()
    value = work()
    seconds = time.perf_counter() - start
    print(f"{what}: {seconds:.2f} s", flush=True)
    return seconds, value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--step", type=float, default=None, help="the step of every run of PID.SIM (the file's: 0.01)")
    args = parser.parse_args()
    times = {} if args.step is None else {"step": args.step}
    step_option = [] if args.step is None else ["--step", repr(args.step)]
    n = args.runs
    kps = list(np.linspace(0.5, 5.0, n))
    print(f"uptime: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")

    from distributed import Client, LocalCluster

    d = tavo.load(PID_SIM)
    _, (cluster, client) = clock(
        f"LocalCluster of {args.workers} worker processes started",
        lambda: (lambda c: (c, Client(c)))(
            LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
        ),
    )
    tavo.study(d, {("PID-Regler", "Kp"): kps[:args.workers]}, measure=overshoot, client=client, progress=False)
    study_s, table = clock(
        f"study of {n} runs on {args.workers} workers (batches of their own choice)",
        lambda: tavo.study(d, {("PID-Regler", "Kp"): kps}, measure=overshoot, client=client, progress=False,
                           run=times),
    )
    assert table["error"].isna().all()
    single_task_s, _ = clock(
        f"study of {n} runs on {args.workers} workers, one run a task",
        lambda: tavo.study(d, {("PID-Regler", "Kp"): kps}, measure=overshoot, client=client, progress=False,
                           batch=1, run=times),
    )

    small = tavo.load(SMALLEST)
    small_points = [{("Konstante", "Wert"): float(i)} for i in range(n)]
    tiny_s, tiny = clock(
        f"study of {n} runs of the smallest diagram, one run a task",
        lambda: tavo.study(small, small_points, measure=last_value, client=client, progress=False, batch=1),
    )
    assert list(tiny["value"]) == [float(i) for i in range(n)]
    client.close()
    cluster.close()
    own_s, _ = clock(
        f"study of {n} runs with a LocalCluster of its own ({args.workers} workers), started and closed",
        lambda: tavo.study(d, {("PID-Regler", "Kp"): kps}, measure=overshoot, workers=args.workers, progress=False,
                           run=times),
    )

    def one_after_the_other():
        values = []
        for kp in kps:
            x = d.copy()
            x.set("PID-Regler", "Kp", kp)
            values.append(overshoot(x.run(**times)))
        return values

    serial_s, values = clock(f"{n} runs one after the other in this process", one_after_the_other)
    np.testing.assert_array_equal(values, table["value"].to_numpy())
    single_s, _ = clock(f"{n} runs of the smallest diagram in this process", lambda: [small.run() for _ in range(n)])

    tavo_run = os.path.join(tavo._tavo.program_folder(), "tavo-run")
    with tempfile.TemporaryDirectory() as tmp:
        def process(i):
            subprocess.run([tavo_run, "run", PID_SIM, "--csv", os.path.join(tmp, f"{i}.csv"), *step_option],
                           stdout=subprocess.DEVNULL, check=True)

        procs_s, _ = clock(f"{n} tavo-run processes one after the other", lambda: [process(i) for i in range(n)])
        with ThreadPoolExecutor(args.workers) as pool:
            pool_s, _ = clock(f"{n} tavo-run processes, {args.workers} at a time",
                              lambda: list(pool.map(process, range(n))))

    print()
    print(f"study with its own cluster: {own_s:.2f} s in all")
    print(f"per run: study {study_s / n * 1e3:.2f} ms wall ({single_task_s / n * 1e3:.2f} ms one run a task), "
          f"one process {serial_s / n * 1e3:.2f} ms, "
          f"tavo-run {procs_s / n * 1e3:.2f} ms ({pool_s / n * 1e3:.2f} ms wall with {args.workers} at a time)")
    print(f"task overhead: {tiny_s / n * 1e3:.2f} ms wall per task, of which {single_s / n * 1e3:.3f} ms are "
          f"the run itself")
    print(f"uptime: {subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip()}")


if __name__ == "__main__":
    sys.exit(main())
