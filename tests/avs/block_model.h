// AVS intra prediction and both transforms, one sample at a time.
#pragma once

#include "tests/support/scans.h"
#include "tests/support/support.h"

namespace zyn::test {

// The first index is the frequency and the second the position. Squared, the rows sum to 512, 442,
// 464 and 442, and then the same again, which is why kNorms is indexed modulo 4.
inline constexpr int kT8[8][8] = {{8, 8, 8, 8, 8, 8, 8, 8},         {10, 9, 6, 2, -2, -6, -9, -10},
                                  {10, 4, -4, -10, -10, -4, 4, 10}, {9, -2, -10, -6, 6, 10, 2, -9},
                                  {8, -8, -8, 8, 8, -8, -8, 8},     {6, -10, 2, 9, -9, -2, 10, -6},
                                  {4, -10, 10, -4, -4, 10, -10, 4}, {2, -6, 9, -10, 10, -9, 6, -2}};

using Levels = std::vector<int16_t>;

// A block within a plane, by its own coordinates: -1 reaches the neighbours to the left or above.
// It refers to the plane, which must outlive it.
struct BlockView {
    const Plane<uint8_t>& plane;
    int left, top;

    uint8_t& operator()(int x, int y) const { return plane(left + x, top + y); }
};

// A macroblock with just the rows and columns that its flags allow.
inline Plane<uint8_t> planeWithNeighbours(Random& random, int side, ZynAVSEdgeFlags flags) {
    // Flag 1 means no left column, 4 no row above and 32 nothing above to the right. Flags of 0
    // and a side of 16 give columns -1 to 23.
    const int left = !(flags & 1), top = !(flags & 4), beyond = top && !(flags & 32) ? 8 : 0;
    return randomPlane<uint8_t>(random, {-left, -top, left + side + beyond, top + side}, random.pick(kTopDownLayouts),
                                random.pick(kShapes));
}

inline ZynAVSEdgeFlags flagsOfLumaBlock(ZynAVSEdgeFlags flags, int block) {
    // Blocks 1 to 3 find some neighbours inside the macroblock, but a block that comes later in
    // the order is not there yet. Flags of 5 become 5, 68, 65 and 96.
    return std::array<uint32_t, 4>{flags & ~32, (flags & ~1) | 64, (flags & 1) | 64, 96}[block];
}

// The first six follow the luma mode numbers, on which the cast in lumaPrediction() depends; modes
// 6 and 7 become grey as well. Chroma has an order of its own.
enum class Prediction { vertical, horizontal, dc, downLeft, downRight, grey, plane };

inline Prediction lumaPrediction(int mode) { return Prediction(std::min(mode & 7, 5)); }
inline Prediction chromaPrediction(int mode) {
    return std::array{Prediction::dc, Prediction::horizontal, Prediction::vertical, Prediction::plane}[mode & 3];
}

// Returns false, with the block unchanged, if the mode needs a neighbour that the flags rule out.
// DC and grey work without any.
inline bool predictIntra(BlockView p, Prediction mode, ZynAVSEdgeFlags flags) {
    using enum Prediction;
    const bool left = !(flags & 1), top = !(flags & 4);
    if (mode != dc && mode != grey && ((!left && mode != vertical) || (!top && mode != horizontal))) return false;
    // r(0) is the corner, r(1) to r(8) lie above the block, and later ones go on to the right.
    // Clamping repeats the nearest sample there is: with flag 32, r(9) equals r(8). c() does the
    // same down the left, with flag 64.
    const auto r = [&](int i) { return p(std::clamp(i - 1, left ? -1 : 0, flags & 32 ? 7 : 15), -1); };
    const auto c = [&](int i) { return p(-1, std::clamp(i - 1, top ? -1 : 0, flags & 64 ? 7 : 15)); };
    const auto smoothed = [](auto line, int i) { return (line(i - 1) + 2 * line(i) + line(i + 1) + 2) >> 2; };
    // A line that rises by 1 a sample gives a sum of 60 and a slope of (17 * 60 + 16) >> 5 = 32,
    // which the plane's own shift by 5 turns back into 1.
    const auto slope = [](auto line) {
        int sum = 0;
        for (int i = 1; i <= 4; ++i) sum += i * (line(4 + i) - line(4 - i));
        return (17 * sum + 16) >> 5;
    };
    const auto sample = [&](int x, int y) -> int {
        switch (mode) {
            case vertical: return r(x + 1);
            case horizontal: return c(y + 1);
            case dc:
                if (left && top) return (smoothed(r, x + 1) + smoothed(c, y + 1)) >> 1;
                return top ? smoothed(r, x + 1) : left ? smoothed(c, y + 1) : 128;
            case downLeft: return (smoothed(r, x + y + 2) + smoothed(c, x + y + 2)) >> 1;
            // Joins both edges into one line through the corner, with the left column at negative
            // indices.
            case downRight: return smoothed([&](int i) { return i < 0 ? c(-i) : r(i); }, x - y);
            case plane: return (16 * (r(8) + c(8)) + slope(r) * (x - 3) + slope(c) * (y - 3) + 16) >> 5;
            default: return 128;
        }
    };
    for (int i = 0; i < 64; ++i) p(i % 8, i / 8) = uint8_t(std::clamp(sample(i % 8, i / 8), 0, 255));
    return true;
}

inline void addResidual(BlockView p, const int16_t* levels, int count, int qp) {
    static constexpr int64_t kScales[64] = {
        32768, 36061, 38968, 42495, 46341, 50535, 55437, 60424, 32932, 35734, 38968, 42495, 46177, 50535, 55109, 59933,
        65535, 35734, 38968, 42577, 46341, 50617, 55027, 60097, 32809, 35734, 38968, 42454, 46382, 50576, 55109, 60056,
        65535, 35734, 38968, 42495, 46320, 50515, 55109, 60076, 65535, 35744, 38968, 42495, 46341, 50535, 55099, 60087,
        65535, 35734, 38973, 42500, 46341, 50535, 55109, 60097, 32771, 35734, 38965, 42497, 46341, 50535, 55109, 60099};
    static constexpr int kFirstQpOfShift[] = {8, 17, 24, 33, 41, 49, 56};
    // Each threshold reached takes one off the shift: a QP of 20 has passed 8 and 17, so it is 12,
    // and a level of 1 becomes (46341 + 2048) >> 12 = 11.
    const int shift = 14 - int(std::ranges::count_if(kFirstQpOfShift, [&](int first) { return qp >= first; }));
    // In zigzag order the first 10 levels lie within the top left 4x4. Levels outside the chosen
    // corner are ignored, even if they are not zero.
    const int side = count == 1 ? 1 : count >= 2 && count <= 10 ? 4 : 8;
    int64_t across[8][8] = {};
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            for (int x = 0; x < 8; ++x)
                across[i][x] += saturate16((levels[8 * i + j] * kScales[qp] + (1 << (shift - 1))) >> shift) * kT8[j][x];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // 64 rounds the shift by 7. A lone first coefficient of 11 gives 88 across, 11 after
            // the first shift, and (64 + 88) >> 7 = 1 for every sample.
            int64_t sum = 64;
            for (int i = 0; i < 8; ++i) sum += kT8[i][y] * saturate16((across[i][x] + 4) >> 3);
            p(x, y) = uint8_t(std::clamp<int64_t>(p(x, y) + (sum >> 7), 0, 255));
        }
    }
}

