// Down the columns both directions use tangents, which leaves each row with a factor of its own; the cosines that the
// row is multiplied with make up for it.
#include "mpeg2_dv/dct8x8.h"

#include "mpeg2_dv/cosines.h"

namespace zyn::dct {
namespace {

// 16384 sqrt(2) cos(k pi / 16), times 1 and times sqrt(2) cos(g pi / 16) for the groups g = 1, 2, 3.
constexpr std::array<Cosines, 4> kGroupCosines = {{{0, 22725, 21407, 19266, 16384, 12873, 8867, 4520},
                                                   {0, 31521, 29692, 26722, 22725, 17855, 12299, 6270},
                                                   {0, 29692, 27969, 25172, 21407, 16819, 11585, 5906},
                                                   {0, 26722, 25172, 22654, 19266, 15137, 10426, 5315}}};
constexpr std::array<int, 8> kGroupOfRow = {0, 1, 2, 3, 0, 3, 2, 1};

// In units of 2^-16. A factor above one half is held less one, and the multiplicand added afterwards.
constexpr int kTan1 = 13036, kTan2 = 27146, kTan3LessOne = -21746, kHalfCos4 = 23170, kCos4LessOne = -19195;

ZYN_INLINE __m128i times(__m128i v, int factor) { return _mm_mulhi_epi16(v, splat16(factor)); }
ZYN_INLINE __m128i timesOnePlus(__m128i v, int factor) { return _mm_adds_epi16(v, times(v, factor)); }

// Forward

constexpr auto kForwardRows = generateTable<4>([](int group) { return ForwardRow(kGroupCosines[group]); });

// Offsets the downward bias of times().
ZYN_INLINE __m128i madeOdd(__m128i v) { return _mm_or_si128(v, splat16(1)); }

// The results carry three more bits than the samples, and stay within -8160..16320.
ZYN_INLINE Vectors<8> forwardColumns(const Vectors<8>& samples) {
    Vectors<4> sums, differences;
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) {
        sums[y] = _mm_slli_epi16(_mm_add_epi16(samples[y], samples[7 - y]), 3);
        differences[y] = _mm_slli_epi16(_mm_sub_epi16(samples[y], samples[7 - y]), y == 1 || y == 2 ? 4 : 3);
    }
    const __m128i outerSum = _mm_add_epi16(sums[0], sums[3]), outerDifference = _mm_sub_epi16(sums[0], sums[3]);
    const __m128i innerSum = _mm_add_epi16(sums[1], sums[2]), innerDifference = _mm_sub_epi16(sums[1], sums[2]);

    const __m128i rotatedSum = madeOdd(times(_mm_add_epi16(differences[1], differences[2]), kHalfCos4));
    const __m128i rotatedDifference = times(_mm_sub_epi16(differences[1], differences[2]), kHalfCos4);
    const __m128i major17 = _mm_add_epi16(differences[0], rotatedSum);
    const __m128i major35 = _mm_sub_epi16(differences[0], rotatedSum);
    const __m128i minor17 = _mm_add_epi16(differences[3], rotatedDifference);
    const __m128i minor35 = _mm_sub_epi16(differences[3], rotatedDifference);

