// The reference the engine is measured against: each shape of
// engine_shapes.h written out by hand as one classic Runge-Kutta loop over
// structure-of-arrays states, with the arithmetic the block table gives (the
// same evaluation at the same four stage times, plotter values kept as
// floats, the dead time's ring read by a cubic through the stored sweeps
// around the delayed instant). What the hand loops leave out is what a
// general engine adds: locating switches, splitting at edges, range checks,
// the op lists.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_shapes.h"

namespace tavo::bench {

// One Runge-Kutta sweep loop over n states: eval(t, pos, side, xs, dx,
// atSweep) writes the slopes at time t (pos the same in sweeps) from the
// states xs; atSweep marks the sweep's own evaluation, where the outputs
// are recorded.
template <typename Eval>
void rungeKutta(int sweeps, double h, std::vector<double>& x, Eval& eval) {
    const std::size_t n = x.size();
    std::vector<double> xs(n), acc(n), dx(n);
    double* __restrict__ px = x.data();
    double* __restrict__ ps = xs.data();
    double* __restrict__ pa = acc.data();
    double* __restrict__ pd = dx.data();
    for (int k = 0; k < sweeps; ++k) {
        const double t0 = k * h, t1 = (k + 1) * h, tm = t0 + 0.5 * h;
        const double pos = k;
        eval(t0, pos, 1, px, pd, true);
        for (std::size_t i = 0; i < n; ++i) {
            pa[i] = pd[i];
            ps[i] = px[i] + 0.5 * h * pd[i];
        }
        eval(tm, pos + 0.5, 1, ps, pd, false);
        for (std::size_t i = 0; i < n; ++i) {
            pa[i] += 2 * pd[i];
            ps[i] = px[i] + 0.5 * h * pd[i];
        }
        eval(tm, pos + 0.5, 1, ps, pd, false);
        for (std::size_t i = 0; i < n; ++i) {
            pa[i] += 2 * pd[i];
            ps[i] = px[i] + h * pd[i];
        }
        eval(t1, pos + 1, -1, ps, pd, false);
        for (std::size_t i = 0; i < n; ++i) px[i] += h / 6 * (pa[i] + pd[i]);
    }
}

inline bool reachedAt(double t, int side, double e) { return t > e || (t == e && side > 0); }

// Plotter values as the engine queues them: floats, a row per sweep.
struct PlotRows {
    explicit PlotRows(int plotters) : rows(static_cast<std::size_t>(plotters) * 64) {}
    void put(int sweepRow, int p, double v) {
        rows[static_cast<std::size_t>((sweepRow & 63) * plotters() + p)] = static_cast<float>(v);
    }
    int plotters() const { return static_cast<int>(rows.size() / 64); }
    double sum() const {
        double s = 0;
        for (float f : rows) s += f;
        return s;
    }
    std::vector<float> rows;
};

// N PID loops: states xi (integral), xd (the derivative's lag), p1, p2 (the PT2).
struct HandPidLoops {
    HandPidLoops(int loops, int plotters) : n(loops), plot(std::max(1, plotters)), plotted(plotters) {}
    int n;
    PlotRows plot;
    int plotted;
    int sweep = 0;
    PidLoopParams p;

