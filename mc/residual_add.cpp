// Adds a residual to the prediction that a block already holds.
#include "mc/compensation.h"
#include "zynvc/mc.h"

namespace zyn {
namespace {

// Works on two rows a pass, so that both sums are packed together. `nextResidual` is called once
// per row, from the top down, and may carry state from call to call.
template <class NextResidual>
ZYN_INLINE ZynStatus ownAdd8x8_16s8u_C1IR(Rows<uint8_t> block, NextResidual nextResidual) {
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 2) {
        uint8_t *upper = block.next(), *lower = block.next();
        // Braces evaluate left to right, which gives the upper row its residual first; as function
        // arguments the two calls could swap. Saturation is harmless before the clamp: 200 + 100
        // stores 255.
        const Halves sums = {_mm_adds_epi16(loadWidened<8>(upper), nextResidual()),
                             _mm_adds_epi16(loadWidened<8>(lower), nextResidual())};
        storePair<8>(upper, lower, pack8u(sums));
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniAdd8x8_16s8u_C1IRS(const int16_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrc, pSrcDst)) return zynStatusNullPointer;
    // An 8-wide row fills only the low half; the high half is zero and is ignored.
    PackedResidual<8> residual{{pSrc, srcStep}};
    return ownAdd8x8_16s8u_C1IR({pSrcDst, srcDstStep}, [&] { return residual.nextRow().low; });
}

ZynStatus zyniAddC8x8_16s8u_C1IR(int16_t value, uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    return ownAdd8x8_16s8u_C1IR({pSrcDst, srcDstStep}, [&] { return splat16(value); });
}
