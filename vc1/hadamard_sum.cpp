// The 8x8 Hadamard transform of a block, with the sum of its magnitudes.
#include "core/hadamard.h"
#include "core/transpose.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

// Every stage saturates, so the order of the stages is part of the result.
ZYN_INLINE uint32_t transformAndSum(const Vectors<8>& rows, int16_t* destination) {
    const Vectors<8> coefficients = hadamard<Saturating16>(transpose16(hadamard<Saturating16>(transpose16(rows))));
    storeBlock(destination, coefficients);
    __m128i columnSums = zero();
    ZYN_UNROLL
    for (const __m128i row : coefficients) columnSums = _mm_adds_epu16(columnSums, _mm_abs_epi16(row));
    return sumLanes16s(_mm_min_epu16(columnSums, splat16(INT16_MAX)));
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn;
using namespace zyn::vc1;

ZynStatus zyniHadamard8x8Sum_VC1_16s(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, uint32_t* pSum) {
    if (anyNull(pSrc, pDst, pSum)) return zynStatusNullPointer;
    *pSum = transformAndSum(loadRows<16, 8>(Rows<const int16_t>{pSrc, srcStep}), pDst);
    return zynStatusOk;
}

ZynStatus zyniHadamard8x8Sum_VC1_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, uint32_t* pSum) {
    if (anyNull(pSrc, pDst, pSum)) return zynStatusNullPointer;
    *pSum = transformAndSum(loadWidenedRows<8>({pSrc, srcStep}), pDst);
    return zynStatusOk;
}
