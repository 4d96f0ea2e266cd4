// H.264 scaling and inverse transforms (clause 8.5), value by value, with each export's way of overflowing.
#pragma once

#include "tests/h264/residual/transform_model.h"

namespace zyn::test {

enum class Overflow {
    saturates,    // every sum, at 16 bits
    wrapsPasses,  // 8x8: the results of a pass, at 16 bits
    wrapsTerms,   // 4x4: every sum but the last, at 16 bits
    wraps32,
};

// The arithmetic of one export at one QP. Values are 64 bits wide, so a sum stays exact until fit
// or wrap cuts it down, and `overflow` decides where that happens.
struct ResidualModel {
    using Values = transforms::Values;

    Overflow overflow;
    int qp;
    const int16_t* levelScale;  // null for the flat list

    // Every kind but wraps32 is cut to 16 bits here, even the saturating one: 40000 becomes
    // -25536.
    int64_t wrap(int64_t v) const { return overflow == Overflow::wraps32 ? int32_t(v) : int16_t(v); }

    Values dequantised(Values c) const {
        // With the flat list at QP 28, a first coefficient of 3 gives 3 * 256 = 768, and the shift
        // is 28 / 6 - 4 = 0.
        for (size_t i = 0; i < c.size(); ++i) c[i] = wrap(scaled(c[i] * scaleAt(int(i)), qp, c.size() == 16 ? 4 : 6));
        return c;
    }

    int64_t residualOfDc(int64_t dc, int side) const {
        // A DC of 32750 shows the difference: the exact sum 32782 gives 512, while the wrapped
        // one, -32754, gives -512.
        return (overflow == Overflow::wrapsTerms || (side == 8 && overflow != Overflow::wraps32) ? dc + 32
                                                                                                 : wrap(dc + 32)) >>
               6;
    }

    Values transformed(const Values& d, int side) const {
        using namespace transforms;
        const Fit sums = [this](int64_t v) { return fit(v); }, narrowed = [this](int64_t v) { return wrap(v); };
        const Pass pass = side == 4 ? inverse4(0) : inverse8<OddTerms::leftToRight>;
        // Narrowing the rows matters for wrapsPasses, whose sums are left exact. For the other
        // kinds the results already fit.
        const Pass rows = [&](const Values& row, const Fit&) { return fitted(pass(row, sums), narrowed); };
        // A 4x4 block gets its rounding of 32 inside the column pass, before the last sums, where
        // it can overflow. An 8x8 block gets it afterwards, through wideSum.
        const Pass columns = side == 4 ? inverse4(32, overflow == Overflow::wrapsTerms ? exact : sums) : pass;
        return fitted(transform(d, sums, rows, columns),
                      [&](int64_t v) { return wrap((side == 4 ? v : wideSum(v + 32)) >> 6); });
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
        // The block of 8 is shifted for qp + 3, while scaleAt goes by qp, so its factor has to
        // come from the caller.
        for (int64_t& v : c) v = fit(width == 4 ? scaled(v * scaleAt(0), qp, 6) : scaled(v * scale422, qp + 3, 6));
        return c;
    }

private:
    int64_t scaleAt(int position) const {
        return levelScale ? levelScale[position] : 16 * transforms::normAdjust4x4(qp, position);
    }

    static int64_t scaled(int64_t product, int qp, int unit) {
        // Below the unit the shift goes right and rounds: at QP 10 with unit 4, a product of 20
        // gives (20 + 4) >> 3 = 3.
        return qp / 6 >= unit ? int32_t(uint64_t(product) << (qp / 6 - unit))
                              : int32_t(product + (1 << (unit - 1 - qp / 6))) >> (unit - qp / 6);
    }

    // What becomes of a sum, and of one that 16-bit forms take exactly.
    int64_t fit(int64_t v) const {
        if (overflow == Overflow::saturates) return saturate16(v);
        return overflow == Overflow::wrapsPasses ? v : wrap(v);
    }
    int64_t wideSum(int64_t v) const { return overflow == Overflow::wraps32 ? wrap(v) : v; }

    void hadamard(int64_t* c, int stride) const {
        // All four inputs are read before any is written, so the transform can work in place on a
        // row or a column.
        const int64_t a = fit(c[0] + c[2 * stride]), b = fit(c[0] - c[2 * stride]);
        const int64_t e = fit(c[stride] + c[3 * stride]), f = fit(c[stride] - c[3 * stride]);
        c[0] = fit(a + e), c[stride] = fit(b + f), c[2 * stride] = fit(b - f), c[3 * stride] = fit(a - e);
    }
};

}  // namespace zyn::test
