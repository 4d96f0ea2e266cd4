// The default two-way prediction of ITU-T H.264, 8.4.2.3.1.
#include "core/samples.h"
#include "h264/inter/combining.h"

namespace zyn::h264 {
namespace {

// Merges two predictions of a block into one with averageUp, for 8-bit and 16-bit samples. The
// exports gather their pointers and steps into Blocks and pass them to averageBlocks, which tests
// for null and then picks a path by size. The sixteen usual sizes go through a table of kernels,
// other sizes from 2 to 16 through a general loop. The assertion pins the layout of the parameter
// record that the 16-bit export reads.
static_assert(sizeof(ZynBiPredictionParams16u) == 56 && offsetof(ZynBiPredictionParams16u, src1Step) == 8 &&
              offsetof(ZynBiPredictionParams16u, pSrc2) == 16 && offsetof(ZynBiPredictionParams16u, src2Step) == 24 &&
              offsetof(ZynBiPredictionParams16u, pDst) == 32 && offsetof(ZynBiPredictionParams16u, dstStep) == 40 &&
              offsetof(ZynBiPredictionParams16u, roiSize) == 44 && offsetof(ZynBiPredictionParams16u, bitDepth) == 52);

// averageUp takes no constants, so these kernels work one row at a time.
template <class Sample>
constexpr auto ownInterpolateBlockKernels = combiningKernels<averageUp<Sample>, Sample>();

template <class Sample>
[[gnu::noinline]] ZynStatus averageAnySize(const Blocks<Sample>& blocks, ZynSize size) {
    // Sizes such as 6x10 arrive here. A row of seven 8-bit samples is then done in pieces of 4, 2
    // and 1.
    if (outside(size.width, 2, 16) || outside(size.height, 2, 16)) return zynStatusSizeError;
    return combineAnySize<averageUp<Sample>>(blocks, size);
}

template <class Sample>
ZYN_INLINE ZynStatus averageBlocks(const Blocks<Sample>& blocks, ZynSize size) {
    if (blocks.anyNull()) return zynStatusNullPointer;
    // This test must precede combineWith, which indexes the table by size without a check of its
    // own.
    if (!isBlockSize(size)) return averageAnySize(copyOf(blocks), size);
    return combineWith(ownInterpolateBlockKernels<Sample>, blocks, size);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateBlock_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst, int32_t width,
                                             int32_t height, int32_t step) {
    return averageBlocks<uint8_t>({{pSrc1, step}, {pSrc2, step}, {pDst, step}}, {width, height});
}

ZynStatus zyniInterpolateBlock_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst, int32_t width,
                                             int32_t height, int32_t src1Step, int32_t src2Step, int32_t dstStep) {
    return averageBlocks<uint8_t>({{pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}}, {width, height});
}

ZynStatus zyniBidir_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams) {
    // The record is tested here because blocksOf reads it; the pointers inside it are left to
    // averageBlocks. Its bitDepth is not needed, as an average never exceeds the larger of its two
    // inputs.
    if (anyNull(pParams)) return zynStatusNullPointer;
    return averageBlocks(blocksOf(*pParams), pParams->roiSize);
}
