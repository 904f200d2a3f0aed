"""Parameter studies: one run per point of a grid, as tasks on Dask's
distributed scheduler.

Without a client the study starts a LocalCluster of worker processes on
this machine (one per core, one thread each: every process has one engine)
and closes it at the end. With a client (``Client("tcp://scheduler:8786")``)
it runs on that cluster; every worker there must import ``tavo`` itself:
install the program on each worker machine (``make install``, which puts the
package into Debian's Python path), or start the workers with
``PYTHONPATH=<build>/python`` on a shared build tree. A worker process has
one engine, so its threads would take turns: start the workers with one
thread each and as many processes as cores (``dask-worker --nthreads 1
--nworkers N``). The diagram travels to the workers as its .SIM text, so
they need neither the file nor its library.
"""

import itertools
import os
import sys
import uuid
from typing import Any, Callable, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

Key = Tuple[Union[int, str], Union[int, str]]


def _points(grid) -> Tuple[List[Key], List[Dict[Key, float]]]:
    """The keys in column order and the points in grid order."""
    if isinstance(grid, Mapping):
        keys = [_key(k) for k in grid]
        values = [_values(k, v) for k, v in grid.items()]
        return keys, [dict(zip(keys, combo)) for combo in itertools.product(*values)]
    points = []
    for i, p in enumerate(grid, start=1):
        if not isinstance(p, Mapping):
            raise TypeError(f"Punkt {i} des Rasters ist kein dict {{(Block, Parameter): Wert}}: {p!r}")
        points.append({_key(k): v for k, v in p.items()})
    keys: List[Key] = []
    for p in points:
        keys.extend(k for k in p if k not in keys)
    return keys, points


def _values(key, values) -> List[Any]:
    # A text is iterable too, but its letters are no values.
    if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
        raise TypeError(f"Die Werte von {key!r} sind keine Liste von Werten: {values!r}")
    return list(values)


def _key(key) -> Key:
    if isinstance(key, tuple) and len(key) == 2:
        return key
    raise ValueError(f"Ein Punkt des Rasters wird als (Block, Parameter) benannt, nicht als {key!r}")


def _column(key: Key) -> str:
    return f"{key[0]}.{key[1]}"


def _run_point(diagram, point: Dict[Key, float], measure, run_args: Dict[str, Any]):
    """One point, on a worker: (value or result, error text or None). A
    refused value, an arithmetic fault or a failing measure is the point's
    error, never the study's."""
    from ._tavo import TavoError

    try:
        d = diagram.copy()
        for (block, param), value in point.items():
            d.set(block, param, value)
        result = d.run(**run_args)
    except TavoError as e:
        return None, str(e)
    if result.fault is not None:
        return (result if measure is None else None), result.fault
    if result.cancelled:
        return (result if measure is None else None), "abgebrochen"
    if measure is None:
        return result, None
    try:
        return measure(result), None
    except Exception as e:  # the measure is the caller's code
        return None, f"{type(e).__name__}: {e}"


def _run_points(diagram, points: List[Dict[Key, float]], measure, run_args: Dict[str, Any]):
    """A batch of points, on a worker, each with its own outcome."""
    outcomes = [_run_point(diagram, p, measure, run_args) for p in points]
    if _travels(outcomes) is None:
        return outcomes
    # A value that cannot travel back would lose the whole batch, and the
    # study with it: it becomes its point's error.
    kept = []
    for value, error in outcomes:
        why = _travels(value)
        kept.append((value, error) if why is None else (None, f"Der Wert kann nicht zurückgeschickt werden: {why}"))
    return kept


def _travels(value) -> Optional[str]:
    """None when the scheduler can send `value` back (by pickle, or
    cloudpickle as its fallback), else why not."""
    import pickle

    try:
        pickle.dumps(value, protocol=pickle.HIGHEST_PROTOCOL)
        return None
    except Exception:
        pass
    try:
        import cloudpickle

        cloudpickle.dumps(value, protocol=pickle.HIGHEST_PROTOCOL)
        return None
    except Exception as e:
        return f"{type(e).__name__}: {e}"


class _Progress:
    """A text progress bar on standard error; silent when that is no terminal."""

    def __init__(self, total: int, shown: bool):
        self.total = total
        self.done = 0
        self.shown = shown and hasattr(sys.stderr, "isatty") and sys.stderr.isatty()
        self._draw()

    def step(self) -> None:
        self.done += 1
        self._draw()

    def close(self) -> None:
        if self.shown:
            sys.stderr.write("\n")
            sys.stderr.flush()

    def _draw(self) -> None:
        if not self.shown:
            return
        width = 30
        filled = width * self.done // max(self.total, 1)
        sys.stderr.write(f"\rStudie [{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total} Punkte")
        sys.stderr.flush()


