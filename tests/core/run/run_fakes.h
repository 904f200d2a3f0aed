// Test doubles for the run control: an engine that records its calls and
// serves one sample per sweep for plotters and scopes, a run window, a message
// pump and instrument windows that record what the run did to them. All of
// them write into one event log so tests can check the order across them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/block_model.h"
#include "core/run/engine_api.h"
#include "core/run/run_interfaces.h"
#include "support/numbered.h"

namespace tavo::test {

using EventLog = std::vector<std::string>;

// Prints six significant digits without trailing zeros, so 3 becomes "3" and a float 0.1 widened
// to double still becomes "0.1". Every 16-bit value comes out exact, but 1000000 turns into
// "1e+06", which expected log lines must match.
inline std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Stepping and reading are joined by a queue per block: EngStepBlock appends samples and
// EngReadSample takes them off in the same order. Stepping, sample reads and the time, fault and
// lateness queries stay out of the log, so it holds mainly the setup and control calls.
class FakeEngine : public EngineApi {
public:
    explicit FakeEngine(EventLog& log) : log_(log) {}

    // Scripted answers; every call accepts unless a test says otherwise.
    std::int16_t initAnswer = 1;
    // For this and the two hooks below, an empty function means the answer 1.
    std::function<std::int16_t(std::int16_t index)> defineAnswer;
    std::function<std::int16_t(std::int16_t index, std::int16_t param)> paramAnswer;
    std::function<std::int16_t(std::int16_t src, std::int16_t out)> connectAnswer;
    std::int16_t runAnswer = 1;   // answer of EngRun(1)
    std::int16_t stopAnswer = 0;  // answer of EngRun(0)
    // Handed out by EngRefusal as it stands. A refusing answer does not fill it, so a test that
    // scripts a refusal sets the text as well.
    std::string refusal;
    // The sample a plotter or scope queues at sweep j; by default its time.
    std::function<float(std::int16_t index, std::int64_t sweep)> signal;
    // Fault once block 0 has been stepped this often (stepped runs), or at once.
    std::optional<std::int64_t> faultAfterSweeps;
    // Takes precedence over faultAfterSweeps and carries its own text.
    std::optional<std::string> fault;
    // Used only for a fault raised through faultAfterSweeps.
    std::string faultText = "Division durch 0 in Division (Nr. 3) bei t = 1.0 s";
    // What EngLateness answers (largest, mean).
    std::optional<std::pair<double, double>> lateness;

    // State the tests read or feed.
    double step = 0.0;
    bool realTime = false;
    // Stepping does not advance this; EngTime returns whatever the test put here.
    float time = 0.0f;
    // Filled only by definitions answered with 1, so a block refused by the script never queues
    // samples.
    std::map<std::int16_t, std::int16_t> typeOf;
    std::map<std::int16_t, std::int64_t> steps;
    std::map<std::int16_t, std::deque<float>> samples;
    // Keyed by block alone: every port of a block reads the same value, and a block without an
    // entry reads 0.
    std::map<std::int16_t, float> values;
    // Counts reads that found the queue empty too, so tests can see how often the run polled.
    long readSampleCalls = 0;

    // Looks up with find, because operator[] would insert an entry and is not available in a const
    // method. A block never stepped counts as 0.
    std::int64_t sweepsOf(std::int16_t index) const {
        auto it = steps.find(index);
        return it == steps.end() ? 0 : it->second;
    }

