"""Loading, listing, changing and saving a diagram."""

import os
import subprocess

import numpy as np
import pytest
import tavo
from conftest import EXAMPLES, HERE

FAULTY = "Die Datei ist fehlerhaft und kann nicht verwendet werden."


def test_load_lists_blocks_parameters_and_wires(pid_file):
    d = tavo.load(pid_file)
    assert len(d.blocks) == 14
    pid = d.block("PID-Regler")
    assert pid == d.block(4)
    assert (pid.number, pid.type, pid.name) == (4, "PID-Regler", "PID-Regler")
    assert list(pid.params) == ["Kp", "Ti [s]", "Td [s]", "T1 [s]"]
    assert pid.params["Kp"] == 2.0 and pid.params["Td [s]"] == np.float32(0.4)
    # Two blocks of one type keep their own names and numbers.
    assert [b.number for b in d.blocks if b.type == "Verzweigung"] == [2, 6]
    assert d.block(13).name == "Regelgröße"
    assert len(d.wires) == 14
    assert tavo.Wire(1, 1, 2, 1) in d.wires
    assert d.times == {"time": 15.0, "step": 0.01, "plotstep": 0.05, "delay": 0.0}


def _broken(text: bytes, old: bytes, new: bytes) -> bytes:
    assert old in text
    return text.replace(old, new, 1)


@pytest.mark.parametrize(
    "case, change, reason",
    [
        # The wire into the root ends one pixel beside its input.
        ("wire_beside_its_port", (b"64\r\n32\r\n96\r\n32", b"64\r\n32\r\n97\r\n32"), "endet nicht an ihrem Eingang"),
        ("type_the_library_lacks", (b"[OBJECT]\r\n2\r\n20\r\n", b"[OBJECT]\r\n2\r\n99\r\n"), "keinen Typ 99"),
        ("block_with_another_engine_info", (b"Wurzel\r\n1\r\n1\r\n0\r\n0\r\n", b"Wurzel\r\n1\r\n1\r\n0\r\n7\r\n"), "passt nicht"),
        ("text_where_a_number_belongs", (b"[CONNECTION]\r\n0\r\n1", b"[CONNECTION]\r\n0\r\nx"), "numerische"),
    ],
)
def test_a_refused_file_raises_the_programs_message_and_the_reason(tmp_path, ramp_file, case, change, reason):
    bad = tmp_path / f"{case}.SIM"
    bad.write_bytes(_broken(ramp_file.read_bytes(), *change))
    with pytest.raises(tavo.TavoError) as e:
        tavo.load(bad)
    assert str(e.value).startswith(FAULTY)
    assert reason in str(e.value)
    assert str(bad) in str(e.value)


def test_a_missing_file_or_a_broken_library_is_refused(tmp_path, pid_file):
    with pytest.raises(tavo.TavoError, match="nicht gefunden"):
        tavo.load(tmp_path / "FEHLT.SIM")
    library = tmp_path / "KAPUTT.OBD"
    library.write_bytes(b"[REFOBJECT]\r\n0\r\n1\r\nKonstante\r\nK.BMP\r\n0\r\n-1\r\n")
    with pytest.raises(tavo.TavoError, match="Die Objekt Bibliothek ist fehlerhaft"):
        tavo.load(pid_file, library=library)


def test_a_library_that_lacks_a_type_of_the_diagram_refuses_it(tmp_path, pid_file):
    # The shipped library without its PID-Regler record.
    text = open(tavo.DEFAULT_LIBRARY, "rb").read()
    records = text.split(b"[REFOBJECT]\r\n")
    kept = [r for r in records if not r.startswith(b"3\r\n45\r\n")]
    assert len(kept) == len(records) - 1
    library = tmp_path / "OHNE_PID.OBD"
    library.write_bytes(b"[REFOBJECT]\r\n".join(kept))
    with pytest.raises(tavo.TavoError, match="PID-Regler \\(Nr. 4\\): die Bibliothek hat keinen Typ 45"):
        tavo.load(pid_file, library=library)


@pytest.mark.parametrize(
    "block, param, value",
    [
        ("PID-Regler", "Kp", 2.5),
        (4, "Kp", 0.3),
        ("PID-Regler", "Td", 0.125),  # without its unit
        ("PID-Regler", "Td [s]", 0.1),
        ("PID-Regler", 2, 3.0),  # by number
        ("Regelstrecke", "D", 0.1),
    ],
)
def test_set_takes_a_good_value_and_the_next_run_uses_it(pid_file, block, param, value):
    d = tavo.load(pid_file)
    before = d.run()["Regelgröße"]
    d.set(block, param, value)
    assert d.get(block, param) == np.float32(value)
    assert not np.array_equal(d.run()["Regelgröße"], before)


