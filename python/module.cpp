// The extension module tavo._tavo: ScriptDiagram for Python. The run
// releases the interpreter lock, asks for Ctrl-C now and then and takes a
// cancel token that any thread may set.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "script_diagram.h"

namespace py = pybind11;

namespace tavo::python {
namespace {

// Set from any thread; the run it was given to ends at its next cycle.
class CancelToken {
public:
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }
    void Reset() { cancelled_.store(false); }
    // Whether a run it was given to is computing; set at its first cycle.
    bool Running() const { return running_.load(); }
    // The cancel check in run() sets this to true once it is asked from a computing run; a guard
    // there sets it back to false however the run ends.
    void SetRunning(bool running) { running_.store(running); }

private:
    // Both flags are atomic because the run reads and writes them with the interpreter lock
    // released, while Python threads call cancel() or read running.
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
};

// How often a run looks at the interpreter's signals: each look takes the
// interpreter lock for a moment.
constexpr auto kSignalCheckInterval = std::chrono::milliseconds(50);

// Copies the floats, widened to double, into an array that owns its memory, so the run's output
// may go away afterwards. The unchecked access skips bounds tests; the loop stays in range because
// the array was made with the size of values. Needs the interpreter lock.
py::array_t<double> toArray(const std::vector<float>& values) {
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    auto out = array.mutable_unchecked<1>();
    for (std::size_t i = 0; i < values.size(); ++i) out(static_cast<py::ssize_t>(i)) = static_cast<double>(values[i]);
    return array;
}

// A Python integer (int, or anything with __index__ such as NumPy's), or a
// text; a number beyond int keeps its text for the refusal.
std::variant<int, std::string, NumberBeyondInt> numberOrName(const py::object& ref, const char* what) {
    if (py::isinstance<py::str>(ref)) return ref.cast<std::string>();
    // A Python bool is a subclass of int and would pass the index test, so True would mean number
    // 1; it is excluded here and ends in the type error below.
    if (!py::isinstance<py::bool_>(ref) && PyIndex_Check(ref.ptr())) {
        // PyNumber_Index returns a new reference, which the steal takes over without counting it
        // again. It is null when the object's own __index__ raised, and that exception is passed
        // on.
        const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(ref.ptr()));
        if (!number) throw py::error_already_set();
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        // The overflow flag covers numbers beyond long long, such as 2**70; the two comparisons
        // cover those that fit long long but not int. So 2147483647 is returned as a number, while
        // 2147483648 is kept as the text "2147483648".
        if (overflow == 0 && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            return static_cast<int>(value);
        }
        return NumberBeyondInt{py::str(number).cast<std::string>()};
    }
    throw py::type_error(std::string(what) + ": eine Nummer (int) oder ein Name (str)");
}

BlockRef blockRef(const py::object& ref) { return numberOrName(ref, "block"); }

ParamRef paramRef(const py::object& ref) { return numberOrName(ref, "parameter"); }

// Gives Python the tuple (number, type name, name, parameters), where parameters is a list of
// (name, value) pairs in the block's own order; a parameter's place in it plus one is its number.
py::tuple listingTuple(const BlockListing& b) {
    py::list params;
    for (const auto& [name, value] : b.Params) params.append(py::make_tuple(name, value));
    return py::make_tuple(b.Number, b.TypeName, b.Name, params);
}

py::dict run(const ScriptDiagram& diagram, std::optional<double> time, std::optional<double> step,
             std::optional<double> plotstep, std::optional<double> delay, std::shared_ptr<CancelToken> token) {
    // The run works on its own copy, so a thread that changes the diagram
    // meanwhile changes the next run, not this one.
    const ScriptDiagram snapshot = diagram;
    const RunRequest request{time, step, plotstep, delay};
    // These hold the references taken by PyErr_Fetch while the run winds down without the
    // interpreter lock; PyErr_Restore takes them back below.
    PyObject* pendingType = nullptr;
    PyObject* pendingValue = nullptr;
    PyObject* pendingTrace = nullptr;
    auto lastLook = std::chrono::steady_clock::now();
    // Called by the run without the interpreter lock; true asks it to stop. The argument is false
    // while the run still waits for the engine, so a waiting run does not show as running.
    const CancelCheck cancel = [&](bool computing) {
        if (token && computing) token->SetRunning(true);
        // The token costs just an atomic load and is looked at on every call; the interpreter's
        // signals wait for the interval below.
        if (token && token->Cancelled()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLook < kSignalCheckInterval) return false;
        lastLook = now;
        // Checking signals may run Python handlers, so the lock is needed for this check and for
        // the fetch. The exception is moved out of the interpreter because it cannot travel
        // through the engine's run; returning true stops the run instead.
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() == 0) return false;
        PyErr_Fetch(&pendingType, &pendingValue, &pendingTrace);
        return true;
    };
    RunOutput out;
    {
        py::gil_scoped_release release;
        // Declared after the release, so it is destroyed first: running is already false when this
        // thread waits for the interpreter lock again. As a destructor it also covers a run that
        // ends by a Refusal. The raw pointer stays valid because the parameter token outlives this
        // block.
        struct NotRunning {
            CancelToken* token;
            ~NotRunning() {
                if (token) token->SetRunning(false);
            }
        } notRunning{token.get()};
        out = snapshot.Run(request, cancel);
    }
    // A pending exception takes precedence over the output, which is dropped.
    if (pendingType) {
        // Ctrl-C: the run has stopped and released the engine; the
        // interrupt goes on as the interpreter raised it.
        PyErr_Restore(pendingType, pendingValue, pendingTrace);
        throw py::error_already_set();
    }
    py::dict result;
    result["t"] = toArray(out.Times);
    py::list curves;
    for (const auto& curve : out.Curves) curves.append(toArray(curve));
    result["names"] = out.CurveNames;
    result["curves"] = curves;
    result["memo"] = out.Memo;
    result["messages"] = out.Messages;
    // An empty fault text means that no fault stopped the run, and Python sees None.
    result["fault"] = out.Fault.empty() ? py::object(py::none()) : py::object(py::str(out.Fault));
    result["cancelled"] = out.Cancelled;
    return result;
}

}  // namespace
}  // namespace tavo::python