    // Clears no state. Step counts, types and queued samples of an earlier run on the same engine
    // remain, so sweep numbers continue from there.
    std::int16_t EngInit(std::int16_t blockCount) override {
        log_.push_back("EngInit(" + num(blockCount) + ")");
        return initAnswer;
    }
    std::int16_t EngDefineBlock(std::int16_t index, std::int16_t typeCode, std::int16_t inCount, std::int16_t outCount,
                                std::int16_t parCount, std::int16_t engineInfo) override {
        log_.push_back("EngDefineBlock(" + num(index) + "," + num(typeCode) + "," + num(inCount) + "," + num(outCount) +
                       "," + num(parCount) + "," + num(engineInfo) + ")");
        std::int16_t answer = defineAnswer ? defineAnswer(index) : 1;
        // Exactly 1 counts as acceptance; another nonzero answer leaves the type unregistered.
        if (answer == 1) typeOf[index] = typeCode;
        return answer;
    }
    // The value goes only into the log, rounded to six digits by num; nothing is stored for later
    // reads.
    std::int16_t EngSetParam(std::int16_t index, std::int16_t param, double value) override {
        log_.push_back("EngSetParam(" + num(index) + "," + num(param) + "," + num(value) + ")");
        return paramAnswer ? paramAnswer(index, param) : 1;
    }
    // The hook sees just the source block and its output, so a script cannot tell two wires from
    // the same output apart.
    std::int16_t EngConnect(std::int16_t src, std::int16_t out, std::int16_t dst, std::int16_t in) override {
        log_.push_back("EngConnect(" + num(src) + "," + num(out) + "," + num(dst) + "," + num(in) + ")");
        return connectAnswer ? connectAnswer(src, out) : 1;
    }
    void EngStepBlock(std::int16_t index) override {
        // The count is taken before it is raised, so the first step of a block is sweep 0. With a
        // step of 0.1 the third call has sweep 2 and queues 0.2 by default.
        const std::int64_t sweep = steps[index]++;
        auto type = typeOf.find(index);
        // Other types are still counted in steps but queue nothing. A block that was never defined
        // is handled the same way.
        if (type != typeOf.end() && (type->second == 2 || type->second == 29)) {
            // The product is formed in double and narrowed once, so the default sample carries no
            // error summed up over the sweeps.
            samples[index].push_back(signal ? signal(index, sweep)
                                            : static_cast<float>(static_cast<double>(sweep) * step));
        }
    }
    float EngReadValue(std::int16_t index, std::int16_t port) override {
        log_.push_back("EngReadValue(" + num(index) + "," + num(port) + ")");
        return values[index];
    }
    void EngRelease() override { log_.push_back("EngRelease()"); }
    // The step kept here scales the default samples, so this call must come before stepping; with
    // the initial step of 0 all of them would be 0.
    void EngStart(double s, std::int16_t rt) override {
        log_.push_back("EngStart(" + num(s) + "," + num(rt) + ")");
        step = s;
        realTime = rt != 0;
    }
    // Any nonzero argument counts as a start and gets runAnswer. No state changes, so stepping
    // works regardless of this call.
    std::int16_t EngRun(std::int16_t run) override {
        log_.push_back("EngRun(" + num(run) + ")");
        return run ? runAnswer : stopAnswer;
    }
    // Removes one sample per call. It answers 1 when value was filled and 0 when the queue is
    // empty, in which case value keeps its old content.
    std::int16_t EngReadSample(std::int16_t index, float& value) override {
        ++readSampleCalls;
        auto& queue = samples[index];
        if (queue.empty()) return 0;
        value = queue.front();
        queue.pop_front();
        return 1;
    }
    float EngTime() override { return time; }
    void EngSetDriver(const std::string& path) override { log_.push_back("EngSetDriver(" + path + ")"); }
    void EngConfigureDriver() override { log_.push_back("EngConfigureDriver()"); }
    // With faultAfterSweeps = 3 there is no fault after two steps of block 0, and faultText from
    // the third on. A limit of 0 faults before the first step, since sweepsOf(0) is then 0. Asking
    // does not clear the fault.
    std::optional<std::string> EngFault() override {
        if (fault) return fault;
        if (faultAfterSweeps && sweepsOf(0) >= *faultAfterSweeps) return faultText;
        return std::nullopt;
    }
    std::string EngRefusal() override { return refusal; }
    std::optional<std::pair<double, double>> EngLateness() override { return lateness; }

private:
    // Held by reference: the test must keep the log alive longer than the engine. The same holds
    // for the other doubles that log.
    EventLog& log_;
};

// Memo lines, clearing, showing and hiding enter the shared log, where their order against engine
// calls can be checked. The remaining setters only update fields.
class RecordingWindow : public RunWindow {
public:
    explicit RecordingWindow(EventLog& log) : log_(log) {}

