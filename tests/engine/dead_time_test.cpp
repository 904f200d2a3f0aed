// Totzeit against continuous references (tools/references/edges_and_switches.py,
// kept in data/dead_time_reference.txt): an edge of the input comes out as
// an edge at its own time plus the delay, located like a source edge, and
// between edges the delayed curve is the input's to the integration's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;

double typed(double value) { return static_cast<double>(static_cast<float>(value)); }

// Rows of data/dead_time_reference.txt on its 1 ms grid.
class DelayReference {
public:
    DelayReference() {
        std::ifstream in(std::string(TAVO_ENGINE_DATA_DIR) + "/dead_time_reference.txt");
        EXPECT_TRUE(in);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::vector<double> row;
            for (double v; fields >> v;) row.push_back(v);
            rows_.push_back(row);
        }
    }
    enum Column { kStep = 1, kStepPt1, kSine, kSinePt1, kSineHalfway, kLoop };
    double at(double t, Column c) const {
        const auto row = static_cast<std::size_t>(std::llround(t / 1e-3));
        EXPECT_NEAR(rows_.at(row).at(0), t, 1e-9);
        return rows_.at(row).at(c);
    }
    double end() const { return rows_.back().at(0); }

private:
    std::vector<std::vector<double>> rows_;
};

const DelayReference& reference() {
    static const DelayReference r;
    return r;
}

struct Watch {
    int block;
    DelayReference::Column column;
};

// Runs to the reference's end and returns, per watched block, the largest
// distance of its output from the reference at the sweeps.
std::vector<double> largestErrors(Engine& engine, double h, const std::vector<Watch>& watched) {
    std::vector<double> worst(watched.size(), 0.0);
    const auto sweeps = static_cast<int>(std::llround(reference().end() / h));
    for (int k = 0; k <= sweeps; ++k) {
        engine.computeSweep();
        for (std::size_t i = 0; i < watched.size(); ++i)
            worst[i] = std::max(
                worst[i], std::fabs(engine.readValue(watched[i].block, 0) - reference().at(k * h, watched[i].column)));
    }
    EXPECT_FALSE(engine.fault(nullptr));
    return worst;
}

const double kDelay = typed(0.2505);

TEST(DeadTime, StepComesOutAtItsTimePlusTheDelayAndALagBehindFollowsIt) {
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int step = d.add(B::Sprung, {0.25, 0, 1});
        const int dead = d.add(B::Totzeit, {kDelay});
        const int lag = d.add(B::Pt1, {1, typed(0.5)});
        d.wire(step, 0, dead, 0);
        d.wire(dead, 0, lag, 0);
        Engine engine;
        d.start(engine, h);
        const auto sweepOf = [h](double t) { return static_cast<int>(std::llround(t / h)); };
        // y(0.5) = u(0.2495) = 0: the step has not come through yet.
        for (int k = 0; k <= sweepOf(0.5); ++k) engine.computeSweep();
        EXPECT_EQ(engine.readValue(dead, 0), 0.0) << "h = " << h;
        Engine fresh;
        d.start(fresh, h);
        const auto worst = largestErrors(fresh, h, {{dead, DelayReference::kStep}, {lag, DelayReference::kStepPt1}});
        EXPECT_LE(worst[0], 1e-6) << "h = " << h;
        EXPECT_LE(worst[1], 1e-6) << "h = " << h;
        std::printf("delayed step, h = %g: Totzeit %.3g, PT1 behind %.3g\n", h, worst[0], worst[1]);
    }
}

