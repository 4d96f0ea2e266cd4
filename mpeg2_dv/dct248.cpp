// The 2-4-8 DCT of DV (IEC 61834-2): four points down the sums and the differences of line pairs, eight points across.
#include "core/transpose.h"
#include "mpeg2_dv/cosines.h"
#include "zynvc/dct.h"

namespace zyn::dct {
namespace {

// Forward

constexpr int kTan2 = 27146;  // 65536 tan(pi / 8)

// cos(k pi / 16) times 8192 sqrt(2) for the even rows, and 16384 cos(pi / 8) for the odd ones, made with a tangent.
constexpr std::array<Cosines, 2> kForwardCosines = {
    {{0, 11363, 10703, 9633, 8192, 6436, 4433, 2260}, {0, 14846, 13985, 12586, 10703, 8410, 5793, 2953}}};
// Rows 0 and 2 use the first transform and rows 1 and 3 the second, whose larger scale supplies
// the cos(pi / 8) left out of their vertical step.
constexpr std::array<ForwardRow, 2> kForwardRows = {ForwardRow(kForwardCosines[0]), ForwardRow(kForwardCosines[1])};

// With samples of this many bits, no sum of sixteen leaves its lane.
constexpr int kSmallSampleBits = 12;

// Half of the coefficients, from the sums or from the differences of the line pairs.
ZYN_INLINE void forwardField(const Vectors<4>& lines, int16_t* coefficients) {
    const __m128i outerSum = _mm_add_epi16(lines[0], lines[3]), outerDifference = _mm_sub_epi16(lines[0], lines[3]);
    const __m128i innerSum = _mm_add_epi16(lines[1], lines[2]), innerDifference = _mm_sub_epi16(lines[1], lines[2]);
    // _mm_mulhrs_epi16 divides by 2^15, so the tangent is halved. As kTan2 is even, this rounds
    // exactly like the 16-bit shift in forwardWide().
    const __m128i tangent = splat16(kTan2 / 2);
    // Row 1 should be outer * cos(pi / 8) + inner * sin(pi / 8). Taking out the cosine leaves
    // outer + inner * tan(pi / 8), which needs one multiplication; row 3 works alike.
    const Vectors<4> rows = {
        _mm_add_epi16(outerSum, innerSum), _mm_add_epi16(_mm_mulhrs_epi16(innerDifference, tangent), outerDifference),
        _mm_sub_epi16(outerSum, innerSum), _mm_sub_epi16(_mm_mulhrs_epi16(outerDifference, tangent), innerDifference)};
    // Half a unit of the result, as the low 16 bits are dropped. For a block of 100s the first row
    // of sums is 800 in each lane, and 8 * 800 * 8192 / 65536 gives a first coefficient of 800.
    const __m128i rounding = splat32(1 << 15);
    ZYN_UNROLL
    for (int v = 0; v < 4; ++v) {
        const RowSums sums = kForwardRows[v % 2](rows[v]);
        store<16>(coefficients + 8 * v,
                  highWords({_mm_add_epi32(sums.even, rounding), _mm_add_epi32(sums.odd, rounding)}));
    }
}

// The same transform for samples that overflow the lanes. Whatever is stored keeps its low 16 bits.
[[gnu::cold]] void forwardWide(int16_t* block) {
    const auto rounded = [](int64_t sum) { return (sum + (1 << 15)) >> 16; };
    std::array<WordRow, 8> samples, rows;
    // The block is overwritten in place, so the samples are copied first.
    std::memcpy(&samples, block, sizeof samples);
    // The first pass forms rows 0 to 3 from the sums of the line pairs, the second rows 4 to 7
    // from their differences.
    for (int first = 0; first < 8; first += 4) {
        for (int x = 0; x < 8; ++x) {
            const auto line = [&](int z) { return samples[2 * z][x] + (first ? -1 : 1) * samples[2 * z + 1][x]; };
            const int64_t outerDifference = line(0) - line(3), innerDifference = line(1) - line(2);
            rows[first][x] = int16_t(line(0) + line(3) + line(1) + line(2));
            rows[first + 1][x] = int16_t(rounded(kTan2 * innerDifference) + outerDifference);
            rows[first + 2][x] = int16_t(line(0) + line(3) - line(1) - line(2));
            rows[first + 3][x] = int16_t(rounded(kTan2 * outerDifference) - innerDifference);
        }
    }
    for (int i = 0; i < 64; ++i) {
        int64_t sum = 0;
        // A product stays below 2^29, but eight of them can exceed 32 bits, so the total is kept
        // in 64. The row's parity picks the cosine scale, as kForwardRows does.
        for (int x = 0; x < 8; ++x) sum += basis(kForwardCosines[i / 8 % 2], i % 8, x) * rows[i / 8][x];
        writeUnaligned(block + i, int16_t(rounded(sum)));
    }
}

// Inverse

// floor(16384 sqrt(2) cos(k pi / 16)).
constexpr Cosines kInverseCosines = {0, 22725, 21406, 19265, 16384, 12872, 8866, 4520};
constexpr int kCos4 = 11585;  // 16384 cos(pi / 4)

// The even and then the odd part of the horizontal transform of four rows, a row to a 32-bit lane.
// Odd terms 1 and 2 still want the factor kCos4.
ZYN_INLINE Vectors<8> horizontalTerms(Vectors<4> rows) {
    // Reorders the words of a row to 0, 4, 2, 6, 1, 7, 3, 5, so that each 32-bit lane holds two
    // coefficients that one multiply-add can combine. The shift by 4 adds fraction bits and keeps
    // the low 12 bits of a coefficient, so the usable range is -2048..2047.
    const __m128i paired = _mm_setr_epi8(0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 14, 15, 6, 7, 10, 11);
    ZYN_UNROLL
    for (__m128i& row : rows) row = _mm_shuffle_epi8(_mm_slli_epi16(row, 4), paired);
    // After the transposition a vector holds the same pair of coefficients from all four rows.
    const auto [pairs04, pairs26, pairs17, pairs35] = transpose32(rows);
    const Cosines& c = kInverseCosines;
    const __m128i rounding = splat32(1 << 14);

    // The rounding enters here once and carries into the four even results, which are sums and
    // differences of these values.
    const __m128i plus04 = _mm_add_epi32(_mm_madd_epi16(pairs04, pairs16(c[4], c[4])), rounding);
    const __m128i minus04 = _mm_add_epi32(_mm_madd_epi16(pairs04, pairs16(c[4], -c[4])), rounding);
    const __m128i plus26 = _mm_madd_epi16(pairs26, pairs16(c[2], c[6]));
    const __m128i minus26 = _mm_madd_epi16(pairs26, pairs16(c[6], -c[2]));

    const __m128i plus17 = _mm_madd_epi16(pairs17, pairs16(c[1], c[7]));
    const __m128i minus17 = _mm_madd_epi16(pairs17, pairs16(c[7], -c[1]));
    const __m128i plus35 = _mm_madd_epi16(pairs35, pairs16(c[3], c[5]));
    const __m128i minus35 = _mm_madd_epi16(pairs35, pairs16(-c[5], c[3]));
    // Odd terms 1 and 2 are cos(pi / 4) times the sum and the difference of the two gaps. This
    // rounding is half a unit for a shift by 14, and it reaches both through plusGap.
    const __m128i plusGap = _mm_add_epi32(_mm_sub_epi32(plus17, plus35), splat32(1 << 13));
    const __m128i minusGap = _mm_sub_epi32(minus17, minus35);

    // The left shift discards the top two bits, so the result fits a word and survives the signed
    // pack unchanged. Shifting by 14 and not 15 leaves these terms at twice the scale of the
    // others.
    const auto bits14To29 = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 2), 16); };
    return {_mm_srai_epi32(_mm_add_epi32(plus04, plus26), 15),
            _mm_srai_epi32(_mm_add_epi32(minus04, minus26), 15),
            _mm_srai_epi32(_mm_sub_epi32(minus04, minus26), 15),
            _mm_srai_epi32(_mm_sub_epi32(plus04, plus26), 15),
            _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(plus17, plus35), rounding), 15),
            bits14To29(_mm_add_epi32(plusGap, minusGap)),
            bits14To29(_mm_sub_epi32(plusGap, minusGap)),
            _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(minus17, minus35), rounding), 15)};
}