    void MemoAppend(const std::string& line) override {
        memo.push_back(line);
        log_.push_back("memo: " + line);
    }
    // Empties the memo as the user would see it, while the log keeps the earlier lines.
    void MemoClear() override {
        memo.clear();
        log_.push_back("MemoClear");
    }
    void SetGaugeMin(int v) override { gaugeMin = v; }
    void SetGaugeMax(int v) override { gaugeMax = v; }
    // Keeps the whole sequence, unlike the gauge limits, which hold just the last value. Nothing
    // is clamped to those limits.
    void SetGaugeProgress(int v) override { progress.push_back(v); }
    void SetCancelEnabled(bool e) override { cancelEnabled = e; }
    void SetCaption(const std::string& c) override { caption = c; }
    void Show() override {
        visible = true;
        log_.push_back("window Show");
    }
    void Hide() override {
        visible = false;
        log_.push_back("window Hide");
    }
    void SetTimerEnabled(bool e) override { timer = e; }
    void SetBusyCursor(bool b) override { busy = b; }
    void BringMainWindowToFront() override { ++frontCount; }

    std::vector<std::string> memo;
    int gaugeMin = 0;
    int gaugeMax = 100;
    std::vector<int> progress;
    bool cancelEnabled = false;
    std::string caption;
    bool visible = false;
    bool timer = false;
    bool busy = false;
    int frontCount = 0;

private:
    EventLog& log_;
};

// The hook gives a test a place to act in the middle of a run, whenever the run lets messages
// through.
class FakePump : public MessagePump {
public:
    void ProcessMessages() override {
        // Raised before the hook runs, so the first call passes 1.
        ++count;
        if (onPump) onPump(count);
    }
    int count = 0;
    std::function<void(int count)> onPump;
};

// Shared between the factory and the plot, so a test can still read it after the run has let go of
// the plot.
struct PlotRecord {
    std::vector<std::string> names;
    std::vector<std::vector<float>> curves;
    double axisStart = 0.0;
    double axisEnd = 0.0;
    std::string title;
    int rescales = 0;
    int shows = 0;
    int closes = 0;
};

// Positions of -1 mean that SetPosition was not called. Closing and destruction are recorded
// apart, so a test can tell a closed window from a freed one.
struct ScopeRecord {
    std::string caption;
    int left = -1;
    int top = -1;
    float sampleTime = 0.0f;
    std::vector<float> samples;
    int refreshes = 0;
    bool shown = false;
    int closes = 0;
    bool destroyed = false;
};

struct VoltRecord {
    std::string name;
    float lower = 0.0f;
    float upper = 0.0f;
    int left = -1;
    int top = -1;
    std::vector<float> values;
    bool shown = false;
    int closes = 0;
    bool destroyed = false;
};

// Works in both directions: InitPoti fills it, and a test may change value or visible to imitate
// the user.
struct PotiRecord {
    std::string title;
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    int left = -1;
    int top = -1;
    // Starts true and is changed by neither Show nor Close, so a test sets it to false to imitate
    // a window the user closed.
    bool visible = true;
    bool shown = false;
    int closes = 0;
    bool destroyed = false;
};

// Behaves like the plot data model where the run relies on it: SetPoint
// drops what lies outside the curves, SetTimeAxis spreads curve 0 evenly.
class RecordingPlot : public PlotSink {
public:
    RecordingPlot(std::shared_ptr<PlotRecord> r, EventLog& log) : r_(std::move(r)), log_(log) {}
    // Leaves one entry at index 0, so the next name appended belongs to curve 1.
    void ResetCurveNames() override { r_->names = {"Achsen"}; }
    void SetCurveName(std::int16_t index, const std::string& name) override {
        if (index < 0 || index > 40) return;
        // A name past the end is appended, whatever its index: right after a reset, index 5 would
        // land at 1. Names given in the order 1, 2, 3 end up at their own index.
        if (static_cast<std::size_t>(index) < r_->names.size())
            r_->names[static_cast<std::size_t>(index)] = name;
        else
            r_->names.push_back(name);
    }
    // Drops all earlier points and starts with zeros. Both counts must not be negative, because
    // the cast to size_t would turn -1 into a huge size.
    void AllocCurves(std::int16_t curveCount, std::int16_t pointCount) override {
        r_->curves.assign(static_cast<std::size_t>(curveCount),
                          std::vector<float>(static_cast<std::size_t>(pointCount), 0.0f));
    }
    void SetTimeAxis(double start, double end) override {
        r_->axisStart = start;
        r_->axisEnd = end;
        // The limits are recorded even without curves, but spreading needs AllocCurves first and
        // at least two points, since size - 1 is the divisor below.
        if (r_->curves.empty() || r_->curves[0].size() < 2) return;
        auto& c = r_->curves[0];
        // Both ends are included: 0 to 10 over 5 points gives 0, 2.5, 5, 7.5 and 10.
        for (std::size_t i = 0; i < c.size(); ++i) {
            c[i] =
                static_cast<float>(start + static_cast<double>(i) * (end - start) / static_cast<double>(c.size() - 1));
        }
    }
    void SetPlotTitle(const std::string& title) override { r_->title = title; }
    void SetPoint(std::int16_t curve, std::int16_t index, float value) override {
        if (curve < 0 || static_cast<std::size_t>(curve) >= r_->curves.size()) return;
        auto& c = r_->curves[static_cast<std::size_t>(curve)];
        if (index < 0 || static_cast<std::size_t>(index) >= c.size()) return;
        c[static_cast<std::size_t>(index)] = value;
    }
    // Only shortens; a negative count or one not below the size changes nothing but is logged all
    // the same. Curve 0 is cut too, so the remaining points keep their times instead of being
    // spread anew.
    void KeepPoints(std::int16_t count) override {
        for (auto& c : r_->curves)
            if (count >= 0 && static_cast<std::size_t>(count) < c.size()) c.resize(static_cast<std::size_t>(count));
        log_.push_back("plot KeepPoints " + std::to_string(count));
    }
    void Rescale() override {
        ++r_->rescales;
        log_.push_back("plot Rescale");
    }
    void Show() override {
        ++r_->shows;
        log_.push_back("plot Show");
    }
    void Close() override {
        ++r_->closes;
        log_.push_back("plot Close");
    }

private:
    std::shared_ptr<PlotRecord> r_;
    EventLog& log_;
};

class RecordingScope : public ScopeView {
public:
    explicit RecordingScope(std::shared_ptr<ScopeRecord> r) : r_(std::move(r)) {}
    // Writing here is possible because the record is shared and so still exists while the window
    // is being destroyed.
    ~RecordingScope() override { r_->destroyed = true; }
    void SetCaption(const std::string& c) override { r_->caption = c; }
    void SetPosition(int left, int top) override {
        r_->left = left;
        r_->top = top;
    }
    void SetSampleTime(float s) override { r_->sampleTime = s; }
    void AddSample(float v) override { r_->samples.push_back(v); }
    void RefreshTrace() override { ++r_->refreshes; }
    void Show() override { r_->shown = true; }
    void Close() override { ++r_->closes; }

private:
    std::shared_ptr<ScopeRecord> r_;
};

// Keeps every value shown, in order, and writes nothing to the event log itself; only its creation
// appears there.
class RecordingVolt : public VoltView {
public:
    explicit RecordingVolt(std::shared_ptr<VoltRecord> r) : r_(std::move(r)) {}
    ~RecordingVolt() override { r_->destroyed = true; }
    void SetRange(const std::string& name, float lower, float upper) override {
        r_->name = name;
        r_->lower = lower;
        r_->upper = upper;
    }
    void SetPosition(int left, int top) override {
        r_->left = left;
        r_->top = top;
    }
    void SetValue(float v) override { r_->values.push_back(v); }
    void Show() override { r_->shown = true; }
    void Close() override { ++r_->closes; }

private:
    std::shared_ptr<VoltRecord> r_;
};

class RecordingPoti : public PotiView {
public:
    explicit RecordingPoti(std::shared_ptr<PotiRecord> r) : r_(std::move(r)) {}
    ~RecordingPoti() override { r_->destroyed = true; }
    void InitPoti(const std::string& title, float value, float min, float max) override {
        r_->title = title;
        r_->value = value;
        r_->min = min;
        r_->max = max;
    }
    void SetPosition(int left, int top) override {
        r_->left = left;
        r_->top = top;
    }
    // Reads the record each time, so a value a test writes there during a run is what the run sees
    // next.
    float PotiValue() const override { return r_->value; }
    bool IsVisible() const override { return r_->visible; }
    void Show() override { r_->shown = true; }
    void Close() override { ++r_->closes; }

private:
    std::shared_ptr<PotiRecord> r_;
};

// Each Create call keeps one half of a pair, the record, and hands out the window that writes to
// it. The vectors follow creation order, so scopes[0] belongs to the first scope created.
class RecordingFactory : public InstrumentFactory {
public:
    explicit RecordingFactory(EventLog& log) : log_(log) {}

