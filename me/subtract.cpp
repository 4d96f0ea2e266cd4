// Differences between a block and a prediction that the caller has formed.
#include "me/subtract.h"

#include "zynvc/me.h"

namespace zyn {
namespace {

// The steps of source, reference and destination are independent, and the three row cursors
// advance together.
template <int Side, class Sample>
ZYN_INLINE ZynStatus ownSub_C1R(Rows<const Sample> source, Rows<const Sample> reference, Rows<int16_t> differences) {
    if (anyNull(source.first, reference.first, differences.first)) return zynStatusNullPointer;
    ZYN_UNROLL
    for (int y = 0; y < Side; ++y) {
        // The wide branch loads 16 bytes as 16 samples, so it holds for byte samples only, and
        // Side 16 is instantiated with uint8_t alone. The other branch writes 2 * Side bytes, so a
        // 4x4 block stores 8 bytes per row and leaves the columns beside it untouched.
        if constexpr (Side == 16)
            storeWords<16>(differences.next(), subtractBytes(load<16>(source.next()), load<16>(reference.next())));
        else
            store<2 * Side>(differences.next(), subtractSamples<Side>(source.next(), reference.next()));
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// The template arguments are spelled out because braced pointer and step pairs give the compiler
// nothing to deduce Sample from.
ZynStatus zyniSub16x16_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                 int16_t* pDst, int32_t dstStep) {
    return ownSub_C1R<16, uint8_t>({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
}

ZynStatus zyniSub8x8_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                               int16_t* pDst, int32_t dstStep) {
    return ownSub_C1R<8, uint8_t>({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
}

ZynStatus zyniSub4x4_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                               int16_t* pDst, int32_t dstStep) {
    return ownSub_C1R<4, uint8_t>({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
}

// The 16-bit sources share the byte kernel's loop; Sample alone selects how they are loaded and
// subtracted.
ZynStatus zyniSub8x8_16u16s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pRef, int32_t refStep,
                                int16_t* pDst, int32_t dstStep) {
    return ownSub_C1R<8, uint16_t>({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
}

ZynStatus zyniSub4x4_16u16s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pRef, int32_t refStep,
                                int16_t* pDst, int32_t dstStep) {
    return ownSub_C1R<4, uint16_t>({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
}

// Gives the same result as zyniSub4x4_8u16s_C1R, through the same instantiation.
ZynStatus zyniGetDiff4x4_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep) {
    return ownSub_C1R<4, uint8_t>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep});
}

ZynStatus zyniSubSAD8x8_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                  int16_t* pDst, int32_t dstStep, uint32_t* pSAD) {
    // The helper makes no checks of its own, so the pointers, pSAD included, are tested before
    // anything is written. It stores the differences and adds up their magnitudes in one pass; the
    // total is at most 64 * 255 = 16320.
    if (anyNull(pSrc, pRef, pDst, pSAD)) return zynStatusNullPointer;
    *pSAD = ownSubSAD8x8_8u16s_C1R({pSrc, srcStep}, {pRef, refStep}, {pDst, dstStep});
    return zynStatusOk;
}
