// Dequantisation and the inverse transform. Valid pictures take the sums of a pass beyond 16 bits, so both passes
// form them in 32, and whatever is narrowed saturates.
#include "avs/transform.h"

namespace zyn::avs {
namespace {

// The first ten zigzag positions lie in the top-left 4x4.
constexpr uint32_t kLargestReducedCount = 10;

constexpr uint16_t kScales[64] = {
    32768, 36061, 38968, 42495, 46341, 50535, 55437, 60424, 32932, 35734, 38968, 42495, 46177, 50535, 55109, 59933,
    65535, 35734, 38968, 42577, 46341, 50617, 55027, 60097, 32809, 35734, 38968, 42454, 46382, 50576, 55109, 60056,
    65535, 35734, 38968, 42495, 46320, 50515, 55109, 60076, 65535, 35744, 38968, 42495, 46341, 50535, 55099, 60087,
    65535, 35734, 38973, 42500, 46341, 50535, 55109, 60097, 32771, 35734, 38965, 42497, 46341, 50535, 55109, 60099};

// A coefficient is (level * scale + 2^(shift - 1)) >> shift, whose sum always fits 32 bits.
struct Step {
    int32_t scale, shift;

    // For 16-bit lanes, each twice so that a load spreads it: the step as whole + fraction / 2^15, and the largest
    // magnitude of a level that cannot saturate.
    int16_t whole[2], fraction[2], largestLevel[2];
};

constexpr auto kSteps = tabulate<Step, 64>([](int qp) {
    // The step doubles every eight QPs. Where it is just short of a power of two, it keeps the shift before.
    const int32_t scale = kScales[qp], shift = 14 - qp / 8 + (scale == 65535);
    const auto whole = int16_t(scale >> shift), fraction = int16_t(scale << (15 - shift) & 0x7FFF);
    const auto largestLevel = int16_t((INT16_MAX << shift) / scale);
    return Step{scale, shift, {whole, whole}, {fraction, fraction}, {largestLevel, largestLevel}};
});

ZYN_INLINE __m128i dequantiseSaturating(__m128i levels, const Step& step) {
    const auto scaled = [&](__m128i wide) {
        const __m128i product = _mm_mullo_epi32(wide, splat32(step.scale));
        return _mm_srai_epi32(_mm_add_epi32(product, splat32(1 << (step.shift - 1))), step.shift);
    };
    const Halves wide = widen16s(levels);
    return pack16s({scaled(wide.low), scaled(wide.high)});
}

template <size_t Count>
ZYN_INLINE Vectors<Count> dequantise(Vectors<Count> levels, const Step& step) {
    __m128i largest = _mm_abs_epi16(levels[0]);
    ZYN_UNROLL
    for (size_t i = 1; i < Count; ++i) largest = _mm_max_epu16(largest, _mm_abs_epi16(levels[i]));
    if (!anyAbove16u(largest, loadSplat32(step.largestLevel))) [[likely]] {
        const __m128i whole = loadSplat32(step.whole), fraction = loadSplat32(step.fraction);
        ZYN_UNROLL
        for (__m128i& row : levels) row = _mm_add_epi16(_mm_mullo_epi16(row, whole), _mm_mulhrs_epi16(row, fraction));
    } else {
        ZYN_UNROLL
        for (__m128i& row : levels) row = dequantiseSaturating(row, step);
    }
    return levels;
}

// What the frequencies `First` and `First + 2` of a row give to its positions 0..3. The row starts at lane `start`.
template <int First>
ZYN_INLINE __m128i pairAcross(__m128i row, int start) {
    static constexpr auto kWeights = tabulate<int16_t, 8>([](int i) { return kBasis[First + i % 2 * 2][i / 2]; });
    const __m128i lanes = splat32(0x05040100 + 0x02020202 * (start + First));
    return _mm_madd_epi16(_mm_shuffle_epi8(row, lanes), load<16>(kWeights.data()));
}

// The horizontal pass over a row of 4 or 8 coefficients.
template <size_t Frequencies>
ZYN_INLINE __m128i transformRow(__m128i row, int start = 0) {
    __m128i even = _mm_add_epi32(pairAcross<0>(row, start), splat32(4)), odd = pairAcross<1>(row, start);
    if constexpr (Frequencies == 8) {
        even = _mm_add_epi32(even, pairAcross<4>(row, start));
        odd = _mm_add_epi32(odd, pairAcross<5>(row, start));
    }
    const __m128i left = _mm_add_epi32(even, odd), rightReversed = _mm_sub_epi32(even, odd);
    return _mm_shufflehi_epi16(pack16s({_mm_srai_epi32(left, 3), _mm_srai_epi32(rightReversed, 3)}),
                               _MM_SHUFFLE(0, 1, 2, 3));
}

// What the interleaved frequencies `first` and `second` of each column give to row y.
ZYN_INLINE Halves pairDown(Halves pairs, int first, int second, int y) {
    const __m128i weights = pairs16(kBasis[first][y], kBasis[second][y]);
    return {_mm_madd_epi16(pairs.low, weights), _mm_madd_epi16(pairs.high, weights)};
}

ZYN_INLINE Halves add(Halves a, Halves b) { return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)}; }
ZYN_INLINE Halves subtract(Halves a, Halves b) { return {_mm_sub_epi32(a.low, b.low), _mm_sub_epi32(a.high, b.high)}; }