    double run(int sweeps, double h) {
        const double kp = asFloat(p.kp), ti = asFloat(p.ti), td = asFloat(p.td), t1 = asFloat(p.t1);
        const double c0 = kp * (1 + td / t1), c1 = kp / ti, c2 = -kp * td / t1, lagC = 1 / t1;
        const double t2 = asFloat(p.t2), k2 = asFloat(p.k2), d2 = asFloat(p.d2);
        const double b0 = k2 / (t2 * t2), b1 = 1 / (t2 * t2), b2 = 2 * d2 / t2;
        const double lo = asFloat(p.lo), hi = asFloat(p.hi), stepAt = asFloat(p.stepTime);
        std::vector<double> x(4 * static_cast<std::size_t>(n), 0.0);
        const std::size_t m = static_cast<std::size_t>(n);
        auto eval = [&](double t, double, int side, const double* __restrict__ xs, double* __restrict__ dx,
                        bool atSweep) {
            const double r = reachedAt(t, side, stepAt) ? 1.0 : 0.0;
            const double *xi = xs, *xd = xs + m, *q1 = xs + 2 * m, *q2 = xs + 3 * m;
            for (std::size_t i = 0; i < m; ++i) {
                const double e = r - q1[i];
                const double u = c0 * e + c1 * xi[i] + c2 * xd[i];
                const double l = u < lo ? lo : (u > hi ? hi : u);
                dx[i] = e;
                dx[m + i] = lagC * e - lagC * xd[i];
                dx[2 * m + i] = q2[i];
                dx[3 * m + i] = b0 * l - b1 * q1[i] - b2 * q2[i];
            }
            if (atSweep) {
                for (int k = 0; k < plotted; ++k) plot.put(sweep, k, q1[k]);
                ++sweep;
            }
        };
        rungeKutta(sweeps, h, x, eval);
        return x[2 * m] + plot.sum();
    }
};

// N mixed units: one state z (the PT1) and a ring of the product per unit.
struct HandMixedUnits {
    HandMixedUnits(int units, int plotters) : n(units), plot(std::max(1, plotters)), plotted(plotters) {}
    int n;
    PlotRows plot;
    int plotted;
    int sweep = 0;
    MixedUnitParams p;

    double run(int sweeps, double h) {
        const std::size_t m = static_cast<std::size_t>(n);
        std::vector<double> w(m), sines(m), product(m);
        for (std::size_t i = 0; i < m; ++i) w[i] = 2 * kPiHere * asFloat(p.sineHz(static_cast<int>(i)));
        const double qa = asFloat(p.squareAmplitude), qf = asFloat(p.squareHz), duty = asFloat(p.duty);
        const double stepAt = asFloat(p.stepTime), gain = asFloat(p.gain);
        const double lagC0 = asFloat(p.k) / asFloat(p.t), lagC1 = 1 / asFloat(p.t);
        const double delay = asFloat(p.deadTime) / h;
        const auto cap = static_cast<std::size_t>(std::ceil(delay)) + 4;
        std::vector<double> ring(cap * m, 0.0), zeros(m, 0.0);
        int64_t last = -1;
        double sineTime = NAN;
        std::vector<double> x(m, 0.0);
        auto eval = [&](double t, double pos, int side, const double* __restrict__ z, double* __restrict__ dz,
                        bool atSweep) {
            if (t != sineTime) {
                for (std::size_t i = 0; i < m; ++i) sines[i] = std::sin(w[i] * t);
                sineTime = t;
            }
            // The square wave's edges lie on sweeps here; at one, the end of
            // a step sees the value before it.
            const double cycles = qf * (side > 0 ? t : std::nextafter(t, -HUGE_VAL));
            const double square = cycles - std::floor(cycles) < duty ? qa : -qa;
            const double step = reachedAt(t, side, stepAt) ? 1.0 : 0.0;
            // The delayed product: a cubic through the four stored sweeps
            // around it (the input has no edges between sweeps here).
            double q = pos - delay;
            const double whole = std::round(q);
            if (std::fabs(q - whole) < 1e-9) q = whole;
            const auto j = static_cast<int64_t>(std::floor(q));
            const double f = q - static_cast<double>(j);
            const double w[4] = {-f * (f - 1) * (f - 2) / 6, (f + 1) * (f - 1) * (f - 2) / 2,
                                 -(f + 1) * f * (f - 2) / 2, (f + 1) * f * (f - 1) / 6};
            const double* rows[4];
            for (int r = 0; r < 4; ++r) {
                const int64_t jr = j - 1 + r;
                rows[r] = jr >= 0 && jr <= last ? &ring[static_cast<std::size_t>(jr % static_cast<int64_t>(cap)) * m]
                                                : zeros.data();
            }
            for (std::size_t i = 0; i < m; ++i) {
                product[i] = (sines[i] + square) * step;
                const double dead =
                    q < 0 ? 0.0
                          : (f == 0 ? rows[1][i]
                                    : w[0] * rows[0][i] + w[1] * rows[1][i] + w[2] * rows[2][i] + w[3] * rows[3][i]);
                dz[i] = lagC0 * dead - lagC1 * z[i];
            }
            if (atSweep) {
                for (int k = 0; k < plotted; ++k) plot.put(sweep, k, gain * z[k]);
                ++last;
                std::copy(product.begin(), product.end(),
                          ring.begin() + static_cast<std::ptrdiff_t>(
                                             static_cast<std::size_t>(last % static_cast<int64_t>(cap)) * m));
                ++sweep;
            }
        };
        rungeKutta(sweeps, h, x, eval);
        return x[0] + plot.sum();
    }
    static constexpr double kPiHere = 3.14159265358979323846;
};

// N PI loops: states xi (the integral) and z (the PT1).
struct HandPiLoops {
    explicit HandPiLoops(int loops) : n(loops), plot(1) {}
    int n;
    PlotRows plot;
    int sweep = 0;
    PiLoopParams p;

