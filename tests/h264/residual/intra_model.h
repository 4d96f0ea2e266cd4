// H.264 intra prediction, sample by sample, in the terms of clause 8.3.
#pragma once

#include <map>

#include "tests/support/support.h"

namespace zyn::test {

// Callers fill this by position, so the order of the members must stay as it is.
struct Neighbours {
    bool top, left, topLeft, topRight;
};

// Predicts the block whose first sample is (x0, y0).
template <class Sample>
struct IntraModel {
    // Prediction writes through this reference although it is const, and the plane must outlive
    // the model.
    const Plane<Sample>& picture;
    int x0, y0;
    Neighbours has;
    int bitDepth = 8;

    // A 4x4 or 8x8 block. Returns whether the mode went without a neighbour that it needs.
    bool predictBlock(int side, int mode) const {
        std::map<int, int> top, left;
        for (int i = 0; i < side; ++i) {
            top[i] = has.top ? at(i, -1) : middle();
            left[i] = has.left ? at(-1, i) : middle();
        }
        // Missing top-right samples repeat the last top one, which is already the middle value,
        // 128 at 8 bits, when the top is missing too.
        for (int i = side; i < 2 * side; ++i) top[i] = has.topRight ? at(i, -1) : top[side - 1];
        top[-1] = left[-1] = has.topLeft ? at(-1, -1) : middle();
        if (side == 8) {
            // The filtered corner is worked out first, since it needs the unfiltered top[0] and
            // left[0]. The corner stands in for a missing side: corner 100, top[0] 120 and no left
            // give (200 + 120 + 100 + 2) / 4 = 105.
            const int corner = top[-1];
            const int filteredCorner =
                (2 * corner + (has.top ? top[0] : corner) + (has.left ? left[0] : corner) + 2) / 4;
            if (has.top) top = filtered(top, 16);
            if (has.left) left = filtered(left, 8);
            // filtered() returns no index -1, but directional() reads it for every sample, so the
            // corner has to be put back.
            top[-1] = left[-1] = has.topLeft ? filteredCorner : corner;
        }
        int sum = 0;
        for (int i = 0; i < side; ++i) sum += has.top * top[i] + has.left * left[i];
        fill(side, side, [&](int x, int y) {
            return mode == 2 ? mean(sum, side * (has.top + has.left)) : directional(mode, side, top, left, x, y);
        });
        // The block has been written by now, with middle values in place of absent edges. A
        // missing top-right does not count here, because it was replaced above.
        if (mode >= 4 && mode <= 6) return !(has.top && has.left && has.topLeft);
        return mode == 1 || mode == 8 ? !has.left : mode != 2 && !has.top;
    }

    // 16x16 luma, or chroma of width 8.
    ZynStatus predictWhole(int width, int height, int mode, bool hasLowerLeft) const {
        if (mode < 0 || mode > 3) return zynStatusOutOfRange;
        // Luma and chroma number the modes differently: mode 0 is vertical for luma but the mean
        // for chroma.
        const char kind = (width == 16 ? "VHDP" : "DHVP")[mode];
        if ((kind == 'V' && !has.top) || (kind == 'H' && !has.left) ||
            (kind == 'P' && !(has.top && has.left && has.topLeft)))
            return zynStatusNeighbourMissing;
        fill(width, height, [&](int x, int y) {
            if (kind == 'V') return at(x, -1);
            if (kind == 'H') return at(-1, y);
            if (kind == 'P') return plane(width, height, x, y);
            if (width == 16) return meanAround(0, 0, 16, has.top, has.left);
            const bool hasLeft = y < height / 2 ? has.left : hasLowerLeft;
            // Each 4x4 chroma block has its own mean. The one at (4, 0) uses the top alone if it
            // can, those at x = 0 below the first the left alone, and the rest average both.
            const bool prefersTop = x >= 4 && y < 4, prefersLeft = x < 4 && y >= 4;
            return meanAround(x & ~3, y & ~3, 4, has.top && !(prefersLeft && hasLeft),
                              hasLeft && !(prefersTop && has.top));
        });
        return zynStatusOk;
    }

private:
    int at(int x, int y) const { return picture(x0 + x, y0 + y); }
    int middle() const { return 1 << (bitDepth - 1); }
    int mean(int sum, int count) const { return count ? (sum + count / 2) / count : middle(); }