    std::shared_ptr<PlotSink> CreatePlot() override {
        plots.push_back(std::make_shared<PlotRecord>());
        log_.push_back("CreatePlot");
        return std::make_shared<RecordingPlot>(plots.back(), log_);
    }
    std::unique_ptr<ScopeView> CreateScope() override {
        scopes.push_back(std::make_shared<ScopeRecord>());
        log_.push_back("CreateScope");
        return std::make_unique<RecordingScope>(scopes.back());
    }
    std::unique_ptr<VoltView> CreateVolt() override {
        volts.push_back(std::make_shared<VoltRecord>());
        log_.push_back("CreateVolt");
        return std::make_unique<RecordingVolt>(volts.back());
    }
    std::unique_ptr<PotiView> CreatePoti() override {
        potis.push_back(std::make_shared<PotiRecord>());
        log_.push_back("CreatePoti");
        return std::make_unique<RecordingPoti>(potis.back());
    }

    // Counts windows ever created; closing or destroying one does not lower it.
    std::size_t windowCount() const { return plots.size() + scopes.size() + volts.size() + potis.size(); }

    std::vector<std::shared_ptr<PlotRecord>> plots;
    std::vector<std::shared_ptr<ScopeRecord>> scopes;
    std::vector<std::shared_ptr<VoltRecord>> volts;
    std::vector<std::shared_ptr<PotiRecord>> potis;

private:
    EventLog& log_;
};

// Diagram building for the tests: a block with its counts and parameter
// values (parameters named "P1", "P2", ...), and a wire between two ports.
inline MObject& addBlock(Diagram& d, std::int16_t refNumber, const std::string& name, int in, int out,
                         const std::vector<float>& params = {}) {
    MObject* b = d.NewObject();
    b->RefNumber = refNumber;
    b->Name = name;
    // Must precede SetParam, which fills the parameters whose number is fixed here.
    b->AllocArrays(in, out, static_cast<int>(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
        // Parameters count from 1 while the vector counts from 0: {2.5, 4} becomes parameter 1
        // "P1" = 2.5 and parameter 2 "P2" = 4.
        b->SetParam(static_cast<int>(i + 1), params[i], test::numbered("P", static_cast<long>(i + 1)));
    }
    return *b;
}

// Ports are stored exactly as given, without checking that the blocks or ports exist, so tests can
// build faulty diagrams too.
inline MLogCon& addWire(Diagram& d, int from, int fromPort, int to, int toPort) {
    MLogCon* w = d.NewConnection();
    w->FromObject = static_cast<std::int16_t>(from);
    w->FromPort = static_cast<std::int16_t>(fromPort);
    w->ToObject = static_cast<std::int16_t>(to);
    w->ToPort = static_cast<std::int16_t>(toPort);
    return *w;
}

}  // namespace tavo::test