// Each vector gathers one term for all eight rows. Both halves of the block are loaded before the
// caller stores anything.
ZYN_INLINE Vectors<8> inverseRows(const int16_t* block) {
    const Vectors<8> upper = horizontalTerms(loadBlock<4>(block)), lower = horizontalTerms(loadBlock<4>(block + 32));
    Vectors<4> even, odd;
    ZYN_UNROLL
    for (int x = 0; x < 4; ++x) {
        even[x] = pack16s({upper[x], lower[x]});
        odd[x] = pack16s({upper[4 + x], lower[4 + x]});
        // Multiplying by kCos4 / 32768, which is half of cos(pi / 4), supplies the missing factor
        // and takes back the doubled scale.
        if (x == 1 || x == 2) odd[x] = _mm_mulhrs_epi16(odd[x], splat16(kCos4));
    }
    // The butterflies yield one vector per column, so a transposition restores the rows.
    return transpose16(saturatingButterflies(even, odd));
}

// The lines lie within -512..511.
ZYN_INLINE Vectors<4> inverseField(const Vectors<4>& rows) {
    const __m128i cos2 = splat16(kInverseCosines[2]), cos6 = splat16(kInverseCosines[6]);
    const __m128i plus02 = _mm_adds_epi16(rows[0], rows[2]), minus02 = _mm_subs_epi16(rows[0], rows[2]);
    // The shift by 2 and the high half of the product multiply by 4 * 21406 / 65536 = 1.3066,
    // which is sqrt(2) cos(pi / 8); cos6 gives sqrt(2) cos(3 pi / 8) in the same way.
    const __m128i first = _mm_slli_epi16(rows[1], 2), third = _mm_slli_epi16(rows[3], 2);
    const __m128i plus13 = _mm_adds_epi16(_mm_mulhi_epi16(first, cos2), _mm_mulhi_epi16(third, cos6));
    const __m128i minus13 = _mm_subs_epi16(_mm_mulhi_epi16(first, cos6), _mm_mulhi_epi16(third, cos2));
    Vectors<4> lines = {_mm_adds_epi16(plus02, plus13), _mm_adds_epi16(minus02, minus13),
                        _mm_subs_epi16(minus02, minus13), _mm_subs_epi16(plus02, plus13)};
    // Removes the six remaining scale bits with rounding. A block whose only coefficient is 800
    // arrives here as 6400, and (6400 + 32) >> 6 = 100.
    ZYN_UNROLL
    for (__m128i& line : lines) line = _mm_srai_epi16(_mm_adds_epi16(line, splat16(32)), 6);
    return lines;
}

