// Averages of two blocks, one of which may come from a half-sample position.
#include "mc/block_copy.h"
#include "zynvc/mc.h"

namespace zyn {
namespace {

// Averages two pixel blocks row by row with SSE2, either two given blocks into a third or a source
// prediction into the block already at the destination. The first path is this template, which the
// plain C1R functions call directly. The in-place functions all go through averageInPlace, which
// checks the pointers and then picks a kernel from a table by half-sample position and rounding.
// In both paths the final average rounds up, so 1 and 2 give 2.
template <int Width, int Height>
ZYN_INLINE ZynStatus ownAverage_8u_C1R(Rows<const uint8_t> first, Rows<const uint8_t> second,
                                       Rows<uint8_t> destination) {
    if (anyNull(first.first, second.first, destination.first)) return zynStatusNullPointer;
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y)
        store<Width>(destination.next(), _mm_avg_epu8(load<Width>(first.next()), load<Width>(second.next())));
    return zynStatusOk;
}

// Rounding affects only the half-sample interpolation, not the average with the block. With
// neighbours 10 and 11 and a block sample of 12, ties down predicts 10 and stores 11, while ties
// up predicts 11 and stores 12.
template <int Width, int Height, HalfPel Position, ZynRoundingControl Rounding>
ZynStatus ownInterpolateAverage_8u_C1IR(Rows<const uint8_t> source, Rows<uint8_t> block) {
    HalfPelPredictor<Width, Position> predictor(source, Rounding);
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) {
        // The row is both read and written, so its pointer is kept: a second call to next() would
        // already move on to the following row.
        uint8_t* row = block.next();
        store<Width>(row, _mm_avg_epu8(predictor.nextRow(), load<Width>(row)));
    }
    return zynStatusOk;
}

// Four positions times two roundings make the eight slots, each a separate instantiation, so the
// row loop need not test either.
template <int Width, int Height>
constexpr auto ownInterpolateAverageTable = generateTable<8>([](auto slot) {
    return &ownInterpolateAverage_8u_C1IR<Width, Height, positionOfSlot(slot), roundingOfSlot(slot)>;
});

// The defaults select the whole-sample position, which lets the plain in-place averages share this
// table.
template <int Width, int Height>
ZYN_INLINE ZynStatus averageInPlace(Rows<const uint8_t> source, Rows<uint8_t> block, ZynHalfPelFlags position = 0,
                                    ZynRoundingControl rounding = zynRoundTiesUp) {
    // The kernels do not check for null themselves, so this has to precede the dispatch.
    if (anyNull(source.first, block.first)) return zynStatusNullPointer;
    return ownInterpolateAverageTable<Width, Height>[halfPelSlot(position, rounding)](source, block);
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniAverage16x16_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2, int32_t src2Step,
                                  uint8_t* pDst, int32_t dstStep) {
    return ownAverage_8u_C1R<16, 16>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep});
}

ZynStatus zyniAverage8x8_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2, int32_t src2Step,
                                uint8_t* pDst, int32_t dstStep) {
    return ownAverage_8u_C1R<8, 8>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep});
}

ZynStatus zyniAverage16x16_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep) {
    return averageInPlace<16, 16>({pSrc, srcStep}, {pSrcDst, srcDstStep});
}

ZynStatus zyniAverage8x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep) {
    return averageInPlace<8, 8>({pSrc, srcStep}, {pSrcDst, srcDstStep});
}

ZynStatus zyniInterpolateAverage16x16_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst,
                                              int32_t srcDstStep, ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return averageInPlace<16, 16>({pSrc, srcStep}, {pSrcDst, srcDstStep}, acc, rounding);
}

ZynStatus zyniInterpolateAverage16x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep,
                                             ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return averageInPlace<16, 8>({pSrc, srcStep}, {pSrcDst, srcDstStep}, acc, rounding);
}

ZynStatus zyniInterpolateAverage8x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep,
                                            ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return averageInPlace<8, 8>({pSrc, srcStep}, {pSrcDst, srcDstStep}, acc, rounding);
}

// With the vertical flag set, five source rows are read for the four that are written.
ZynStatus zyniInterpolateAverage8x4_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep,
                                            ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    return averageInPlace<8, 4>({pSrc, srcStep}, {pSrcDst, srcDstStep}, acc, rounding);
}