PYBIND11_MODULE(_tavo, m) {
    using namespace tavo::python;
    m.doc() = "TAVO's core and engine for scripts; use the package tavo.";
    // A Refusal thrown by the functions bound below reaches Python as TavoError with its German
    // text.
    py::register_exception<Refusal>(m, "TavoError", PyExc_Exception);

    // Held by shared_ptr so that run() shares ownership: the token survives even if Python drops
    // its last reference during the run. cancel=None arrives as a null pointer, which run() tests
    // for.
    py::class_<CancelToken, std::shared_ptr<CancelToken>>(
        m, "CancelToken",
        "Ends a run from any thread: pass it as run(cancel=...) and call cancel(). It stays cancelled until reset().")
        .def(py::init<>())
        .def("cancel", &CancelToken::Cancel, "Ends the run the token was given to at its next cycle.")
        .def("reset", &CancelToken::Reset, "Makes the token usable for the next run.")
        .def_property_readonly("cancelled", &CancelToken::Cancelled)
        .def_property_readonly("running", &CancelToken::Running,
                               "A run the token was given to is computing (from its first cycle on).");

    py::class_<ScriptDiagram>(m, "Diagram")
        .def_static(
            "load",
            [](const std::string& sim, const std::string& library) {
                std::vector<std::string> warnings;
                ScriptDiagram d = ScriptDiagram::Load(sim, library, warnings);
                return py::make_tuple(std::move(d), warnings);
            },
            py::arg("path"), py::arg("library"))
        .def_static("from_text",
                    [](const py::bytes& text, const std::string& path, const std::map<int, std::string>& names) {
                        // The text is taken as bytes and passed on undecoded, so the file's own
                        // character encoding reaches the reader unchanged.
                        return ScriptDiagram::FromText(std::string(text), path, names);
                    })
        .def("copy", [](const ScriptDiagram& d) { return ScriptDiagram(d); })
        .def("blocks",
             [](const ScriptDiagram& d) {
                 py::list list;
                 for (const BlockListing& b : d.Blocks()) list.append(listingTuple(b));
                 return list;
             })
        .def("block",
             [](const ScriptDiagram& d, const py::object& block) { return listingTuple(d.Block(blockRef(block))); })
        .def("wires",
             [](const ScriptDiagram& d) {
                 py::list list;
                 for (const WireListing& w : d.Wires()) {
                     list.append(py::make_tuple(w.FromBlock, w.FromPort, w.ToBlock, w.ToPort));
                 }
                 return list;
             })
        .def("times",
             [](const ScriptDiagram& d) {
                 const tavo::SimTimes t = d.Times();
                 py::dict times;
                 times["time"] = t.Time;
                 times["step"] = t.Step;
                 times["plotstep"] = t.PlotStep;
                 times["delay"] = t.Delay;
                 return times;
             })
        .def_property_readonly("path", &ScriptDiagram::Path)
        .def_property_readonly("type_names", &ScriptDiagram::TypeNames)
        .def("number", [](const ScriptDiagram& d, const py::object& block) { return d.Number(blockRef(block)); })
        .def("get", [](const ScriptDiagram& d, const py::object& block,
                       const py::object& param) { return d.Get(blockRef(block), paramRef(param)); })
        .def("set",
             [](ScriptDiagram& d, const py::object& block, const py::object& param, double value) {
                 // Resolving and checking touch the diagram and keep the interpreter lock. The
                 // trial may have to wait for another thread's whole run, so it gives the lock up;
                 // otherwise that run could block on its signal check while this thread waits for
                 // the engine. If the trial throws, Apply is not reached and the diagram keeps its
                 // old value.
                 const ScriptDiagram::ParamChange change = d.Prepare(blockRef(block), paramRef(param), value);
                 {
                     py::gil_scoped_release release;
                     ScriptDiagram::Try(change);
                 }
                 d.Apply(change);
             })
        .def("save", &ScriptDiagram::Save)
        .def("save_text", [](const ScriptDiagram& d) { return py::bytes(d.SaveText()); })
        .def("run", &run, py::arg("time") = py::none(), py::arg("step") = py::none(), py::arg("plotstep") = py::none(),
             py::arg("delay") = py::none(), py::arg("cancel") = py::none());

    m.def("program_folder", &ProgramFolder, "The program folder of the engine library this module uses.");
}