ZYN_INLINE void ownDCT2x4x8Inv_16s_C1I(int16_t* block) {
    const Vectors<8> rows = inverseRows(block);
    const Vectors<4> sums = inverseField({rows[0], rows[1], rows[2], rows[3]});
    const Vectors<4> differences = inverseField({rows[4], rows[5], rows[6], rows[7]});
    ZYN_UNROLL
    for (int z = 0; z < 4; ++z)
        storeBlock<2>(block + 16 * z, {_mm_add_epi16(sums[z], differences[z]), _mm_sub_epi16(sums[z], differences[z])});
}

}  // namespace
}  // namespace zyn::dct

using namespace zyn;
using namespace zyn::dct;

ZynStatus zyniDCT2x4x8Frw_16s_C1I(int16_t* pSrcDst) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    // The whole block is in registers before the first store, so the transform can work in place.
    const Vectors<8> rows = loadBlock<8>(pSrcDst);
    // A single sample outside -2048..2047 sends the whole block down the 64-bit path; the call
    // still succeeds.
    if (!fitsSignedBits<kSmallSampleBits>(rows)) {
        forwardWide(pSrcDst);
        return zynStatusOk;
    }
    Vectors<4> sums, differences;
    ZYN_UNROLL
    for (int z = 0; z < 4; ++z) {
        sums[z] = _mm_add_epi16(rows[2 * z], rows[2 * z + 1]);
        differences[z] = _mm_sub_epi16(rows[2 * z], rows[2 * z + 1]);
    }
    // Coefficients of the sums fill rows 0 to 3 and those of the differences rows 4 to 7, the
    // layout the inverse reads.
    forwardField(sums, pSrcDst);
    forwardField(differences, pSrcDst + 32);
    return zynStatusOk;
}

ZynStatus zyniDCT2x4x8Inv_16s_C1I(int16_t* pSrcDst) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    ownDCT2x4x8Inv_16s_C1I(pSrcDst);
    return zynStatusOk;
}
