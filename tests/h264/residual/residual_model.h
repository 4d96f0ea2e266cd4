// H.264 scaling and inverse transforms (clause 8.5), value by value, with each export's way of overflowing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zyn::test {

enum class Overflow {
    saturates,    // every sum, at 16 bits
    wrapsPasses,  // 8x8: the results of a pass, at 16 bits
    wrapsTerms,   // 4x4: every sum but the last, at 16 bits
    wraps32,
};

struct ResidualModel {
    using Values = std::vector<int64_t>;

    Overflow overflow;
    int qp;
    const int16_t* levelScale;  // null for the flat list

    int64_t wrap(int64_t v) const { return overflow == Overflow::wraps32 ? int32_t(v) : int16_t(v); }

    Values dequantised(Values c) const {
        for (size_t i = 0; i < c.size(); ++i) c[i] = wrap(scaled(c[i] * scaleAt(int(i)), qp, c.size() == 16 ? 4 : 6));
        return c;
    }

    int64_t residualOfDc(int64_t dc, int side) const {
        return (overflow == Overflow::wrapsTerms || (side == 8 && overflow != Overflow::wraps32) ? dc + 32
                                                                                                 : wrap(dc + 32)) >>
               6;
    }

    Values transformed(Values d, int side) const {
        for (const bool columns : {false, true})
            for (int line = 0; line < side; ++line) {
                const auto at = [&](int i) -> int64_t& { return d[columns ? side * i + line : side * line + i]; };
                Values v(side);
                for (int i = 0; i < side; ++i) v[i] = at(i);
                v = side == 4 ? pass4(v, columns) : pass8(v);
                const bool rounded = side == 4;
                for (int i = 0; i < side; ++i) at(i) = wrap(!columns ? v[i] : (rounded ? v[i] : exact(v[i] + 32)) >> 6);
            }
        return d;
    }

    // A DC block of 4, 8 or 16 values. `scale422` serves the second kind.
    Values dcValues(Values c, int32_t scale422) const {
        if (c.size() == 4) {
            const int64_t a = fit(c[0] + c[2]), b = fit(c[1] + c[3]), e = fit(c[0] - c[2]), f = fit(c[1] - c[3]);
            c = {fit(a + b), fit(a - b), fit(e + f), fit(e - f)};
            for (int64_t& v : c) {
                if (overflow == Overflow::wraps32)
                    v = wrap(v * scaleAt(0) << qp / 6) >> 5;
                else if (levelScale && qp >= 30)
                    v = wrap(fit(v * scaleAt(0)) << (qp / 6 - 5));
                else
                    v = fit(v * scaleAt(0) << qp / 6 >> 5);
            }
            return c;
        }
        const int width = int(c.size()) / 4;
        for (int y = 0; y < 4; ++y) {
            int64_t* row = &c[width * y];
            if (width == 4)
                hadamard(row, 1);
            else
                std::tie(row[0], row[1]) = std::pair(fit(row[0] + row[1]), fit(row[0] - row[1]));
        }
        for (int x = 0; x < width; ++x) hadamard(&c[x], width);
        for (int64_t& v : c) v = fit(width == 4 ? scaled(v * scaleAt(0), qp, 6) : scaled(v * scale422, qp + 3, 6));
        return c;
    }

private:
    int64_t scaleAt(int position) const {
        static constexpr int kNormAdjust[6][3] = {{10, 13, 16}, {11, 14, 18}, {13, 16, 20},
                                                  {14, 18, 23}, {16, 20, 25}, {18, 23, 29}};
        return levelScale ? levelScale[position] : 16 * kNormAdjust[qp % 6][position % 2 + position / 4 % 2];
    }

    static int64_t scaled(int64_t product, int qp, int unit) {
        return qp / 6 >= unit ? int32_t(uint64_t(product) << (qp / 6 - unit))
                              : int32_t(product + (1 << (unit - 1 - qp / 6))) >> (unit - qp / 6);
    }

    // What becomes of a sum, and of one that 16-bit forms take exactly.
    int64_t fit(int64_t v) const {
        if (overflow == Overflow::saturates) return std::clamp<int64_t>(v, INT16_MIN, INT16_MAX);
        return overflow == Overflow::wrapsPasses ? v : wrap(v);
    }
    int64_t exact(int64_t v) const { return overflow == Overflow::wraps32 ? wrap(v) : v; }

    Values pass4(const Values& d, bool last) const {
        const auto final = [&](int64_t v) { return last && overflow == Overflow::wrapsTerms ? v : fit(v); };
        const int64_t e = final(fit(d[0] + d[2]) + 32 * last), f = final(fit(d[0] - d[2]) + 32 * last);
        const int64_t g = fit((d[1] >> 1) - d[3]), h = fit(d[1] + (d[3] >> 1));
        return {final(e + h), final(f + g), final(f - g), final(e - h)};
    }

    Values pass8(const Values& d) const {
        const Values even = pass4({d[0], d[2], d[4], d[6]}, false);
        const int64_t e1 = fit(fit(fit(d[5] - d[3]) - d[7]) - (d[7] >> 1));
        const int64_t e3 = fit(fit(fit(d[1] + d[7]) - d[3]) - (d[3] >> 1));
        const int64_t e5 = fit(fit(fit(d[7] - d[1]) + d[5]) + (d[5] >> 1));
        const int64_t e7 = fit(fit(fit(d[5] + d[3]) + d[1]) + (d[1] >> 1));
        const Values odd = {fit(e7 - (e1 >> 2)), fit((e3 >> 2) - e5), fit(e3 + (e5 >> 2)), fit(e1 + (e7 >> 2))};
        Values g(8);
        for (int i = 0; i < 4; ++i) g[i] = fit(even[i] + odd[i]), g[7 - i] = fit(even[i] - odd[i]);
        return g;
    }

    void hadamard(int64_t* c, int stride) const {
        const int64_t a = fit(c[0] + c[2 * stride]), b = fit(c[0] - c[2 * stride]);
        const int64_t e = fit(c[stride] + c[3 * stride]), f = fit(c[stride] - c[3 * stride]);
        c[0] = fit(a + e), c[stride] = fit(b + f), c[2 * stride] = fit(b - f), c[3 * stride] = fit(a - e);
    }
};

}  // namespace zyn::test
