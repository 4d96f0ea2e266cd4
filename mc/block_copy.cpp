// Block copies.
#include "mc/block_copy.h"

#include "zynvc/mc.h"

namespace zyn {
namespace {

// Shared body of the exports below. halfPelSlot() turns position and rounding into a slot in 0..7,
// and the kernel in that slot predicts and stores the rows. Flags 3 with rounding 1 give 2 * 3 + 1
// = 7. Higher bits of both values are masked off, so the index stays inside the table.
template <int Width, int Height>
ZYN_INLINE ZynStatus copyBlock(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynHalfPelFlags position = 0,
                               ZynRoundingControl rounding = zynRoundTiesUp) {
    // The kernels load and store without a check of their own.
    if (anyNull(source.first, destination.first)) return zynStatusNullPointer;
    return ownCopyHPTable<Width, Height>[halfPelSlot(position, rounding)](source, destination);
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// The default position 0 reads the 16x16 source block alone, and rounding has no effect on it.
ZynStatus zyniCopy16x16_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep) {
    return copyBlock<16, 16>({pSrc, srcStep}, {pDst, dstStep});
}

ZynStatus zyniCopy8x8_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep) {
    return copyBlock<8, 8>({pSrc, srcStep}, {pDst, dstStep});
}

// A horizontal position also reads a 17th column and a vertical one a 17th row, so the source must
// be readable there.
ZynStatus zyniCopy16x16HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                 ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return copyBlock<16, 16>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}

ZynStatus zyniCopy16x8HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return copyBlock<16, 8>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}

ZynStatus zyniCopy8x8HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                               ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return copyBlock<8, 8>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}

ZynStatus zyniCopy8x4HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                               ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return copyBlock<8, 4>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}