@pytest.mark.parametrize(
    "block, param, value, reason",
    [
        ("PID-Regler", "Ti", 0.0, "Ti [s] = 0 darf nicht 0 sein"),
        ("PID-Regler", "T1", -1.0, "T1 [s] = -1 darf nicht negativ sein"),
        ("PID-Regler", "T1", 0.0, "ein D-Anteil braucht T1 größer als 0"),
        ("Stellbegrenzung", "Untere Grenze", 5.0, "Untere Grenze liegt über der oberen Grenze"),
        ("Regelstrecke", "K", float("nan"), "ist keine endliche Zahl"),
        ("Regelstrecke", "K", 1e39, "Der Wertebereich wurde überschritten!"),
    ],
    ids=["Ti_zero", "T1_negative", "Td_without_T1", "limits_crossed", "K_not_a_number", "K_beyond_float"],
)
def test_a_value_the_engine_refuses_raises_and_leaves_the_old_one(pid_file, block, param, value, reason):
    d = tavo.load(pid_file)
    old = d.get(block, param)
    with pytest.raises(tavo.TavoError) as e:
        d.set(block, param, value)
    text = str(e.value)
    number = d.block(block).number
    assert f"von {block} (Nr. {number}) abgelehnt" in text
    assert reason in text
    assert d.get(block, param) == old


@pytest.mark.parametrize(
    "block, param, message",
    [
        ("Regler", "Kp", 'keinen Block "Regler"'),
        (99, "Kp", "keinen Block Nr. 99"),
        ("Verzweigung", 1, "Mehrere Blöcke heißen"),
        ("PID-Regler", "Kd", 'keinen Parameter "Kd" (er hat: Kp, Ti [s], Td [s], T1 [s])'),
        ("PID-Regler", 5, "keinen Parameter 5"),
    ],
    ids=["unknown_name", "unknown_number", "shared_name", "unknown_parameter", "parameter_number_too_high"],
)
def test_a_block_or_parameter_that_is_not_there_is_named(pid_file, block, param, message):
    d = tavo.load(pid_file)
    with pytest.raises(tavo.TavoError) as e:
        d.set(block, param, 1.0)
    assert message in str(e.value)


@pytest.mark.parametrize("ref", [2**40, -(2**63) - 1, 2**100], ids=["beyond_int", "below_long", "far_beyond"])
def test_a_block_or_parameter_number_out_of_every_range_is_named_not_a_cast_failure(pid_file, ref):
    d = tavo.load(pid_file)
    with pytest.raises(tavo.TavoError, match=f"keinen Block Nr. {ref}\\."):
        d.set(ref, "Kp", 1.0)
    with pytest.raises(tavo.TavoError, match=f"PID-Regler \\(Nr. 4\\) hat keinen Parameter {ref}\\."):
        d.get("PID-Regler", ref)


def test_numpy_integers_name_blocks_and_parameters(pid_file):
    d = tavo.load(pid_file)
    d.set(np.int64(4), np.int32(1), 3.5)
    assert d.get(np.int16(4), np.uint8(1)) == 3.5
    assert d.block(np.int64(4)).name == "PID-Regler"


def test_a_saved_diagram_opens_again_and_in_the_program(tmp_path, pid_file):
    d = tavo.load(pid_file)
    d.set("PID-Regler", "Kp", 3.25)
    d.set("Regelstrecke", "T", 0.7)
    target = tmp_path / "GESPEICHERT.SIM"
    d.save(target)
    assert d.path == str(target)
    again = tavo.load(target)
    assert again.blocks == d.blocks
    assert again.wires == d.wires
    assert again.times == d.times
    np.testing.assert_array_equal(again.run()["Regelgröße"], d.run()["Regelgröße"])
    # The program's own reader takes it as well.
    check = subprocess.run([os.environ["TAVO_RUN"], "check", str(target)], capture_output=True, text=True)
    assert check.returncode == 0, check.stderr


def test_a_save_that_cannot_be_written_raises_and_keeps_the_path(tmp_path, pid_file):
    d = tavo.load(pid_file)
    with pytest.raises(tavo.TavoError):
        d.save(tmp_path / "kein" / "ordner" / "X.SIM")
    assert d.path == str(pid_file)


def test_every_example_loads_without_a_warning(recwarn):
    for sim in sorted(EXAMPLES.glob("*.SIM")) + sorted(HERE.glob("*.SIM")):
        assert tavo.load(sim).blocks
    assert not [w for w in recwarn if issubclass(w.category, tavo.TavoWarning)]


def test_the_programs_notes_on_a_file_become_warnings(tmp_path, ramp_file):
    older = tmp_path / "AELTER.SIM"
    older.write_bytes(ramp_file.read_bytes().replace(b"[VERSION]\r\n0.994\r\n", b"[VERSION]\r\n0.9\r\n", 1))
    with pytest.warns(tavo.TavoWarning, match="Achtung die Datei wurde nicht mit dieser TAVO Version erstellt."):
        d = tavo.load(older)
    assert d.run().fault is not None
