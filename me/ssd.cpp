// Sums of squared differences between a block and its one-way or two-way prediction.
#include "me/differences.h"
#include "me/prediction.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// The squared errors of the next row, summed into four lanes.
template <int Side, class Predictor>
ZYN_INLINE __m128i nextSquares(Rows<const uint8_t>& current, Predictor& predictor) {
    // Each call takes one row from both sides, so the callers run it once per row and the two stay
    // in step.
    const Halves errors = subtractBytes(load<Side>(current.next()), predictor.nextRow());
    // An error lies in -255..255, so a pair of squares is at most 2 * 65025 = 130050 and fits its
    // lane. For sides 4 and 8 the low half already covers the row.
    const __m128i squares = _mm_madd_epi16(errors.low, errors.low);
    return Side == 16 ? addSquares(squares, errors.high) : squares;
}

// The largest block, 16x16, sums to at most 256 * 65025 = 16646400, so 32-bit lanes cannot
// overflow.
template <int Side, HalfPel Position>
ZYN_INLINE ZynStatus ownSSD_8u32s_C1R(Rows<const uint8_t> current, Rows<const uint8_t> reference, int32_t* ssd) {
    HalfPelPredictor<Side, Position> predictor(reference, zynRoundTiesUp);
    __m128i sums = zero();
#pragma GCC unroll 8
    // For Side 4 the result comes from lanes 0 and 1, which hold samples 0-1 and 2-3 of the rows.
    // The shift brings lane 1 down onto lane 0, and the upper two lanes do not count.
    for (int y = 0; y < Side; ++y) sums = _mm_add_epi32(sums, nextSquares<Side>(current, predictor));
    *ssd = Side == 4 ? _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_epi64(sums, 32))) : sumLanes32(sums);
    return zynStatusOk;
}

template <HalfPel Forward, HalfPel Backward>
ZynStatus twoWaySsd(Rows<const uint8_t> current, Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                    int32_t* ssd) {
    TwoWayPredictor<16, Forward, Backward> predictor(forward, backward, zynRoundTiesUp);
    __m128i sums = zero();
#pragma GCC unroll 2
    for (int y = 0; y < 16; ++y) sums = _mm_add_epi32(sums, nextSquares<16>(current, predictor));
    *ssd = sumLanes32(sums);
    return zynStatusOk;
}

// The position is a template argument of the kernel, so it is chosen once per block through the
// table and not once per row.
template <int Side>
constexpr auto kOneWayKernels = oneWayTable([](auto position) { return &ownSSD_8u32s_C1R<Side, position>; });

// The lambda takes forward before backward, and the index must be formed in that same order.
constexpr auto kTwoWayKernels = twoWayTable([](auto forward, auto backward) { return &twoWaySsd<forward, backward>; });

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniSSD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSSD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kOneWayKernels<8>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSSD, mcType);
}

ZynStatus zyniSSD4x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                               int32_t* pSSD, ZynMCPredictionType mcType) {
    return scoreAtPosition<kOneWayKernels<4>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSSD, mcType);
}

ZynStatus zyniSqrDiff16x16_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 ZynMCPredictionType mcType, int32_t* pSqrDiff) {
    // A type with bits outside this mask is scored as zynMCHalfPelHorVer instead of being refused.
    if (mcType & ~zynMCHalfPelHorVer) mcType = zynMCHalfPelHorVer;
    return scoreAtPosition<kOneWayKernels<16>>(pSrcCur, srcCurStep, pSrcRef, srcRefStep, pSqrDiff, mcType);
}

ZynStatus zyniSqrDiff16x16B_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                  int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                  int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int32_t* pSqrDiff) {
    if (anyNull(pSrcCur, pSrcRefF, pSrcRefB, pSqrDiff)) return zynStatusNullPointer;
    // Each braced pair becomes the rows of one plane: a first sample and its step.
    return kTwoWayKernels[twoWaySlot(mcTypeF, mcTypeB)]({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep},
                                                        {pSrcRefB, srcRefBStep}, pSqrDiff);
}
