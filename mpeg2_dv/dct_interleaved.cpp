// The 8x8 DCTs of both channels of an interleaved chroma block.
#include "core/shuffle.h"
#include "mpeg2_dv/dct8x8.h"
#include "mpeg2_dv/interleave.h"
#include "zynvc/dct.h"

namespace zyn::dct {
namespace {

// Row y holds the even bytes of the block's row y, then the odd ones.
ZYN_INLINE Vectors<8> ownSplitUV8x8_8u_C2P2(Rows<const uint8_t> block) {
    Vectors<8> rows = loadRows<16, 8>(block);
    ZYN_UNROLL
    for (__m128i& row : rows) row = evenThenOdd8(row);
    return rows;
}

// A flat block is filled from its first coefficient alone, divided by 8 rounding down and clamped
// to a byte: 1000 gives 125, and -5 gives -1 and then 0.
ZYN_INLINE void invertOrSet(const int16_t* coefficients, Rows<uint8_t> channel, bool flat) {
    if (flat)
        fillBlock(channel, saturate8u(readUnaligned<int16_t>(coefficients) >> 3));
    else
        ownDCT8x8Inv_16s8u_C1R(coefficients, channel.first, int32_t(channel.step));
}

}  // namespace
}  // namespace zyn::dct

using namespace zyn;
using namespace zyn::dct;

ZynStatus zyniDCT8x8Fwd_8u16s_C2P2(const uint8_t* pSrc, int32_t srcStep, int16_t* pDstV, int16_t* pDstU) {
    if (anyNull(pSrc, pDstV, pDstU)) return zynStatusNullPointer;
    const Vectors<8> channels = ownSplitUV8x8_8u_C2P2({pSrc, srcStep});
    // The eight vectors lie 16 bytes apart and so serve as one image with that step: U starts at
    // byte 0 of a row, V at byte 8.
    const auto* u = reinterpret_cast<const uint8_t*>(channels.data());
    ownDCT8x8Fwd_8u16s_C1R(u + 8, sizeof(__m128i), pDstV);
    // With the pointers checked above and a fixed step of 16, neither transform can return an
    // error.
    return ownDCT8x8Fwd_8u16s_C1R(u, sizeof(__m128i), pDstU);
}

ZynStatus zyniDCT8x8InvOrSet_16s8u_P2C2(const int16_t* pSrcU, const int16_t* pSrcV, uint8_t* pDst, int32_t dstStep,
                                        ZynDCTFlatFlags flags) {
    if (anyNull(pSrcU, pSrcV, pDst)) return zynStatusNullPointer;
    ChannelBlock<uint8_t> u, v;
    // Both channels are finished in separate blocks before anything is written to pDst.
    invertOrSet(pSrcU, u.rows(), flags & zynDCTFlatU);
    invertOrSet(pSrcV, v.rows(), flags & zynDCTFlatV);
    interleaveBlocks(u.rows(), v.rows(), {pDst, dstStep});
    return zynStatusOk;
}