TEST(DeadTime, SmoothInputIsDelayedToTheIntegrationsOrder) {
    const struct {
        double h;
        double limit;
    } cases[] = {{1e-3, 1e-6}, {1e-2, 1e-5}};
    for (const auto& c : cases) {
        DiagramBuilder d;
        const int sine = d.add(B::Sinus, {1, 1, 0, 0});
        const int branch = d.add(B::Verzweigung3);
        const int dead = d.add(B::Totzeit, {kDelay});
        const int lag = d.add(B::Pt1, {1, typed(0.1)});
        // The same sine half a sweep off the grid at 10 ms, where a straight
        // line between sweeps is worst.
        const int halfway = d.add(B::Totzeit, {typed(0.255)});
        const int end = d.add(B::Abschluss);
        const int plot = d.add(B::Plotter);
        d.wire(sine, 0, branch, 0);
        d.wire(branch, 0, dead, 0);
        d.wire(dead, 0, lag, 0);
        d.wire(branch, 1, halfway, 0);
        d.wire(halfway, 0, end, 0);
        d.wire(branch, 2, plot, 0);
        Engine engine;
        d.start(engine, c.h);
        const auto worst = largestErrors(
            engine, c.h,
            {{dead, DelayReference::kSine}, {lag, DelayReference::kSinePt1}, {halfway, DelayReference::kSineHalfway}});
        for (double w : worst) EXPECT_LE(w, c.limit) << "h = " << c.h;
        std::printf("delayed sine, h = %g: Totzeit %.3g, PT1 behind %.3g, Totzeit half a sweep off %.3g\n", c.h,
                    worst[0], worst[1], worst[2]);
    }
}

TEST(DeadTime, EdgePassesThroughTwoDelaysInARow) {
    // A step at 0.2003 s through 0.1001 s and 0.15005 s: at 0.45045 s, between sweeps.
    const double te = typed(0.2003), t1 = typed(0.1001), t2 = typed(0.15005), lagT = typed(0.5);
    const double edge = te + t1 + t2;
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int step = d.add(B::Sprung, {te, 0, 1});
        const int first = d.add(B::Totzeit, {t1});
        const int second = d.add(B::Totzeit, {t2});
        const int lag = d.add(B::Pt1, {1, lagT});
        d.wire(step, 0, first, 0);
        d.wire(first, 0, second, 0);
        d.wire(second, 0, lag, 0);
        Engine engine;
        d.start(engine, h);
        double worstStep = 0, worstLag = 0;
        for (int k = 0; k <= static_cast<int>(std::llround(1.0 / h)); ++k) {
            engine.computeSweep();
            const double t = k * h;
            worstStep = std::max(worstStep, std::fabs(engine.readValue(second, 0) - (t >= edge ? 1.0 : 0.0)));
            const double lagValue = t >= edge ? 1 - std::exp(-(t - edge) / lagT) : 0.0;
            worstLag = std::max(worstLag, std::fabs(engine.readValue(lag, 0) - lagValue));
        }
        EXPECT_EQ(worstStep, 0.0) << "h = " << h;
        EXPECT_LE(worstLag, 1e-6) << "h = " << h;
    }
}

TEST(DeadTime, DelayShorterThanTheStepStillPutsTheEdgeAtItsTime) {
    // A step at 0.2503 s delayed by 0.0041 s: the edge and its delayed copy
    // at 0.2544 s lie in the same 10 ms interval.
    const double te = typed(0.2503), tt = typed(0.0041), lagT = typed(0.5);
    DiagramBuilder d;
    const int step = d.add(B::Sprung, {te, 0, 1});
    const int dead = d.add(B::Totzeit, {tt});
    const int lag = d.add(B::Pt1, {1, lagT});
    d.wire(step, 0, dead, 0);
    d.wire(dead, 0, lag, 0);
    Engine engine;
    d.start(engine, 0.01);
    double worstStep = 0, worstLag = 0;
    for (int k = 0; k <= 60; ++k) {
        engine.computeSweep();
        const double t = k * 0.01;
        worstStep = std::max(worstStep, std::fabs(engine.readValue(dead, 0) - (t >= te + tt ? 1.0 : 0.0)));
        const double lagValue = t >= te + tt ? 1 - std::exp(-(t - te - tt) / lagT) : 0.0;
        worstLag = std::max(worstLag, std::fabs(engine.readValue(lag, 0) - lagValue));
    }
    EXPECT_EQ(worstStep, 0.0);
    EXPECT_LE(worstLag, 1e-6);
}

