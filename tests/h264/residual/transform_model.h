// The H.264 transforms and scale factors as plain formulas, and the means to call an export on a block.
#pragma once

#include <functional>

#include "tests/support/support.h"

namespace zyn::test::transforms {

using Values = std::vector<int64_t>;

// What becomes of each sum.
using Fit = std::function<int64_t(int64_t)>;
inline int64_t exact(int64_t v) { return v; }

// {entry(0), ..., entry(size - 1)}
inline Values generate(size_t size, const std::function<int64_t(int)>& entry) {
    Values all(size);
    for (size_t i = 0; i < size; ++i) all[i] = entry(int(i));
    return all;
}

inline Values fitted(const Values& block, const Fit& fit) {
    return generate(block.size(), [&](int p) { return fit(block[p]); });
}

// One-dimensional transforms.
using Pass = std::function<Values(const Values&, const Fit&)>;

inline Values forward4(const Values& x, const Fit& f) {
    const int64_t s03 = f(x[0] + x[3]), s12 = f(x[1] + x[2]), d03 = f(x[0] - x[3]), d12 = f(x[1] - x[2]);
    return fitted({s03 + s12, f(2 * d03) + d12, s03 - s12, f(d03 - d12) - d12}, f);
}

inline Values forward8(const Values& p, const Fit& f) {
    const Values a = generate(8, [&](int i) { return f(i < 4 ? p[i] + p[7 - i] : p[i - 4] - p[11 - i]); });
    const auto more = [&](int i) { return f(a[i] + (a[i] >> 1)); };
    const Values b = fitted({a[0] + a[3], a[1] + a[2], a[0] - a[3], a[1] - a[2], f(a[5] + a[6]) + more(4),
                             f(a[4] - a[7]) - more(6), f(a[4] + a[7]) - more(5), f(a[5] - a[6]) + more(7)},
                            f);
    return fitted({b[0] + b[1], b[4] + (b[7] >> 2), b[2] + (b[3] >> 1), b[5] + (b[6] >> 2), b[0] - b[1],
                   b[6] - (b[5] >> 2), (b[2] >> 1) - b[3], (b[4] >> 2) - b[7]},
                  f);
}

// `last`, if there is one, takes the place of `fit` from the rounding on.
inline Pass inverse4(int rounding, const Fit& last = {}) {
    return [=](const Values& d, const Fit& fit) {
        const Fit& end = last ? last : fit;
        const int64_t e = end(fit(d[0] + d[2]) + rounding), f = end(fit(d[0] - d[2]) + rounding);
        const int64_t g = fit((d[1] >> 1) - d[3]), h = fit(d[1] + (d[3] >> 1));
        return fitted({e + h, f + g, f - g, e - h}, end);
    };
}

// Sums that saturate show whether an odd term is a ± (d + (d >> 1)) or is summed from left to right.
enum class OddTerms { bracketed, leftToRight };

template <OddTerms Order = OddTerms::bracketed>
Values inverse8(const Values& d, const Fit& fit) {
    const auto odd = [&](int64_t a, int sign, int i) {
        return Order == OddTerms::bracketed ? fit(a) + sign * fit(d[i] + (d[i] >> 1))
                                            : fit(fit(a) + sign * d[i]) + sign * (d[i] >> 1);
    };
    const Values e = fitted({d[0] + d[4], odd(d[5] - d[3], -1, 7), d[0] - d[4], odd(d[7] + d[1], -1, 3),
                             (d[2] >> 1) - d[6], odd(d[7] - d[1], 1, 5), d[2] + (d[6] >> 1), odd(d[5] + d[3], 1, 1)},
                            fit);
    const Values f = fitted({e[0] + e[6], e[1] + (e[7] >> 2), e[2] + e[4], e[3] + (e[5] >> 2), e[2] - e[4],
                             (e[3] >> 2) - e[5], e[0] - e[6], e[7] - (e[1] >> 2)},
                            fit);
    return fitted(
        {f[0] + f[7], f[2] + f[5], f[4] + f[3], f[6] + f[1], f[6] - f[1], f[4] - f[3], f[2] - f[5], f[0] - f[7]}, fit);
}

inline Values hadamard(const Values& x, const Fit&) {
    if (x.size() == 2) return {x[0] + x[1], x[0] - x[1]};
    return {x[0] + x[1] + x[2] + x[3], x[0] + x[1] - x[2] - x[3], x[0] - x[1] - x[2] + x[3], x[0] - x[1] + x[2] - x[3]};
}

// Rows, then columns, of a block of 4, 8, 16 or 64 values. Without a second pass the first serves for both.
inline Values transform(Values block, const Fit& fit, const Pass& rows, const Pass& columns = {}) {
    const int width = block.size() == 64 ? 8 : block.size() == 16 ? 4 : 2, height = int(block.size()) / width;
    const auto apply = [&](const Pass& pass, int first, int count, int step) {
        const Values line = pass(generate(count, [&](int i) { return block[first + i * step]; }), fit);
        for (int i = 0; i < count; ++i) block[first + i * step] = line[i];
    };
    for (int y = 0; y < height; ++y) apply(rows, y * width, width, 1);
    for (int x = 0; x < width; ++x) apply(columns ? columns : rows, x, height, width);
    return block;
}

inline int normAdjust4x4(int qp, int position) {
    constexpr int kByOddCoordinates[6][3] = {{10, 13, 16}, {11, 14, 18}, {13, 16, 20},
                                             {14, 18, 23}, {16, 20, 25}, {18, 23, 29}};
    return kByOddCoordinates[qp % 6][position % 2 + position / 4 % 2];
}

// Undoes normAdjust and the gain of the two transforms, which is 4 in an even row or column and 5 in an odd one.
inline int forwardFactor4x4(int qp, int position) {
    const int gain = normAdjust4x4(qp, position) * (4 + position % 2) * (4 + position / 4 % 2);
    return ((1 << 21) + gain / 2) / gain;
}

inline int64_t quantised(int64_t c, int64_t factor, int64_t offset, int shift) {
    return (c < 0 ? -1 : 1) * ((std::abs(c) * factor + offset) >> shift);
}

// Values within -peak..peak, of any shape and scale, often with many zeros.
inline Values randomValues(Random& random, int size, int64_t peak) {
    if (!random.oneIn(3)) peak = std::max<int64_t>(1, peak >> random.between(0, 12));
    Values block = random.values<int64_t>(size, 1, random.pick(kShapes), -peak, peak);
    const int sparseness = random.pick({1, 1, 2, size});
    for (int64_t& value : block) value = random.oneIn(sparseness) ? value : 0;
    return block;
}

// A block against one guard page or the other, which passes for a pointer.
template <class Value>
struct Guarded : Buffer<Value> {
    Guarded(Random& random, const Values& values)
        : Buffer<Value>(std::vector<Value>(values.begin(), values.end()), {random.oneIn(2)}) {}

    operator Value*() const { return this->data(); }
    Values operator*() const { return {this->data(), this->data() + this->size()}; }
};

}  // namespace zyn::test::transforms
