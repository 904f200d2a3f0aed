"""TAVO for scripts: load a diagram, change its parameters, run it, and run
parameter studies on Dask's distributed scheduler.

    import tavo
    d = tavo.load("PID.SIM")
    d.set("PID-Regler", "Kp", 2.5)
    r = d.run(time=15)
    r["Regelgröße"]          # one NumPy array per plotter curve, r.t the times

The module runs the diagram through the same core and engine as the program
and tavo-run, with the same results sample for sample.

One engine per process: runs in several threads of one process take turns,
one after the other, never on top of each other (a parameter check of
``set`` waits for a running run, too). For runs side by side use
``study``, whose worker processes each have their own engine.

An arithmetic fault does not raise: the result holds the rows up to the
fault and ``r.fault`` its text (``r.ok`` is False). A set-up, a file or a
value the program refuses raises ``TavoError`` with the program's German
text.
"""

import os
import warnings
from typing import Dict, List, NamedTuple, Optional, Tuple, Union

from . import _tavo
from ._result import Result
from ._study import study
from ._tavo import CancelToken, TavoError

__all__ = [
    "Block",
    "CancelToken",
    "Diagram",
    "DEFAULT_LIBRARY",
    "Result",
    "TavoError",
    "TavoWarning",
    "Wire",
    "load",
    "study",
]

#: The block library the program ships, in the program folder of the engine.
DEFAULT_LIBRARY = os.path.join(_tavo.program_folder(), "LIB", "DEFAULT.OBD")


class TavoWarning(UserWarning):
    """An information box the program showed while loading or running a file."""


class Block(NamedTuple):
    number: int
    type: str
    name: str
    params: Dict[str, float]


class Wire(NamedTuple):
    from_block: int
    from_port: int
    to_block: int
    to_port: int


BlockRef = Union[int, str]
ParamRef = Union[int, str]


class Diagram:
    """A diagram (.SIM) loaded and checked against its block library.

    Blocks are named by their number or their name, a block inside a
    subsystem by its path as the run's memo names it ("Regler /
    PID-Regler"); parameters by their 1-based number, their name ("Td [s]")
    or their name without the unit ("Td"). ``blocks`` lists the top level.
    Parameter values are 32-bit floats, as in the files.
    """

    def __init__(self, core: "_tavo.Diagram"):
        self._core = core

    @property
    def path(self) -> str:
        return self._core.path

    @property
    def blocks(self) -> List[Block]:
        return [Block(n, t, name, dict(params)) for n, t, name, params in self._core.blocks()]

    def block(self, ref: BlockRef) -> Block:
        """The block of that number or name, or inside a subsystem by its
        path ("Regler / PID-Regler"); TavoError when there is none, or when
        several share the name."""
        n, t, name, params = self._core.block(ref)
        return Block(n, t, name, dict(params))

    @property
    def wires(self) -> List[Wire]:
        return [Wire(*w) for w in self._core.wires()]

    @property
    def times(self) -> Dict[str, float]:
        """time, step, plotstep and delay of the file, in seconds."""
        return self._core.times()

    def get(self, block: BlockRef, param: ParamRef) -> float:
        """The parameter's value (a 32-bit float, widened); TavoError naming
        block or parameter when there is none."""
        return self._core.get(block, param)

    def set(self, block: BlockRef, param: ParamRef, value: float) -> None:
        """Sets a parameter; raises TavoError naming block, parameter and
        reason when the engine refuses the value, which then stays as it was."""
        self._core.set(block, param, float(value))

    def save(self, path: str) -> None:
        """Writes the diagram as a .SIM the program opens; it becomes its path."""
        self._core.save(os.fspath(path))

    def copy(self) -> "Diagram":
        """An independent copy: changes to it leave this diagram as it is."""
        return Diagram(self._core.copy())

    def run(
        self,
        time: Optional[float] = None,
        step: Optional[float] = None,
        plotstep: Optional[float] = None,
        delay: Optional[float] = None,
        cancel: Optional[CancelToken] = None,
    ) -> Result:
        """Runs the diagram stepped to time + delay; what is not given comes
        from the file. The interpreter lock is released meanwhile. A
        CancelToken set from another thread ends the run at its next cycle
        (``r.cancelled``, the rows up to there); Ctrl-C ends it too and
        raises KeyboardInterrupt once the engine has stopped. A box the
        run showed (a measuring time too long for the plot is shortened)
        comes as a TavoWarning, and stays in ``r.messages``."""
        if cancel is not None and not isinstance(cancel, CancelToken):
            raise TypeError(f"cancel: ein tavo.CancelToken, nicht {type(cancel).__name__}")
        # Texts are read as numbers, as set reads its value.
        time, step, plotstep, delay = (None if v is None else float(v) for v in (time, step, plotstep, delay))
        raw = self._core.run(time=time, step=step, plotstep=plotstep, delay=delay, cancel=cancel)
        # The boxes tavo-run shows on standard error (a measuring time the
        # plot cannot hold is shortened, say); the fault's box is r.fault.
        for message in raw["messages"]:
            if not message.startswith("Fehler: "):
                warnings.warn(f"{self.path}: {message}", TavoWarning, stacklevel=2)
        return Result(
            t=raw["t"],
            names=list(raw["names"]),
            curves=list(raw["curves"]),
            memo=list(raw["memo"]),
            messages=list(raw["messages"]),
            fault=raw["fault"],
            cancelled=raw["cancelled"],
        )

    # A diagram travels to the workers of a study as its .SIM text.
    def __getstate__(self) -> Tuple[bytes, str, Dict[int, str]]:
        return (self._core.save_text(), self._core.path, dict(self._core.type_names))

    def __setstate__(self, state) -> None:
        text, path, names = state
        self._core = _tavo.Diagram.from_text(text, path, names)

    def __repr__(self) -> str:
        return f"<tavo.Diagram {self.path!r}: {len(self._core.blocks())} Blöcke>"


def load(path: str, library: Optional[str] = None) -> Diagram:
    """Reads a .SIM and checks it against the block library (the shipped
    DEFAULT.OBD unless named), as the program opens a file. A refused file
    raises TavoError: "Die Datei ist fehlerhaft und kann nicht verwendet
    werden." and the reason."""
    core, notes = _tavo.Diagram.load(os.fspath(path), os.fspath(library) if library else DEFAULT_LIBRARY)
    for note in notes:
        warnings.warn(f"{path}: {note}", TavoWarning, stacklevel=2)
    return Diagram(core)