TEST(DeadTime, SwitchOfARelayComesOutDelayedByTheDelay) {
    // The relay loop of the switch references, its relay's output also
    // through a Totzeit: at every sweep that shows the relay as it was Tt before.
    std::vector<double> switches;
    {
        std::ifstream in(std::string(TAVO_ENGINE_DATA_DIR) + "/relay_loop_switches.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') switches.push_back(std::stod(line));
    }
    ASSERT_GT(switches.size(), 10u);
    auto relayAt = [&](double t) {  // on from 0, off after the first switch, ...
        const auto passed = std::upper_bound(switches.begin(), switches.end(), t) - switches.begin();
        return passed % 2 == 0 ? 2.0 : 0.0;
    };
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int one = d.add(B::Konstante, {1});
        const int diff = d.add(B::Differenz);
        const int relay = d.add(B::Zweipunktglied, {typed(0.1), typed(-0.1), 2, 0});
        const int branch = d.add(B::Verzweigung);
        const int lag1 = d.add(B::Pt1, {1, typed(0.5)});
        const int lag2 = d.add(B::Pt1, {1, typed(0.2)});
        const int dead = d.add(B::Totzeit, {kDelay});
        const int end = d.add(B::Abschluss);
        d.wire(one, 0, diff, 0);
        d.wire(diff, 0, relay, 0);
        d.wire(relay, 0, branch, 0);
        d.wire(branch, 0, lag1, 0);
        d.wire(lag1, 0, lag2, 0);
        d.wire(lag2, 0, diff, 1);
        d.wire(branch, 1, dead, 0);
        d.wire(dead, 0, end, 0);
        Engine engine;
        d.start(engine, h);
        int wrong = 0;
        for (int k = 0; k <= static_cast<int>(std::llround(5.0 / h)); ++k) {
            engine.computeSweep();
            const double t = k * h;
            // Sweeps within 1e-6 s of a delayed switch may fall either way.
            const bool near = std::any_of(switches.begin(), switches.end(),
                                          [&](double s) { return std::fabs(t - kDelay - s) < 1e-6; });
            const double expected = t < kDelay ? 0.0 : relayAt(t - kDelay);
            if (!near && engine.readValue(dead, 0) != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "h = " << h;
    }
}

TEST(DeadTime, ParameterChangeDuringTheRunComesOutAsAnEdge) {
    // The constant goes from 1 to 2 at the sweep after the change, 0.11 s;
    // the delayed value follows at 0.1355 s and holds both values exactly.
    const double tt = typed(0.0255);
    DiagramBuilder d;
    const int value = d.add(B::Konstante, {1});
    const int dead = d.add(B::Totzeit, {tt});
    const int end = d.add(B::Abschluss);
    d.wire(value, 0, dead, 0);
    d.wire(dead, 0, end, 0);
    Engine engine;
    d.start(engine, 0.01);
    for (int k = 0; k <= 10; ++k) engine.computeSweep();
    ASSERT_TRUE(engine.setParam(value, 0, 2));
    for (int k = 11; k <= 30; ++k) {
        engine.computeSweep();
        const double t = k * 0.01;
        EXPECT_EQ(engine.readValue(dead, 0), t < 0.11 + tt ? 1.0 : 2.0) << "t = " << t;
    }
}

TEST(DeadTime, ClosedLoopThroughADelayFollowsTheContinuousLoop) {
    const struct {
        double h;
        double limit;
    } cases[] = {{1e-3, 1e-8}, {1e-2, 1e-8}};
    for (const auto& c : cases) {
        DiagramBuilder d;
        const int step = d.add(B::Sprung, {typed(0.1), 0, 1});
        const int diff = d.add(B::Differenz);
        const int pi = d.add(B::PiRegler, {typed(0.5), typed(1)});
        const int lag = d.add(B::Pt1, {1, typed(0.5)});
        const int branch = d.add(B::Verzweigung);
        const int dead = d.add(B::Totzeit, {typed(0.3)});
        const int plot = d.add(B::Plotter);
        d.wire(step, 0, diff, 0);
        d.wire(diff, 0, pi, 0);
        d.wire(pi, 0, lag, 0);
        d.wire(lag, 0, branch, 0);
        d.wire(branch, 0, dead, 0);
        d.wire(dead, 0, diff, 1);
        d.wire(branch, 1, plot, 0);
        Engine engine;
        d.start(engine, c.h);
        const auto worst = largestErrors(engine, c.h, {{lag, DelayReference::kLoop}});
        EXPECT_LE(worst[0], c.limit) << "h = " << c.h;
        std::printf("loop through a delay, h = %g: PT1 %.3g\n", c.h, worst[0]);
    }
}

}  // namespace
}  // namespace tavo::test
