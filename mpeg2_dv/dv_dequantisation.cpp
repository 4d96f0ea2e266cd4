// Inverse quantisation and weighting of DV and DV100 blocks, by factors that the caller supplies.
#include "core/shuffle.h"
#include "zynvc/dv.h"

namespace zyn::dv {
namespace {

// The high word of the product times 4, so the two lowest bits of a result are zero: 1000 * 20000
// has the high word 305 and gives 1220.
ZYN_INLINE void ownQuantInv_DV_16s_C1I(int16_t* block, const int16_t* factors) {
    ZYN_UNROLL
    for (int i = 0; i < 64; i += 8)
        store<16>(block + i, _mm_slli_epi16(_mm_mulhi_epi16(load<16>(block + i), load<16>(factors + i)), 2));
}

// The first coefficient is treated like the others. A value of 80 becomes 10, with a step of 16 it
// becomes 160, and a weight of 16384 takes a quarter of that, 40.
ZYN_INLINE void ownQuantWeightBlockInv_DV_16s_C1I(int16_t* block, const int16_t* steps, const int16_t* weights) {
    ZYN_UNROLL
    for (int i = 0; i < 64; i += 8) {
        const __m128i stepped = _mm_mullo_epi16(_mm_srai_epi16(load<16>(block + i), 3), load<16>(steps + i));
        store<16>(block + i, _mm_mulhi_epi16(stepped, load<16>(weights + i)));
    }
}

ZYN_INLINE void ownQuantWeightBlockInv_DV100_16s_C1I(int16_t* block, const int16_t* weights, int32_t step) {
    ZYN_UNROLL
    for (int i = 0; i < 64; i += 8) {
        const __m128i levels = load<16>(block + i);
        // Shifting by 6 takes out a factor of 64 before the step is applied; 640 with a step of 4
        // becomes 40.
        const __m128i stepped = _mm_mullo_epi16(_mm_srai_epi16(levels, 6), splat16(step));
        // The products stay at 32 bits until they are shifted, as a step times a weight may not
        // fit a word: 40 * 32 >> 5 = 40.
        const Halves products = multiplyWide16s(stepped, load<16>(weights + i));
        const __m128i row = pack16s({_mm_srai_epi32(products.low, 5), _mm_srai_epi32(products.high, 5)});
        // The block's first coefficient bypasses step and weight and is only shifted, so 1280
        // gives 40.
        store<16>(block + i, i == 0 ? withFirstLane16(row, _mm_srai_epi16(levels, 5)) : row);
    }
}

}  // namespace
}  // namespace zyn::dv

using namespace zyn;
using namespace zyn::dv;

ZynStatus zyniQuantInv_DV_16s_C1I(int16_t* pSrcDst, const int16_t* pDequantTable) {
    if (anyNull(pSrcDst, pDequantTable)) return zynStatusNullPointer;
    ownQuantInv_DV_16s_C1I(pSrcDst, pDequantTable);
    return zynStatusOk;
}

ZynStatus zyniQuantWeightBlockInv_DV_16s_C1I(int16_t* pSrcDst, const int16_t* pStepTable, const int16_t* pWeightTable) {
    if (anyNull(pSrcDst, pStepTable, pWeightTable)) return zynStatusNullPointer;
    ownQuantWeightBlockInv_DV_16s_C1I(pSrcDst, pStepTable, pWeightTable);
    return zynStatusOk;
}

ZynStatus zyniQuantWeightBlockInv_DV100_16s_C1I(int16_t* pSrcDst, const int16_t* pWeightTable, int32_t quantStep) {
    if (anyNull(pSrcDst, pWeightTable)) return zynStatusNullPointer;
    ownQuantWeightBlockInv_DV100_16s_C1I(pSrcDst, pWeightTable, quantStep);
    return zynStatusOk;
}
