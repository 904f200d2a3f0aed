// Seeded normal noise that gives the same sequence on every machine: a PCG32
// generator (64-bit state) and the Box-Muller transform, both written out.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavo {

class Pcg32 {
public:
    Pcg32(uint64_t seed = 0, uint64_t stream = 54) { reseed(seed, stream); }

    void reseed(uint64_t seed, uint64_t stream = 54) {
        state_ = 0;
        inc_ = (stream << 1u) | 1u;
        next();
        state_ += seed;
        next();
    }

    uint32_t next() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
    }

    // Uniform in (0, 1], 53 bits, never 0 so that a logarithm of it is finite.
    double uniformOpenClosed() {
        const uint64_t hi = next();
        const uint64_t lo = next();
        const uint64_t bits = ((hi << 32u) | lo) >> 11u;
        return static_cast<double>(bits + 1) * (1.0 / 9007199254740992.0);
    }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

class NoiseGenerator {
public:
    // The seed is the bit pattern of the start value, so every real start value
    // picks its own sequence and the same value always picks the same one.
    void reseed(double startValue) {
        if (startValue == 0) startValue = 0;  // -0 and +0 give one sequence
        uint64_t bits = 0;
        std::memcpy(&bits, &startValue, sizeof bits);
        pcg_.reseed(bits);
        hasSpare_ = false;
    }

    // A standard normal value.
    double nextGaussian() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        const double u1 = pcg_.uniformOpenClosed();
        const double u2 = pcg_.uniformOpenClosed();
        const double radius = std::sqrt(-2.0 * std::log(u1));
        const double angle = 6.283185307179586476925286766559 * u2;
        spare_ = radius * std::sin(angle);
        hasSpare_ = true;
        return radius * std::cos(angle);
    }

private:
    Pcg32 pcg_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

}  // namespace tavo
