// Sums of the magnitudes of Hadamard-transformed differences.
//
// Such a sum cares neither in which order the stages run nor where a coefficient ends up. The last stage is never
// formed: |a + b| + |a - b| = 2 max(|a|, |b|).
#include "core/hadamard.h"
#include "core/shuffle.h"
#include "core/transpose.h"
#include "me/differences.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

ZYN_INLINE __m128i halfOfLastStage(__m128i a, __m128i b) { return _mm_max_epi16(_mm_abs_epi16(a), _mm_abs_epi16(b)); }

// Completes the cost from 16-bit sums of halfOfLastStage().
ZYN_INLINE int32_t doubledSum(__m128i halves) { return sumLanes32(_mm_madd_epi16(halves, splat16(2))); }

// The first stage along each run of four differences d0..d3. A run leaves (d0 + d1, d2 - d3) in `low` and
// (d2 + d3, d0 - d1) in `high`, so the second stage is a butterfly of the two vectors.
ZYN_INLINE Halves firstStage(__m128i current, __m128i reference) {
    const auto weigh = [=](__m128i signs) {
        return _mm_sub_epi16(_mm_maddubs_epi16(current, signs), _mm_maddubs_epi16(reference, signs));
    };
    const __m128i sumThenDifference = _mm_setr_epi8(1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1);
    const __m128i differenceThenSum = _mm_setr_epi8(1, -1, 1, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, -1, 1, 1);
    return {weigh(sumThenDifference), swapPairs16(weigh(differenceThenSum))};
}

// Four 4x4 blocks after all their stages but the second along the rows. Magnitudes reach 2040.
struct FourBlocks {
    Vectors<4> low, high;
};

// Consumes the rows of 16x4 or 8x8 samples. The lower half of the latter goes beside the upper.
template <int Width>
ZYN_INLINE FourBlocks transformFourBlocks(Rows<const uint8_t>& current, Rows<const uint8_t>& reference) {
    const auto nextRow = [](Rows<const uint8_t>& rows) {
        const uint8_t* fourBelow = rows[4];
        return Width == 16 ? load<16>(rows.next()) : loadPair<8>(rows.next(), fourBelow);
    };
    FourBlocks blocks;
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) {
        const Halves row = firstStage(nextRow(current), nextRow(reference));
        blocks.low[y] = row.low;
        blocks.high[y] = row.high;
    }
    if constexpr (Width == 8) {
        current = current.at(0, 4);
        reference = reference.at(0, 4);
    }
    return {hadamard<Wrapping16>(blocks.low), hadamard<Wrapping16>(blocks.high)};
}

// The three stages that remain: between the two vectors, between their halves, between neighbouring 32-bit lanes.
ZYN_INLINE __m128i lastThreeStages(__m128i a, __m128i b) {
    butterfly<Wrapping16>(a, b);
    Halves halves = interleave64(a, b);
    butterfly<Wrapping16>(halves.low, halves.high);
    return halfOfLastStage(evenLanes32(halves.low, halves.high), oddLanes32(halves.low, halves.high));
}

// No lane gathers more than 16 magnitudes of 2040.
template <int Width, int Height>
ZYN_INLINE int32_t satd(Rows<const uint8_t> current, Rows<const uint8_t> reference) {
    __m128i sums = zero();
    if constexpr (Width * Height >= 64) {
#pragma GCC unroll 2
        for (int samples = 0; samples < Width * Height; samples += 64) {
            const FourBlocks blocks = transformFourBlocks<Width>(current, reference);
            ZYN_UNROLL
            for (int y = 0; y < 4; ++y) sums = _mm_add_epi16(sums, halfOfLastStage(blocks.low[y], blocks.high[y]));
        }
    } else {
        // Too few blocks to fill a vector with a row of each, so one fills it with all its rows.
        ZYN_UNROLL
        for (int block = 0; block < Width * Height / 16; ++block) {
            const int x = 4 * block % Width, y = 4 * block % Height;
            const Halves rows = firstStage(loadPacked<4>(current.at(x, y)), loadPacked<4>(reference.at(x, y)));
            sums = _mm_add_epi16(sums, lastThreeStages(rows.low, rows.high));
        }
    }
    return doubledSum(sums);
}

