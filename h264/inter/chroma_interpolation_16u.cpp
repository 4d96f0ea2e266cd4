// Eighth-sample chroma prediction from pictures of 16-bit samples.
#include "h264/inter/block_sizes.h"
#include "h264/inter/chroma_blend.h"
#include "h264/inter/padding.h"

namespace zyn::h264 {
namespace {

// Samples may use all 16 bits, so they are blended with their sign flipped, which is exact since the weights add up to
// one. `Columns` is 2, 4 or 8.
template <int Columns, int Height>
ZYN_INLINE ZynStatus interpolateColumns(Rows<const uint16_t> source, Rows<uint16_t> destination, int dx, int dy) {
    // Bytes in one row of the strip, at two per sample.
    constexpr int kBytes = 2 * Columns;
    const ChromaWeights<int16_t> weights(dx, dy);
    // One sample to the right, or none at dx 0, where the neighbour has weight 0 and may not
    // exist.
    const ptrdiff_t right = dx != 0;
    const auto pairsOf = [&](const uint16_t* row) {
        const Halves pairs = interleave16(load<kBytes>(row), load<kBytes>(row + right));
        // _mm_madd_epi16 reads its lanes as signed, so 65535 would count as -1. Flipped it is
        // 32767; four of these, weighted to 64, give 2097088, which rounds back to 32767, and the
        // second flip restores 65535.
        return Halves{flipSign16(pairs.low), flipSign16(pairs.high)};
    };
    const auto blend = [&](__m128i upper, __m128i lower) {
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(upper, weights.upper), _mm_madd_epi16(lower, weights.lower));
        return roundShift32<6>(sum);
    };

    Halves top = pairsOf(source.first);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += 2) {
        const Halves middle = pairsOf(source[1]);
        const Halves bottom = pairsOf(y + 2 < Height ? source[2] : rowBelowBlock(source, 2, dy));
        if constexpr (Columns == 8) {
            // The flip back has to follow the pack: the signed pack would clamp values above
            // 32767, while the flipped ones fit.
            store<16>(destination[0], flipSign16(pack16s({blend(top.low, middle.low), blend(top.high, middle.high)})));
            store<16>(destination[1],
                      flipSign16(pack16s({blend(middle.low, bottom.low), blend(middle.high, bottom.high)})));
        } else {
            // The low half already holds a whole narrow row, so two rows share the vector, one in
            // each 8 bytes.
            const __m128i rows = flipSign16(pack16s({blend(top.low, middle.low), blend(middle.low, bottom.low)}));
            storeLane<kBytes, 0>(destination[0], rows);
            // The second row starts at byte 8, which is lane 1 for rows of 8 bytes and lane 2 for
            // rows of 4.
            storeLane<kBytes, 8 / kBytes>(destination[1], rows);
        }
        top = bottom;
        source = source.at(0, 2);
        destination = destination.at(0, 2);
    }
    return zynStatusOk;
}

// Sides of 16 are done in halves.
template <int Width, int Height>
[[gnu::flatten, gnu::noinline]] ZynStatus ownInterpolateChroma_H264_16u_C1R(Rows<const uint16_t> source,
                                                                            Rows<uint16_t> destination, int dx,
                                                                            int dy) {
    if constexpr (Width == 16 || Height == 16) {
        // Width is halved before height: 16x16 becomes two of 8x16, and each of those two of 8x8.
        // For 2x16 the halves are 2x8, one above the other.
        constexpr int kX = Width == 16 ? 8 : 0, kY = 8 - kX;
        constexpr auto kHalf = ownInterpolateChroma_H264_16u_C1R<Width - kX, Height - kY>;
        kHalf(source, destination, dx, dy);
        // With a fraction, the first half also reads source samples of the second, so the seam
        // comes out as in an undivided blend.
        return kHalf(source.at(kX, kY), destination.at(kX, kY), dx, dy);
    } else {
        return interpolateColumns<Width, Height>(source, destination, dx, dy);
    }
}

// The table follows the order of slotOfSize: 8x4 has indices 2 and 1, so slot 4 * 2 + 1 = 9, and
// kBlockSizes[9] is 8x4 again.
constexpr auto ownInterpolateChromaKernels_16u = generateTable<16>(
    [](auto slot) { return &ownInterpolateChroma_H264_16u_C1R<kBlockSizes[slot].width, kBlockSizes[slot].height>; });