// Adds the sums of a vertical pass to row y and its mirror image. A sum that saturates is a residual of at least 256
// either way, which clips the sample just as the exact one would.
ZYN_INLINE void addMirroredRows(Rows<uint8_t> block, int y, Halves even, Halves odd) {
    const auto reconstructed = [](const uint8_t* row, Halves sums) {
        return _mm_add_epi16(loadWidened<8>(row), roundShift16<7>(pack16s(sums)));
    };
    const Halves rows{reconstructed(block[y], add(even, odd)), reconstructed(block[7 - y], subtract(even, odd))};
    storePair<8>(block[y], block[7 - y], pack8u(rows));
}

void ownReconstructBlock8x8DC_AVS_16s8u_C1R(const int16_t* levels, Rows<uint8_t> block, const Step& step) {
    const int32_t coefficient = saturate16s((levels[0] * step.scale + (1 << (step.shift - 1))) >> step.shift);
    const int32_t residual = (8 * coefficient + 64) >> 7;
    const __m128i up = pack8u(splat16(residual)), down = pack8u(splat16(-residual));
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 2)
        storePacked<8>(block.at(0, y), _mm_subs_epu8(_mm_adds_epu8(loadPacked<8>(block.at(0, y)), up), down));
}

void ownReconstructBlock8x8Reduced_AVS_16s8u_C1R(const int16_t* levels, Rows<uint8_t> block, const Step& step) {
    const Vectors<2> rows =
        dequantise<2>({loadPair<8>(levels, levels + 8), loadPair<8>(levels + 16, levels + 24)}, step);
    const Halves even = interleave16(transformRow<4>(rows[0]), transformRow<4>(rows[1]));
    const Halves odd = interleave16(transformRow<4>(rows[0], 4), transformRow<4>(rows[1], 4));
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) addMirroredRows(block, y, pairDown(even, 0, 2, y), pairDown(odd, 1, 3, y));
}

void ownReconstructBlock8x8Full_AVS_16s8u_C1R(const int16_t* levels, Rows<uint8_t> block, const Step& step) {
    const Vectors<8> rows = dequantise(loadBlock<8>(levels), step);
    std::array<Halves, 4> pairs;  // of the frequencies i and i + 4
    ZYN_UNROLL
    for (size_t i = 0; i < 4; ++i) pairs[i] = interleave16(transformRow<8>(rows[i]), transformRow<8>(rows[i + 4]));
    const auto odd = [&](int y) { return add(pairDown(pairs[1], 1, 5, y), pairDown(pairs[3], 3, 7, y)); };

    // Within the upper half, frequencies 0 and 4 are symmetric once more, and 2 and 6 antisymmetric.
    ZYN_UNROLL
    for (int y = 0; y < 2; ++y) {
        const Halves symmetric = pairDown(pairs[0], 0, 4, y), antisymmetric = pairDown(pairs[2], 2, 6, y);
        addMirroredRows(block, y, add(symmetric, antisymmetric), odd(y));
        addMirroredRows(block, 3 - y, subtract(symmetric, antisymmetric), odd(3 - y));
    }
}

}  // namespace

void ownReconstructBlock8x8_AVS_16s8u_C1R(const int16_t* levels, Rows<uint8_t> block, uint32_t count, int32_t qp) {
    if (count == 0 || count > kLargestReducedCount)
        return ownReconstructBlock8x8Full_AVS_16s8u_C1R(levels, block, kSteps[qp]);
    if (count == 1) return ownReconstructBlock8x8DC_AVS_16s8u_C1R(levels, block, kSteps[qp]);
    ownReconstructBlock8x8Reduced_AVS_16s8u_C1R(levels, block, kSteps[qp]);
}

}  // namespace zyn::avs