inline Levels transformAndQuantise(const std::vector<int16_t>& residual, int qp, bool intra) {
    static constexpr int64_t kFactors[64] = {
        16384, 14888, 13777, 12634, 11585, 10624, 9684, 8885, 8151, 7512, 6889, 6317, 5813, 5312, 4871, 4479,
        4096,  3756,  3444,  3152,  2896,  2652,  2439, 2233, 2045, 1878, 1722, 1581, 1447, 1327, 1218, 1117,
        1024,  939,   861,   790,   724,   664,   609,  559,  512,  469,  431,  395,  362,  332,  304,  279,
        256,   235,   215,   197,   181,   166,   152,  140,  128,  117,  108,  99,   91,   83,   76,   70};
    static constexpr int64_t kNorms[4][4] = {{32768, 37958, 36158, 37958},
                                             {37958, 43969, 41884, 43969},
                                             {36158, 41884, 39898, 41884},
                                             {37958, 43969, 41884, 43969}};
    Levels levels;
    for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
            int64_t sum = 4;
            for (int i = 0; i < 64; ++i) sum += kT8[k][i / 8] * residual[i] * kT8[l][i % 8];
            // A residual of 16 throughout sums to 65536, so this is 8192 * 32768 >> 16 = 4096, and
            // a QP of 0 makes it level 128. addResidual() turns that back into 16.
            const int64_t normalised = std::abs(sum >> 3) * kNorms[k % 4][l % 4] >> 16;
            // The rounding terms are about 0.16 and 0.08 of a level, well under half, so small
            // coefficients fall to zero, more of them for inter blocks.
            const int64_t magnitude = (normalised * kFactors[qp] + (intra ? 84560 : 42280)) >> 19;
            levels.push_back(int16_t(sum < 0 ? -magnitude : magnitude));
        }
    }
    return levels;
}

// Gives the place after the last level that is not zero, in zigzag order, and not how many there
// are: a lone one at place 9 gives 10. All zeros give 0.
inline int countOf(const Levels& levels) {
    int count = 64;
    while (count > 0 && levels[kZigzag[count - 1]] == 0) --count;
    return count;
}

}  // namespace zyn::test
