// Sums of absolute differences between a block and a reference at a full- or half-sample position.
#include "core/shuffle.h"
#include "me/differences.h"
#include "me/prediction.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// Kernel for byte samples. _mm_sad_epu8 leaves one sum for each eight bytes, so a width of 16 must
// add two halves, while narrower blocks have their whole sum in the lowest lane. The largest
// total, 256 x 255 = 65280, is far from the limit of a 32-bit lane.
template <int Width, int Height, HalfPel Position>
ZYN_INLINE ZynStatus ownSAD_8u32s_C1R(Rows<const uint8_t> current, Rows<const uint8_t> reference, int32_t* sad) {
    // The rounding is fixed, as the exports here take no rounding argument.
    HalfPelPredictor<Width, Position> predictor(reference, zynRoundTiesUp);
    __m128i sums = zero();
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) sums = addSad(sums, load<Width>(current.next()), predictor.nextRow());
    *sad = Width == 16 ? sumHalves(sums) : _mm_cvtsi128_si32(sums);
    return zynStatusOk;
}

template <int Width, int Height>
constexpr auto kByteKernels = oneWayTable([](auto position) { return &ownSAD_8u32s_C1R<Width, Height, position>; });

// For the sizes that have no half-sample variants. It calls the kernel directly, without a table,
// and so makes the null check that scoreAtPosition() makes for the others.
template <int Width, int Height>
ZYN_INLINE ZynStatus scoreFullSample(Rows<const uint8_t> current, Rows<const uint8_t> reference, int32_t* sad) {
    if (anyNull(current.first, reference.first, sad)) return zynStatusNullPointer;
    return ownSAD_8u32s_C1R<Width, Height, HalfPel::none>(current, reference, sad);
}

// With the channels parted, each half of the sums belongs to one of them.
template <HalfPel Position>
ZynStatus ownSAD8x8_8u32s_C2R(Rows<const uint8_t> current, Rows<const uint8_t> reference, int32_t* sadU,
                              int32_t* sadV) {
    HalfPelPredictor<16, Position, 2> predictor(reference, zynRoundTiesUp);
    __m128i sums = zero();
    // Both rows are rearranged alike, even bytes in the low half and odd bytes in the high one.
    // Each half then gathers one channel, and the totals end up in 32-bit lanes 0 and 2.
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y)
        sums = addSad(sums, evenThenOdd8(load<16>(current.next())), evenThenOdd8(predictor.nextRow()));
    *sadU = _mm_cvtsi128_si32(sums);
    *sadV = _mm_extract_epi32(sums, 2);
    return zynStatusOk;
}

constexpr auto kPairKernels = oneWayTable([](auto position) { return &ownSAD8x8_8u32s_C2R<position>; });

// The prediction of up to eight 16-bit samples of the first row, exact over their whole range.
template <int Bytes, HalfPel Position>
ZYN_INLINE __m128i predictWords(Rows<const uint16_t> reference) {
    // `Bytes` is twice the number of samples: 16 loads eight of them, 8 loads four.
    const __m128i a = load<Bytes>(reference[0]);
    if constexpr (Position == HalfPel::both) {
        // An average of averages is one too high where it rounds up and one of the two did so as well.
        const __m128i b = load<Bytes>(reference[0] + 1);
        const __m128i c = load<Bytes>(reference[1]), d = load<Bytes>(reference[1] + 1);
        const __m128i above = _mm_avg_epu16(a, b), below = _mm_avg_epu16(c, d);
        // The lowest bit is set where a + b or c + d is odd, that is, where at least one of the
        // first averages rounded up.
        const __m128i odd = _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
        // The last average rounds up where `above` and `below` differ in their lowest bit. With a,
        // b, c, d = 0, 1, 0, 0 they are 1 and 0, which average to 1. Both conditions hold, so 1 is
        // taken off, giving 0 = (1 + 2) >> 2.
        const __m128i excess = _mm_and_si128(_mm_and_si128(odd, _mm_xor_si128(above, below)), splat16(1));
        return _mm_sub_epi16(_mm_avg_epu16(above, below), excess);
    }
    // Half-sample positions read beyond the block: one more column here, one more row for the
    // vertical case, and both for the diagonal one.
    if constexpr (Position == HalfPel::horizontal) return _mm_avg_epu16(a, load<Bytes>(reference[0] + 1));
    if constexpr (Position == HalfPel::vertical) return _mm_avg_epu16(a, load<Bytes>(reference[1]));
    return a;
}

// Handles the first row only, and at most eight samples of it. Callers step through the rows
// themselves and make a second call at column 8 when Side is 16.
template <int Side, HalfPel Position>
ZYN_INLINE __m128i wordDistances(Rows<const uint16_t> current, Rows<const uint16_t> reference) {
    constexpr int kBytes = 2 * std::min(Side, 8);
    // Unlike a plain load, lddqu cannot be folded into both subtractions and so be done twice.
    const __m128i samples =
        kBytes == 16 ? _mm_lddqu_si128(reinterpret_cast<const __m128i*>(current[0])) : load<kBytes>(current[0]);
    return absDiff16u(samples, predictWords<kBytes, Position>(reference));
}

