// Seeded input that is the same on every platform.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace zyn::test {

enum class Shape {
    smooth,    // neighbours differ little, so that filters with thresholds act
    noise,     // uniform over the range
    extremes,  // only the two ends of the range, so that intermediates peak
};
inline constexpr Shape kShapes[] = {Shape::smooth, Shape::noise, Shape::extremes};

class Random {
public:
    explicit Random(uint64_t seed = 1) : state_(seed) {}

    // SplitMix64.
    uint32_t bits() {
        uint64_t z = state_ += 0x9E3779B97F4A7C15;
        z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9;
        z = (z ^ z >> 27) * 0x94D049BB133111EB;
        return uint32_t((z ^ z >> 31) >> 32);
    }

    // Both ends included.
    int32_t between(int64_t lowest, int64_t highest) { return int32_t(lowest + bits() % (highest - lowest + 1)); }

    bool oneIn(int chances) { return between(1, chances) == 1; }

    template <class Range>
    auto pick(const Range& choices) {
        return std::begin(choices)[between(0, std::ssize(choices) - 1)];
    }

    template <class Value>
    Value pick(std::initializer_list<Value> choices) {
        return pick<std::initializer_list<Value>>(choices);
    }

    // `width` x `height` values, row by row.
    template <class Value>
    std::vector<Value> values(int width, int height, Shape shape, int64_t lowest, int64_t highest) {
        std::vector<Value> all(size_t(width) * size_t(height));
        const int64_t start = between(lowest, highest), drift = std::max<int64_t>(1, (highest - lowest) / 80);
        for (size_t i = 0; i < all.size(); ++i) {
            if (shape == Shape::smooth) {
                const int64_t above = i >= size_t(width) ? all[i - width] : i ? all[i - 1] : start;
                const int64_t left = i % width ? all[i - 1] : above, sum = above + left + between(0, 1);
                all[i] = Value(std::clamp((sum >> 1) + between(-drift, drift), lowest, highest));
            } else {
                all[i] = Value(shape == Shape::noise ? between(lowest, highest) : oneIn(2) ? lowest : highest);
            }
        }
        return all;
    }

private:
    uint64_t state_;
};

}  // namespace zyn::test