// A lane gathers four magnitudes of 8160.
ZYN_INLINE int32_t byteCost8x8(Rows<const uint8_t> current, Rows<const uint8_t> reference) {
    const FourBlocks blocks = transformFourBlocks<8>(current, reference);
    __m128i sums = zero();
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) sums = _mm_add_epi16(sums, lastThreeStages(blocks.low[y], blocks.high[y]));
    return doubledSum(sums);
}

ZYN_INLINE Vectors<8> subtract8x8(Rows<const uint16_t> current, Rows<const uint16_t> reference) {
    Vectors<8> differences;
    ZYN_UNROLL
    for (__m128i& row : differences) row = subtractSamples<8>(current.next(), reference.next());
    return differences;
}

// Any differences, in 32-bit lanes.
[[gnu::noinline]] int32_t costOfDistantWords(Rows<const uint16_t> current, Rows<const uint16_t> reference) {
    const Vectors<8> differences = subtract8x8(current, reference);
    std::array<Vectors<8>, 2> sides;
    for (int y = 0; y < 8; ++y) {
        Halves row = widen16s(differences[y]);
        butterfly<Wrapping32>(row.low, row.high);
        sides[0][y] = row.low;
        sides[1][y] = row.high;
    }
    __m128i sums = zero();
    for (const Vectors<8>& side : sides) {
        const Vectors<8> rows = hadamard<Wrapping32>(side);
        for (int y = 0; y < 8; y += 4)
            for (const __m128i column :
                 hadamard<Wrapping32>(transpose32<4>({rows[y], rows[y + 1], rows[y + 2], rows[y + 3]})))
                sums = _mm_add_epi32(sums, _mm_abs_epi32(column));
    }
    return sumLanes32(sums);
}

// Five stages multiply a magnitude by 32 at most, so differences below 1024 stay within 16-bit lanes.
ZYN_INLINE int32_t wordCost8x8(Rows<const uint16_t> current, Rows<const uint16_t> reference) {
    const Vectors<8> differences = subtract8x8(current, reference);
    __m128i magnitudes = zero();
    ZYN_UNROLL
    for (const __m128i row : differences) magnitudes = _mm_or_si128(magnitudes, _mm_abs_epi16(row));
    if (!_mm_testz_si128(magnitudes, splat16(~1023))) return costOfDistantWords(current, reference);

    const Vectors<8> columns = hadamard<Wrapping16, 4>(transpose16(hadamard<Wrapping16>(differences)));
    __m128i sums = zero();
    ZYN_UNROLL
    for (int x = 0; x < 4; ++x)
        sums = _mm_add_epi32(sums, _mm_madd_epi16(halfOfLastStage(columns[x], columns[x + 4]), splat16(2)));
    return sumLanes32(sums);
}

template <auto Cost, class Sample>
ZYN_INLINE ZynStatus score(const Sample* current, int32_t currentStep, const Sample* reference, int32_t referenceStep,
                           int32_t* cost) {
    if (anyNull(current, reference, cost)) return zynStatusNullPointer;
    *cost = Cost({current, currentStep}, {reference, referenceStep});
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniSATD16x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, int32_t* pSATD) {
    return score<satd<16, 16>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD16x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 int32_t* pSATD) {
    return score<satd<16, 8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD8x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 int32_t* pSATD) {
    return score<satd<8, 16>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSATD) {
    return score<satd<8, 8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD8x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSATD) {
    return score<satd<8, 4>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD4x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSATD) {
    return score<satd<4, 8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSATD4x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSATD) {
    return score<satd<4, 4>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSAT8x8D_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSATD) {
    return score<byteCost8x8>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}

ZynStatus zyniSAT8x8D_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                 int32_t srcRefStep, int32_t* pSATD) {
    return score<wordCost8x8>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSATD);
}
