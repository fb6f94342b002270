#pragma once
// A small seeded random source (SplitMix64) for what a run draws: the pauses
// of random intervals and the places of catch trials, and the answers of
// simulated subjects. Its own arithmetic, not the standard distributions,
// so a seed gives the same sequence on every build.
//
// Threading: one owner; never shared, never global.
#include <cstdint>

namespace tonmark {

class RandomSource {
  public:
    explicit RandomSource(uint64_t seed = 0) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform in [lo, hi); lo when hi <= lo.
    double Between(double lo, double hi) { return hi > lo ? lo + (hi - lo) * Uniform() : lo; }
    // True with probability p.
    bool Chance(double p) { return Uniform() < p; }

  private:
    uint64_t state_;
};

} // namespace tonmark
