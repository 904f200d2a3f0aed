"""The result of one run: the times, one array per plotter curve, the memo."""

import operator
from typing import List, Optional, Union

import numpy as np


class Result:
    """What a run recorded.

    ``t`` holds the times of the rows (from the delay to delay + time), and
    each plotter one array of the same length, found by its name
    (``r["Regelgröße"]``) or its number (``r[1]``, as the columns of
    tavo-run's CSV). The samples are the 32-bit floats the program records
    (in .PLT and CSV files), widened exactly to float64.

    A run that an arithmetic fault ended holds the rows up to the fault and
    the fault's text in ``fault``; a cancelled run the rows up to the cancel
    (``cancelled``). ``memo`` holds the lines of the run window, ``messages``
    the boxes the program showed ("Caption: text").
    """

    def __init__(
        self,
        t: np.ndarray,
        names: List[str],
        curves: List[np.ndarray],
        memo: List[str],
        messages: List[str],
        fault: Optional[str],
        cancelled: bool,
    ):
        self.t = t
        self.names = names
        self.curves = curves
        self.memo = memo
        self.messages = messages
        self.fault = fault
        self.cancelled = cancelled

    @property
    def ok(self) -> bool:
        """The run reached its end without a fault."""
        return self.fault is None and not self.cancelled

    def __getitem__(self, key: Union[str, int]) -> np.ndarray:
        if not isinstance(key, (str, bool)) and hasattr(key, "__index__"):
            key = operator.index(key)  # NumPy's integers, too
            if 1 <= key <= len(self.curves):
                return self.curves[key - 1]
            raise KeyError(f"Plotter {key}: der Lauf hat {len(self.curves)} Plotter")
        matches = [i for i, name in enumerate(self.names) if name == key]
        if len(matches) == 1:
            return self.curves[matches[0]]
        if not matches:
            raise KeyError(f"Kein Plotter heißt {key!r} (es gibt: {', '.join(self.names) or 'keinen'})")
        raise KeyError(f"Mehrere Plotter heißen {key!r}: bitte die Nummer angeben ({[i + 1 for i in matches]})")

    def __contains__(self, key) -> bool:
        return key in self.names

    def keys(self) -> List[str]:
        """The plotters' names, in the order of their numbers."""
        return list(self.names)

    def frame(self):
        """The rows as a pandas DataFrame: "Zeit" and one column per plotter."""
        import pandas as pd

        columns = {"Zeit": self.t}
        for i, (name, curve) in enumerate(zip(self.names, self.curves)):
            columns[name if name not in columns else f"{name} ({i + 1})"] = curve
        return pd.DataFrame(columns)

    def __repr__(self) -> str:
        state = "ok" if self.ok else ("abgebrochen" if self.cancelled else f"Rechenfehler: {self.fault}")
        return f"<tavo.Result {len(self.t)} Zeilen, Plotter {self.names}, {state}>"