// The size is not checked here; callers pass one that satisfied isBlockSize or a tile with
// power-of-two sides.
ZYN_INLINE ZynStatus interpolate(Rows<const uint16_t> source, Rows<uint16_t> destination, int dx, int dy,
                                 ZynSize size) {
    return ownInterpolateChromaKernels_16u[slotOfSize(size)](source, destination, dx, dy);
}

constexpr int kLargestSide = 16, kSmallestStep = 8;

ZYN_INLINE ZynStatus check(const ZynFrameInterpolationParams16u* params) {
    if (anyNull(params) || anyNull(params->pSrc, params->pDst)) return zynStatusNullPointer;
    // The smaller step decides for both, and negative steps fail as well.
    if (std::min(params->srcStep, params->dstStep) < kSmallestStep) return zynStatusStepError;
    if (outside(params->dx | params->dy, 0, 7)) return zynStatusBadArgument;
    return isBlockSize(params->roiSize) ? zynStatusOk : zynStatusSizeError;
}

// The buffer has room for 16x16 samples and their reach, so block.size must not exceed that.
ZynStatus interpolatePadded(Rows<const uint16_t> plane, const Area& picture, const ReferenceBlock& block,
                            Rows<uint16_t> destination) {
    PaddedBlock<uint16_t, kChromaReach, kLargestSide, kLargestSide> padded;
    return interpolate(padded.fill(plane, picture, block), destination, block.dx, block.dy, block.size);
}

ZynStatus interpolateAtEdge(const ZynFrameInterpolationParams16u& params, const Area& picture) {
    // The block sits at the origin because pSrc already points at it; `picture` describes the edge
    // relative to that point.
    return interpolatePadded(rowsOfSamples(params.pSrc, params.srcStep), picture,
                             referenceBlock(0, 0, params.dx, params.dy, params.roiSize, kChromaReach),
                             rowsOfSamples(params.pDst, params.dstStep));
}

// The block form takes any even sides, so it works in tiles of the sizes that have a kernel.
void interpolateTiles(const ZynBlockInterpolationParams16u& params, int plane) {
    // Takes the largest power of two that fits: a width of 14 is split into 8, 4 and 2, a height
    // of 38 into 16, 16, 4 and 2.
    const auto tileSide = [](int32_t rest) { return int32_t(std::bit_floor(uint32_t(std::min(rest, kLargestSide)))); };
    const ReferenceBlock block = referenceBlock(params, kChromaReach);
    const Rows<const uint16_t> reference = referenceRows(params, plane);
    // Declared outside both loops because the outer step reads the height of the last tile. Tiles
    // side by side share that height, as it depends on y alone.
    ZynSize size{};
    for (int32_t y = 0; y < block.size.height; y += size.height) {
        for (int32_t x = 0; x < block.size.width; x += size.width) {
            size = {tileSide(block.size.width - x), tileSide(block.size.height - y)};
            const ReferenceBlock tile =
                referenceBlock(block.x + x, block.y + y, block.dx, block.dy, size, kChromaReach);
            const Rows<uint16_t> destination = destinationRows(params, plane).at(x, y);
            // Decided for each tile, so those that stay inside the picture skip the copy into a
            // buffer.
            if (needsPadding(params, tile))
                interpolatePadded(reference, pictureOf(params), tile, destination);
            else
                interpolate(reference.at(tile.x, tile.y), destination, tile.dx, tile.dy, size);
        }
    }
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateChroma_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams) {
    // A status other than zero ends the call; check() has by then covered pointers, steps,
    // fractions and size, in that order.
    if (const ZynStatus status = check(pParams)) return status;
    return interpolate(rowsOfSamples(pParams->pSrc, pParams->srcStep), rowsOfSamples(pParams->pDst, pParams->dstStep),
                       pParams->dx, pParams->dy, pParams->roiSize);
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
    // The OR is odd if either side is. Even sides matter to the tiling: an odd rest would end in a
    // tile of side 1, which has no kernel. The height has no upper limit, as further tiles take up
    // the rest.
    if (outside(size.width, 2, 14) || size.height < 2 || (size.width | size.height) % 2 != 0) return zynStatusSizeError;
    // The checks are done by now and the tiles report nothing, so both planes are written in full.
    for (int plane = 0; plane < 2; ++plane) interpolateTiles(*pParams, plane);
    return zynStatusOk;
}
