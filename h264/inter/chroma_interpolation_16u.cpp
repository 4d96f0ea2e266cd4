// Eighth-sample chroma prediction from pictures of 16-bit samples.
#include "h264/inter/bit_depth.h"
#include "h264/inter/block_sizes.h"
#include "h264/inter/chroma_blend.h"
#include "h264/inter/padding.h"

namespace zyn::h264 {
namespace {

// `Columns` is 2, 4 or 8, and `height` is even and positive. Samples may use all 16 bits, so they are blended with
// their sign flipped, which is exact since the weights add up to one.
template <int Columns>
ZYN_INLINE void interpolateColumns(Rows<const uint16_t> source, Rows<uint16_t> destination, int height, int dx,
                                   int dy) {
    constexpr int kBytes = 2 * Columns;
    const ChromaWeights<int16_t> weights(dx, dy);
    const ptrdiff_t right = dx != 0;
    const auto pairsOf = [&](const uint16_t* row) {
        const Halves pairs = interleave16(load<kBytes>(row), load<kBytes>(row + right));
        return Halves{flipSign16(pairs.low), flipSign16(pairs.high)};
    };
    const auto blend = [&](__m128i upper, __m128i lower) {
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(upper, weights.upper), _mm_madd_epi16(lower, weights.lower));
        return _mm_srai_epi32(_mm_add_epi32(sum, splat32(32)), 6);
    };
    Halves top = pairsOf(source.first);
    const auto blendTwoRows = [&](const uint16_t* bottomRow) {
        const Halves middle = pairsOf(source[1]), bottom = pairsOf(bottomRow);
        if constexpr (Columns == 8) {
            store<16>(destination[0], flipSign16(pack16s({blend(top.low, middle.low), blend(top.high, middle.high)})));
            store<16>(destination[1],
                      flipSign16(pack16s({blend(middle.low, bottom.low), blend(middle.high, bottom.high)})));
        } else {
            const __m128i rows = flipSign16(pack16s({blend(top.low, middle.low), blend(middle.low, bottom.low)}));
            storeLane<kBytes, 0>(destination[0], rows);
            storeLane<kBytes, 8 / kBytes>(destination[1], rows);
        }
        top = bottom;
        source = source.at(0, 2);
        destination = destination.at(0, 2);
    };
    for (; height > 2; height -= 2) blendTwoRows(source[2]);
    blendTwoRows(source[1 + (dy != 0)]);
}

// Both sides are even and positive.
[[gnu::flatten]] ZynStatus ownInterpolateChroma_H264_16u_C1R(Rows<const uint16_t> source, Rows<uint16_t> destination,
                                                             int dx, int dy, ZynSize size) {
    int x = 0;
    for (; x + 8 <= size.width; x += 8)
        interpolateColumns<8>(source.at(x, 0), destination.at(x, 0), size.height, dx, dy);
    if (size.width & 4) {
        interpolateColumns<4>(source.at(x, 0), destination.at(x, 0), size.height, dx, dy);
        x += 4;
    }
    if (size.width & 2) interpolateColumns<2>(source.at(x, 0), destination.at(x, 0), size.height, dx, dy);
    return zynStatusOk;
}

constexpr int kLargestSide = 16, kSmallestStep = 8;

ZYN_INLINE ZynStatus check(const ZynFrameInterpolationParams16u* params) {
    if (anyNull(params) || anyNull(params->pSrc, params->pDst)) return zynStatusNullPointer;
    if (std::min(params->srcStep, params->dstStep) < kSmallestStep) return zynStatusStepError;
    if (outside(params->dx | params->dy, 0, 7)) return zynStatusBadArgument;
    return isBlockSize(params->roiSize) ? zynStatusOk : zynStatusSizeError;
}

// The block is at most kLargestSide high.
void interpolatePadded(Rows<const uint16_t> plane, const Area& picture, const ReferenceBlock& block,
                       Rows<uint16_t> destination) {
    PaddedBlock<uint16_t, kChromaReach, kLargestSide, kLargestSide> padded;
    ownInterpolateChroma_H264_16u_C1R(padded.fill(plane, picture, block), destination, block.dx, block.dy, block.size);
}

ZynStatus interpolateAtEdge(const ZynFrameInterpolationParams16u& params, const Area& picture) {
    interpolatePadded(rowsOfSamples(params.pSrc, params.srcStep), picture,
                      referenceBlock(0, 0, params.dx, params.dy, params.roiSize, kChromaReach),
                      rowsOfSamples(params.pDst, params.dstStep));
    return zynStatusOk;
}

// The block may be of any height, so it is padded in bands.
ZynStatus ownInterpolateChromaBlockPadded_H264_16u_P2R(const ZynBlockInterpolationParams16u& params,
                                                       const ReferenceBlock& block) {
    for (int64_t y = 0; y < block.size.height; y += kLargestSide) {
        const ZynSize size{block.size.width, int32_t(std::min<int64_t>(kLargestSide, block.size.height - y))};
        const ReferenceBlock band = referenceBlock(block.x, block.y + y, block.dx, block.dy, size, kChromaReach);
        for (int plane = 0; plane < 2; ++plane)
            interpolatePadded(referenceRows(params, plane), pictureOf(params), band,
                              destinationRows(params, plane).at(0, y));
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateChroma_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams) {
    if (const ZynStatus status = check(pParams)) return status;
    return ownInterpolateChroma_H264_16u_C1R(rowsOfSamples(pParams->pSrc, pParams->srcStep),
                                             rowsOfSamples(pParams->pDst, pParams->dstStep), pParams->dx, pParams->dy,
                                             pParams->roiSize);
}

ZynStatus zyniInterpolateChromaTop_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams, int32_t outPixels) {
    if (const ZynStatus status = check(pParams)) return status;
    return interpolateAtEdge(*pParams, pictureWithTopEdge(outPixels));
}

ZynStatus zyniInterpolateChromaBottom_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams, int32_t outPixels) {
    if (const ZynStatus status = check(pParams)) return status;
    return interpolateAtEdge(*pParams, pictureWithBottomEdge(outPixels, pParams->roiSize.height));
}

ZynStatus zyniInterpolateChromaBlock_H264_16u_P2R(const ZynBlockInterpolationParams16u* pParams) {
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pSrc[1], pParams->pDst[0], pParams->pDst[1]))
        return zynStatusNullPointer;
    const ZynSize size = pParams->blockSize;
    if (outside(size.width, 2, 14) || size.height < 2 || (size.width | size.height) % 2 != 0) return zynStatusSizeError;
    const ReferenceBlock block = referenceBlock(*pParams, kChromaReach);
    if (needsPadding(*pParams, block)) return ownInterpolateChromaBlockPadded_H264_16u_P2R(*pParams, block);
    for (int plane = 0; plane < 2; ++plane)
        ownInterpolateChroma_H264_16u_C1R(referenceRows(*pParams, plane).at(block.x, block.y),
                                          destinationRows(*pParams, plane), block.dx, block.dy, size);
    return zynStatusOk;
}