// The slow path, taken once 16-bit lanes have proved too narrow. It recomputes the block in strips
// of eight columns and widens each row as it is added. Even 256 differences of 65535 make
// 16776960, which fits an int32_t.
template <int Side, HalfPel Position>
[[gnu::noinline]] ZynStatus sadOfDistantWords(Rows<const uint16_t> current, Rows<const uint16_t> reference,
                                              int32_t* sad) {
    __m128i sums = zero();
    for (int x = 0; x < Side; x += 8) {
#pragma GCC unroll 2
        for (int y = 0; y < Side; ++y)
            sums = addWords(sums, wordDistances<Side, Position>(current.at(x, y), reference.at(x, y)));
    }
    *sad = sumLanes32(sums);
    return zynStatusOk;
}

// Sums in 16-bit lanes, which no 10-bit block can take past INT16_MAX, and starts again in wider ones if a lane did.
template <int Side, HalfPel Position>
ZYN_INLINE ZynStatus ownSAD_16u32s_C1R(Rows<const uint16_t> current, Rows<const uint16_t> reference, int32_t* sad) {
    // Copies are advanced so that `current` and `reference` still point to the first row if the
    // sum has to start again.
    Rows<const uint16_t> currentRow = current, referenceRow = reference;
    __m128i sums = zero();
    ZYN_UNROLL
    for (int y = 0; y < Side; ++y, currentRow.next(), referenceRow.next()) {
        __m128i row = wordDistances<Side, Position>(currentRow, referenceRow);
        // Folding the right half into the left makes a lane gather 32 differences in a 16 x 16
        // block. For 10-bit samples that is at most 32 x 1023 = 32736, just under 32767.
        if constexpr (Side == 16)
            row = _mm_adds_epu16(row, wordDistances<Side, Position>(currentRow.at(8, 0), referenceRow.at(8, 0)));
        // The addition must saturate. A lane that has reached 32768 then keeps its top bit to the
        // end, whereas a wrapping one could fall back and hide the overflow from the test below.
        sums = y ? _mm_adds_epu16(sums, row) : row;
    }
    // Tests the top bit of all lanes at once. Past this point each lane is at most 32767, as the
    // signed sumLanes16s() needs.
    if (!_mm_testz_si128(sums, splat16(INT16_MIN))) return sadOfDistantWords<Side, Position>(current, reference, sad);
    *sad = sumLanes16s(sums);
    return zynStatusOk;
}

template <int Side>
constexpr auto kWordKernels = oneWayTable([](auto position) { return &ownSAD_16u32s_C1R<Side, position>; });

}  // namespace
}  // namespace zyn

using namespace zyn;

// The type goes last to scoreAtPosition(), which checks the pointers and reaches the full-sample
// kernel without an indirect jump.
ZynStatus zyniSAD16x16_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                             int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kByteKernels<16, 16>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

ZynStatus zyniSAD16x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kByteKernels<16, 8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

ZynStatus zyniSAD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kByteKernels<8, 8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

// Samples may use all 16 bits; larger differences only cost a second pass over the block.
ZynStatus zyniSAD16x16_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                  int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kWordKernels<16>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

// A lane gathers eight differences here, so samples of up to 12 bits stay on the fast path: 8 x
// 4095 = 32760.
ZynStatus zyniSAD8x8_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kWordKernels<8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

// Four samples a row are loaded as 8 bytes, and a lane gathers just four differences.
ZynStatus zyniSAD4x4_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kWordKernels<4>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSAD, mcType);
}

// There is no type argument: the reference is compared at full-sample positions only.
ZynStatus zyniSAD8x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                int32_t* pSAD) {
    return scoreFullSample<8, 16>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD);
}

ZynStatus zyniSAD8x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSAD) {
    return scoreFullSample<8, 4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD);
}

ZynStatus zyniSAD4x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSAD) {
    return scoreFullSample<4, 8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD);
}

ZynStatus zyniSAD4x4_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                           int32_t* pSAD) {
    return scoreFullSample<4, 4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD);
}

// Writes one sum for each channel of eight by eight interleaved pairs.
ZynStatus zyniSAD8x8_8u32s_C2R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSADU, int32_t* pSADV, ZynMCPredictionType mcType) {
    if (anyNull(pSrcCur, pSrcRef, pSADU, pSADV)) return zynStatusNullPointer;
    // Null pointers are reported ahead of bad steps. Zero and negative steps are refused here, so
    // this function cannot walk an image from the bottom up.
    if (srcCurStep < 1 || srcRefStep < 1) return zynStatusStepError;
    return kPairKernels[oneWaySlot(mcType)]({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSADU, pSADV);
}