    template <class Value>
    void fill(int width, int height, Value value) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) picture(x0 + x, y0 + y) = Sample(value(x, y));
    }

    // A 1-2-1 filter in which p[0] stands in for a missing corner and the last sample for the one
    // beyond it. Samples 10, 20 without a corner start with (10 + 20 + 20 + 2) / 4 = 13.
    std::map<int, int> filtered(const std::map<int, int>& p, int count) const {
        std::map<int, int> result;
        for (int i = 0; i < count; ++i)
            result[i] =
                (p.at(i > 0 || has.topLeft ? i - 1 : 0) + 2 * p.at(i) + p.at(std::min(i + 1, count - 1)) + 2) / 4;
        return result;
    }

    static int directional(int mode, int side, const std::map<int, int>& t, const std::map<int, int>& l, int x, int y) {
        const auto two = [](const auto& p, int i) { return (p.at(i) + p.at(i + 1) + 1) / 2; };
        const auto three = [](const auto& p, int i) { return (p.at(i) + 2 * p.at(i + 1) + p.at(i + 2) + 2) / 4; };
        const auto end = [](const auto& p, int last) { return (p.at(last - 1) + 3 * p.at(last) + 2) / 4; };
        const int corner = (t.at(0) + 2 * t.at(-1) + l.at(0) + 2) / 4;
        // The sign tells which edge a sample is predicted from, and the parity whether two or
        // three neighbours are mixed. In mode 5, x = 0 and y = 2 give zVR = -2, so three(l, -1)
        // starts at the corner.
        const int zVR = 2 * x - y, zHD = 2 * y - x, zHU = x + 2 * y;
        switch (mode) {
            case 0: return t.at(x);
            case 1: return l.at(y);
            case 3: return x + y == 2 * side - 2 ? end(t, 2 * side - 1) : three(t, x + y);
            case 4: return x > y ? three(t, x - y - 2) : x < y ? three(l, y - x - 2) : corner;
            case 5:
                if (zVR < 0) return zVR == -1 ? corner : three(l, y - 2 * x - 3);
                return zVR % 2 ? three(t, x - y / 2 - 2) : two(t, x - y / 2 - 1);
            case 6:
                if (zHD < 0) return zHD == -1 ? corner : three(t, x - 2 * y - 3);
                return zHD % 2 ? three(l, y - x / 2 - 2) : two(l, y - x / 2 - 1);
            case 7: return y % 2 ? three(t, x + y / 2) : two(t, x + y / 2);
            default:
                if (zHU >= 2 * side - 3) return zHU == 2 * side - 3 ? end(l, side - 1) : l.at(side - 1);
                return zHU % 2 ? three(l, y + x / 2) : two(l, y + x / 2);
        }
    }

    int meanAround(int x, int y, int side, bool useTop, bool useLeft) const {
        int sum = 0;
        for (int i = 0; i < side; ++i) sum += (useTop ? at(x + i, -1) : 0) + (useLeft ? at(-1, y + i) : 0);
        return mean(sum, side * (useTop + useLeft));
    }

    int plane(int width, int height, int x, int y) const {
        int h = 0, v = 0;
        // The last step reads index -1, the corner, which is why kind P needs topLeft.
        for (int i = 0; i < width / 2; ++i) h += (i + 1) * (at(width / 2 + i, -1) - at(width / 2 - 2 - i, -1));
        for (int i = 0; i < height / 2; ++i) v += (i + 1) * (at(-1, height / 2 + i) - at(-1, height / 2 - 2 - i));
        const int a = 16 * (at(-1, height - 1) + at(width - 1, -1));
        const int b = ((width == 16 ? 5 : 34) * h + 32) >> 6, c = ((height == 16 ? 5 : 34) * v + 32) >> 6;
        // Flat neighbours of 100 give h = v = 0 and a = 3200, so each sample is (3200 + 16) >> 5 =
        // 100. Steep slopes can leave the sample range, hence the clip.
        return std::clamp((a + b * (x + 1 - width / 2) + c * (y + 1 - height / 2) + 16) >> 5, 0, (1 << bitDepth) - 1);
    }
};

// A block and the neighbours that it has, of which the top-right ones number `beyond`.
inline ZynRect areaWith(Neighbours has, int width, int height, int beyond) {
    // A corner needs both the extra row and the extra column. A 4x4 block with all its neighbours
    // and beyond = 4 gives {-1, -1, 9, 5}.
    const int x = has.left || has.topLeft ? -1 : 0, y = has.top || has.topLeft || (has.topRight && beyond) ? -1 : 0;
    return {x, y, width - x + (has.topRight ? beyond : 0), height - y};
}

}  // namespace zyn::test