    return {_mm_add_epi16(outerSum, innerSum),
            madeOdd(_mm_add_epi16(times(minor17, kTan1), major17)),
            madeOdd(_mm_add_epi16(times(innerDifference, kTan2), outerDifference)),
            _mm_sub_epi16(major35, timesOnePlus(minor35, kTan3LessOne)),
            _mm_sub_epi16(outerSum, innerSum),
            _mm_add_epi16(timesOnePlus(major35, kTan3LessOne), minor35),
            madeOdd(_mm_sub_epi16(times(outerDifference, kTan2), innerDifference)),
            _mm_sub_epi16(times(major17, kTan1), minor17)};
}

// Inverse

// The frequencies that share a multiply-add: two even pairs, then two odd ones.
constexpr std::array<int, 8> kPairedFrequencies = {0, 2, 4, 6, 1, 3, 5, 7};

// For each group and pair of frequencies, the pair's weights at positions 0..3.
alignas(16) constexpr auto kInverseWeights = tabulate<WordRow, 16>([](int i) {
    return tabulate<int16_t, 8>(
        [i](int lane) { return basis(kGroupCosines[i / 4], kPairedFrequencies[i % 4 * 2 + lane % 2], lane / 2); });
});

// That of row 0 reaches every sample and rounds the last shift; the others offset the bias of times().
constexpr std::array<int32_t, 8> kRowRounding = {65536, 2901, 2260, 1704, 1024, 455, 512, 373};

// Leaves the positions in the order 0 1 2 3 7 6 5 4.
ZYN_INLINE __m128i inverseRow(__m128i coefficients, int row) {
    Vectors<4> terms;
    ZYN_UNROLL
    for (int pair = 0; pair < 4; ++pair) {
        const auto bytesOf = [](int lane) { return 2 * lane | (2 * lane + 1) << 8; };
        const __m128i picker =
            pairs16(bytesOf(kPairedFrequencies[2 * pair]), bytesOf(kPairedFrequencies[2 * pair + 1]));
        terms[pair] = _mm_madd_epi16(_mm_shuffle_epi8(coefficients, picker),
                                     load<16>(kInverseWeights[4 * kGroupOfRow[row] + pair].data()));
    }
    const __m128i even = _mm_add_epi32(_mm_add_epi32(terms[0], terms[1]), splat32(kRowRounding[row]));
    const __m128i odd = _mm_add_epi32(terms[2], terms[3]);
    return pack16s({_mm_srai_epi32(_mm_add_epi32(even, odd), 11), _mm_srai_epi32(_mm_sub_epi32(even, odd), 11)});
}

// Every sum saturates, so their order is part of the result.
ZYN_INLINE Vectors<8> inverseColumns(const Vectors<8>& rows) {
    const __m128i plus17 = _mm_adds_epi16(rows[1], times(rows[7], kTan1));
    const __m128i minus17 = _mm_subs_epi16(times(rows[1], kTan1), rows[7]);
    const __m128i plus35 = _mm_adds_epi16(timesOnePlus(rows[5], kTan3LessOne), rows[3]);
    const __m128i minus35 = _mm_subs_epi16(rows[5], timesOnePlus(rows[3], kTan3LessOne));
    const __m128i plusGap = _mm_subs_epi16(plus17, plus35), minusGap = _mm_subs_epi16(minus17, minus35);
    const Vectors<4> odd = {
        _mm_adds_epi16(plus17, plus35), timesOnePlus(_mm_adds_epi16(plusGap, minusGap), kCos4LessOne),
        timesOnePlus(_mm_subs_epi16(plusGap, minusGap), kCos4LessOne), _mm_adds_epi16(minus17, minus35)};

    const __m128i plus26 = _mm_adds_epi16(rows[2], times(rows[6], kTan2));
    const __m128i minus26 = _mm_subs_epi16(times(rows[2], kTan2), rows[6]);
    const __m128i plus04 = _mm_adds_epi16(rows[0], rows[4]), minus04 = _mm_subs_epi16(rows[0], rows[4]);
    const Vectors<4> even = {_mm_adds_epi16(plus04, plus26), _mm_adds_epi16(minus04, minus26),
                             _mm_subs_epi16(minus04, minus26), _mm_subs_epi16(plus04, plus26)};
    return saturatingButterflies(even, odd);
}

}  // namespace

ZynStatus ownDCT8x8Fwd_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(srcStep, 1, INT32_MAX)) return zynStatusStepError;
    const Vectors<8> rows = forwardColumns(loadWidenedRows<8>({pSrc, srcStep}));
    ZYN_UNROLL
    for (int v = 0; v < 8; ++v)
        store<16>(pDst + 8 * v, roundShift16<4>(highWords(kForwardRows[kGroupOfRow[v]](rows[v]))));
    return zynStatusOk;
}

ZynStatus ownDCT8x8Inv_16s8u_C1R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(dstStep, 1, INT32_MAX)) return zynStatusStepError;
    Vectors<8> rows = loadBlock<8>(pSrc);
    ZYN_UNROLL
    for (int v = 0; v < 8; ++v) rows[v] = inverseRow(rows[v], v);
    rows = inverseColumns(rows);
    const __m128i naturalOrder = _mm_setr_epi8(0, 1, 2, 3, 7, 6, 5, 4, 8, 9, 10, 11, 15, 14, 13, 12);
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 2) {
        const __m128i samples = pack8u({_mm_srai_epi16(rows[y], 6), _mm_srai_epi16(rows[y + 1], 6)});
        storePacked<8>(Rows<uint8_t>{pDst, dstStep}.at(0, y), _mm_shuffle_epi8(samples, naturalOrder));
    }
    return zynStatusOk;
}

}  // namespace zyn::dct