    double run(int sweeps, double h) {
        const std::size_t m = static_cast<std::size_t>(n);
        const double kp = asFloat(p.kp), kpTi = kp / asFloat(p.ti);
        const double c0 = asFloat(p.k) / asFloat(p.t), c1 = 1 / asFloat(p.t), stepAt = asFloat(p.stepTime);
        std::vector<double> x(2 * m, 0.0);
        auto eval = [&](double t, double, int side, const double* __restrict__ xs, double* __restrict__ dx,
                        bool atSweep) {
            const double r = reachedAt(t, side, stepAt) ? 1.0 : 0.0;
            const double *xi = xs, *z = xs + m;
            for (std::size_t i = 0; i < m; ++i) {
                const double e = r - z[i];
                const double u = kp * e + kpTi * xi[i];
                dx[i] = e;
                dx[m + i] = c0 * u - c1 * z[i];
            }
            if (atSweep) plot.put(sweep++, 0, z[0]);
        };
        rungeKutta(sweeps, h, x, eval);
        return x[m] + plot.sum();
    }
};

// A sine through a chain of PT1 blocks with gain 1: x_i' = (x_(i-1) - x_i)/T.
struct HandChain {
    PlotRows plot{1};
    int sweep = 0;

    double run(int sweeps, double h) {
        const std::size_t m = kChainLength;
        const double c = 1 / asFloat(kChainT);
        const double w = 2 * 3.14159265358979323846;
        double sineTime = NAN, sine = 0;
        std::vector<double> x(m, 0.0);
        auto eval = [&](double t, double, int, const double* __restrict__ xs, double* __restrict__ dx, bool atSweep) {
            if (t != sineTime) {
                sine = std::sin(w * t);
                sineTime = t;
            }
            dx[0] = c * (sine - xs[0]);
            for (std::size_t i = 1; i < m; ++i) dx[i] = c * (xs[i - 1] - xs[i]);
            if (atSweep) plot.put(sweep++, 0, xs[m - 1]);
        };
        rungeKutta(sweeps, h, x, eval);
        return x[m - 1] + plot.sum();
    }
};

// The hand loop of a shape of allShapes(), by its name: `sweeps` sweeps of h.
inline double runHandLoop(const Shape& s, int sweeps) {
    const double h = s.step;
    if (s.name == "pid_loop") return HandPidLoops(1, 1).run(sweeps, h);
    if (s.name == "pid_loops_100") return HandPidLoops(100, kMaxPlotters).run(sweeps, h);
    if (s.name == "mixed_10") return HandMixedUnits(10, 10).run(sweeps, h);
    if (s.name == "pi_loops_1000") return HandPiLoops(1000).run(sweeps, h);
    if (s.name == "blocks_10000")
        return HandPidLoops(kLargePidLoops, kMaxPlotters / 2).run(sweeps, h) +
               HandMixedUnits(kLargeMixedUnits, kMaxPlotters / 2).run(sweeps, h);
    return HandChain().run(sweeps, h);
}

}  // namespace tavo::bench