def _local_client(workers: Optional[int]):
    from distributed import Client, LocalCluster

    # Worker processes start afresh: they find the package where this
    # process found it, whether installed or in a build tree.
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.pathsep.join(p for p in (here, os.environ.get("PYTHONPATH", "")) if p)
    # A new worker process would run the caller's main script again (so a
    # script without a __main__ guard would start a study in every worker,
    # and one read from standard input cannot be found). The workers need
    # nothing from it: functions of the main script travel by value.
    main = sys.modules.get("__main__")
    hidden = {name: main.__dict__.pop(name) for name in ("__file__", "__spec__") if main and name in main.__dict__}
    if main and "__spec__" in hidden:
        main.__spec__ = None
    try:
        cluster = LocalCluster(
            n_workers=workers or os.cpu_count() or 1,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
            env={"PYTHONPATH": path},
        )
    finally:
        if main:
            main.__dict__.update(hidden)
    return Client(cluster), cluster


def study(
    diagram,
    grid: Union[Mapping[Key, Iterable[float]], Sequence[Mapping[Key, float]]],
    measure: Optional[Callable] = None,
    client=None,
    *,
    run: Optional[Dict[str, float]] = None,
    workers: Optional[int] = None,
    progress: bool = True,
    batch: Optional[int] = None,
):
    """Runs the diagram (a tavo.Diagram, or the path of a .SIM) once per
    point of `grid` on a Dask cluster.

    `grid` maps ("Block", "Parameter") to a list of values (every
    combination, the first key changing slowest) or is a list of dicts
    {("Block", "Parameter"): value} (the points as given). `measure`, a
    function of a Result, runs on the worker, so that only its value travels
    back (a dict gives one column per key); without it each row holds the
    Result. `run` passes times to every run (time=, step=, plotstep=,
    delay=). Without `client` a LocalCluster of `workers` processes (one per
    core unless given) runs the study and is closed afterwards.

    A task takes `batch` points one after the other: a run of a small
    diagram takes far less time than the scheduler needs for a task. Unless
    given, the points are cut into about four batches per worker.

    Returns one row per point, in grid order: a pandas DataFrame when pandas
    is there, else a list of dicts. Columns: "Block.Parameter" per key, then
    "value" (or the measure's keys, or "result"), then "error": None, or why
    the point has no value (a refused value, an arithmetic fault, a failing
    measure, a lost worker).
    """
    if isinstance(diagram, (str, os.PathLike)):
        from . import load

        diagram = load(diagram)
    keys, points = _points(grid)
    if not points:
        return _table(keys, points, [], measure)
    run_args = dict(run or {})
    own = None
    if client is None:
        client, own = _local_client(workers)
    try:
        if batch is None:
            workers_there = max(1, len(client.scheduler_info().get("workers", {})))
            batch = max(1, -(-len(points) // (4 * workers_there)))
        outcomes = _gather(client, diagram, points, measure, run_args, progress, batch)
    finally:
        if own is not None:
            client.close()
            own.close()
    return _table(keys, points, outcomes, measure)


def _gather(client, diagram, points, measure, run_args, progress, batch):
    from distributed import as_completed

    if batch < 1:
        raise ValueError(f"batch muss mindestens 1 sein, nicht {batch}")
    shared = client.scatter(diagram, broadcast=True, hash=False)
    tag = uuid.uuid4().hex[:8]
    starts = range(0, len(points), batch)
    futures = [
        client.submit(_run_points, shared, points[i : i + batch], measure, run_args, key=f"tavo-punkte-{tag}-{i}",
                      pure=False)
        for i in starts
    ]
    first = {f.key: i for f, i in zip(futures, starts)}
    outcomes: List[Any] = [None] * len(points)
    bar = _Progress(len(points), progress)
    try:
        for future in as_completed(futures):
            i = first[future.key]
            count = min(batch, len(points) - i)
            error = None
            if future.status == "finished":
                try:
                    outcomes[i : i + count] = future.result()
                except Exception as e:  # the batch's answer did not arrive
                    error = e
            else:
                # A worker lost with its batch: each of its points says so.
                error = future.exception()
            if error is not None:
                outcomes[i : i + count] = [(None, f"{type(error).__name__}: {error}")] * count
            future.release()
            for _ in range(count):
                bar.step()
    finally:
        bar.close()
    # A point whose answer never came (the cluster forgot it) is a row too.
    return [(None, "Der Punkt ging im Cluster verloren.") if o is None else o for o in outcomes]


def _table(keys, points, outcomes, measure):
    rows = []
    # A measure that gives dicts gives columns of its own; a point without a
    # value then leaves them empty.
    by_keys = any(isinstance(value, Mapping) for value, _ in outcomes)
    for point, (value, error) in zip(points, outcomes):
        row = {_column(k): point.get(k) for k in keys}
        if measure is None:
            row["result"] = value
        elif isinstance(value, Mapping):
            row.update(value)
        elif not (by_keys and value is None):
            row["value"] = value
        row["error"] = error
        rows.append(row)
    try:
        import pandas as pd
    except ImportError:
        return rows
    if not rows:
        return pd.DataFrame(columns=[_column(k) for k in keys] + ["result" if measure is None else "value", "error"])
    frame = pd.DataFrame(rows)
    # "error" last, whatever columns a dict measure brought.
    return frame[[c for c in frame.columns if c != "error"] + ["error"]]
