// Eighth-sample chroma prediction from 8-bit pictures, planar or interleaved.
#include "core/shuffle.h"
#include "h264/inter/chroma_blend.h"
#include "h264/inter/padding.h"

namespace zyn::h264 {
namespace {

// Blends rows of `Bytes` bytes, in which a sample's right neighbour lies `Distance` bytes on. Hands them to
// `emit` side by side in a vector, two at a time or one of 16 bytes.
template <int Bytes, int Height, int Distance, class Emit>
ZYN_INLINE void blendRows(Rows<const uint8_t> source, int dx, int dy, Emit emit) {
    // _mm_maddubs_epi16 takes its second operand as signed bytes, and the largest weight, 64, fits
    // one.
    const ChromaWeights<int8_t> weights(dx, dy);
    // At dx 0 a sample is paired with itself; the partner has weight 0, so the column past the
    // block is never read.
    const ptrdiff_t right = dx != 0 ? Distance : 0;
    // Puts a sample next to its right neighbour, so that one multiply-add yields their weighted
    // sum in a 16-bit lane.
    const auto pairsOf = [&](const uint8_t* row) { return interleave8(load<Bytes>(row), load<Bytes>(row + right)); };
    const auto blend = [&](__m128i upper, __m128i lower) {
        // The weights add up to 64, so a sum is at most 64 * 255 = 16320 and cannot saturate. For
        // dx 2 and dy 4 the weights are 24, 8, 24 and 8: samples 10 and 20 above 30 and 40 give
        // 1440, which rounds to 23.
        return roundShift16<6>(
            _mm_add_epi16(_mm_maddubs_epi16(upper, weights.upper), _mm_maddubs_epi16(lower, weights.lower)));
    };

    // The last row of one pass is the top row of the next, so its pairs are carried over instead
    // of being loaded again.
    Halves top = pairsOf(source.first);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += 2) {
        const Halves middle = pairsOf(source[1]);
        // In the last pass this is the row below the block. With dy 0 the index falls back from 2
        // to 1, the block's own last row.
        const Halves bottom = pairsOf(y + 2 < Height ? source[2] : rowBelowBlock(source, 2, dy));
        if constexpr (Bytes == 16) {
            // A row of 16 bytes fills the vector, so `emit` runs twice in a pass, once for each
            // row.
            emit(pack8u({blend(top.low, middle.low), blend(top.high, middle.high)}));
            emit(pack8u({blend(middle.low, bottom.low), blend(middle.high, bottom.high)}));
        } else if constexpr (Bytes == 8) {
            emit(pack8u({blend(top.low, middle.low), blend(middle.low, bottom.low)}));
        } else {
            // Pairs of a narrow row fill just 8 or 4 bytes, so two rows are joined before the
            // blend and one multiply-add per side does both.
            constexpr auto kSideBySide = Bytes == 4 ? interleave64 : interleave32;
            emit(pack8u(blend(kSideBySide(top.low, middle.low).low, kSideBySide(middle.low, bottom.low).low)));
        }
        top = bottom;
        source = source.at(0, 2);
    }
}

// Rows are at most 8 bytes wide here, so a strip always holds two of them. The lambda moves
// `destination` down by two rows to match.
template <int Width, int Height>
struct Planar {
    [[gnu::flatten]] static ZynStatus interpolate(Rows<const uint8_t> source, Rows<uint8_t> destination, int dx,
                                                  int dy) {
        blendRows<Width, Height, 1>(source, dx, dy, [&](__m128i strip) {
            storePacked<Width, 2>(destination, strip);
            destination = destination.at(0, 2);
        });
        return zynStatusOk;
    }
};

// U and V are blended as they lie, and only parted for the store.
template <int Width, int Height>
struct Interleaved {
    [[gnu::flatten]] static ZynStatus interpolate(Rows<const uint8_t> source, Rows<uint8_t> u, uint8_t* firstV, int dx,
                                                  int dy) {
        // V comes as a bare pointer because it shares the step of U.
        Rows<uint8_t> v = rowsOfSamples(firstV, u.step);
        blendRows<2 * Width, Height, 2>(source, dx, dy, [&](__m128i strip) {
            // The U rows of the strip go to the low half, its V rows to the high half.
            const __m128i planes = evenThenOdd8(strip);
            // At width 8 the strip is a single row, with U in lane 0 and V in lane 1. At width 4
            // there are four lanes: two rows of U, then two of V. At width 2 the V rows start at
            // lane 4.
            storeLane<Width, 0>(u.next(), planes);
            storeLane<Width, 8 / Width>(v.next(), planes);
            // Narrower strips carry a second row, which lies one lane further on in either half.
            if constexpr (Width < 8) {
                storeLane<Width, 1>(u.next(), planes);
                storeLane<Width, 8 / Width + 1>(v.next(), planes);
            }
        });
        return zynStatusOk;
    }
};

// These bound the kernel table and also size the padded buffers, so a block that has a kernel fits
// its buffer.
constexpr int kWidest = 8, kTallest = 16;

// `height` is positive.
constexpr bool isServed(int width, int height) {
    // The heights are even throughout, which blendRows relies on because it advances two rows at a
    // time.
    if (width == 2) return height == 2 || height == 4 || height == 8;
    return (width == 4 && height % 2 == 0) || (width == 8 && height % 4 == 0);
}

// A slot for each width from 1 to kWidest, and within it for each height from 1 to kTallest. Null where not served.
template <template <int, int> class Layout>
constexpr auto kernelTable() {
    // The explicit return type lets kernels and null share a table; Layout<2, 2> merely supplies
    // the common signature.
    return generateTable<kWidest * kTallest>([](auto slot) -> decltype(&Layout<2, 2>::interpolate) {
        // Slot 49 is 4x2 and has a kernel; slot 50 is 4x3 and stays null.
        constexpr int kWidth = 1 + slot / kTallest, kHeight = 1 + slot % kTallest;
        if constexpr (isServed(kWidth, kHeight)) return &Layout<kWidth, kHeight>::interpolate;
        return nullptr;
    });
}
constexpr auto ownInterpolateChromaKernels_8u = kernelTable<Planar>();
constexpr auto ownDeinterleaveChromaKernels_8u = kernelTable<Interleaved>();
using PlanarKernel = decltype(ownInterpolateChromaKernels_8u)::value_type;
using InterleavedKernel = decltype(ownDeinterleaveChromaKernels_8u)::value_type;

// Null for a size that is not served.
template <class Table>
ZYN_INLINE auto kernelFor(const Table& kernels, ZynSize size) {
    // Zero and negative sides wrap to huge unsigned values, so one comparison per side rejects
    // them along with sides that are too large. A 4x8 block lands in slot 16 * 3 + 7 = 55.
    const uint32_t column = uint32_t(size.width) - 1, row = uint32_t(size.height) - 1;
    return column < kWidest && row < kTallest ? kernels[kTallest * column + row] : nullptr;
}

// The sizes without a kernel of their own: those that are too tall are predicted in bands.
[[gnu::noinline]] ZynStatus interpolateInBands(const uint8_t* source, int32_t sourceStep, uint8_t* destination,
                                               int32_t destinationStep, int32_t dx, int32_t dy, ZynSize size) {
    // The height test comes first, as isServed expects a positive height. Width 2 ends here
    // whatever its height, since its list stops at 8.
    if (size.height <= kTallest || !isServed(size.width, size.height)) return zynStatusSizeError;
    // The 64-bit counter makes the products with the steps 64-bit, so a tall block does not
    // overflow them.
    for (int64_t y = 0; y < size.height; y += kTallest) {
        // A height of 36 splits into 16, 16 and 4. Taking off 16 keeps a height even, or a
        // multiple of 4, so the last band has a kernel as well and the lookup is never null.
        const ZynSize band{size.width, int32_t(std::min<int64_t>(kTallest, size.height - y))};
        // A band with a vertical fraction reads the first source row of the next one, so the seams
        // match an undivided blend.
        kernelFor(ownInterpolateChromaKernels_8u, band)({source + y * sourceStep, sourceStep},
                                                        {destination + y * destinationStep, destinationStep}, dx, dy);
    }
    return zynStatusOk;
}

template <int Channels>
using PaddedChroma = PaddedBlock<uint8_t, kChromaReach, kWidest, kTallest, Channels>;

// Treats the block as lying at the origin of `picture`, copies what it reads into a padded buffer
// and runs the usual kernel on that. There is no fallback to bands, since the buffer is sized for
// kTallest rows.
ZYN_INLINE ZynStatus interpolateAtEdge(Rows<const uint8_t> source, Rows<uint8_t> destination, int32_t dx, int32_t dy,
                                       ZynSize size, const Area& picture) {
    if (anyNull(source.first, destination.first)) return zynStatusNullPointer;
    // One test covers both fractions: a sign bit or any bit above the lowest three survives the
    // OR.
    if (outside(dx | dy, 0, 7)) return zynStatusBadArgument;
    const PlanarKernel kernel = kernelFor(ownInterpolateChromaKernels_8u, size);
    if (!kernel) return zynStatusSizeError;
    PaddedChroma<1> padded;
    return kernel(padded.fill(source, picture, referenceBlock(0, 0, dx, dy, size, kChromaReach)), destination, dx, dy);
}

// These two are out of line, so that a block inside the picture does not pay for the stack frame.
[[gnu::noinline]] ZynStatus ownInterpolateChromaBlockPadded_H264_8u_P2R(const ZynBlockInterpolationParams& params,
                                                                        PlanarKernel kernel) {
    const ReferenceBlock block = referenceBlock(params, kChromaReach);
    PaddedChroma<1> u, v;
    // U and V lie at the same position, so one block description and one call fill both buffers.
    u.fillWith(v, referenceRows(params, 0), params.pSrc[1], pictureOf(params), block);
    // The status can be dropped, since these kernels have no way to fail.
    kernel(u.rows(), destinationRows(params, 0), block.dx, block.dy);
    return kernel(v.rows(), destinationRows(params, 1), block.dx, block.dy);
}

[[gnu::noinline]] ZynStatus ownInterpolateChromaBlockPadded_H264_8u_C2P2R(const ZynBlockInterpolationParams& params,
                                                                          InterleavedKernel kernel) {
    const ReferenceBlock block = referenceBlock(params, kChromaReach);
    // Two channels keep each U beside its V, as the interleaved kernel expects.
    PaddedChroma<2> padded;
    return kernel(padded.fill(referenceRows(params), pictureOf(params), block), destinationRows(params), params.pDst[1],
                  block.dx, block.dy);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateChroma_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                            int32_t dx, int32_t dy, ZynSize roiSize) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(dx | dy, 0, 7)) return zynStatusBadArgument;
    const PlanarKernel kernel = kernelFor(ownInterpolateChromaKernels_8u, roiSize);
    // Null here may just mean a block taller than the table covers, so the size is judged again in
    // there.
    if (!kernel) [[unlikely]]
        return interpolateInBands(pSrc, srcStep, pDst, dstStep, dx, dy, roiSize);
    return kernel({pSrc, srcStep}, {pDst, dstStep}, dx, dy);
}

ZynStatus zyniInterpolateChroma_H264_8u_C2P2R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDstU, uint8_t* pDstV,
                                              int32_t dstStep, int32_t dx, int32_t dy, ZynSize roiSize) {
    if (anyNull(pSrc, pDstU, pDstV)) return zynStatusNullPointer;
    if (outside(dx | dy, 0, 7)) return zynStatusBadArgument;
    const InterleavedKernel kernel = kernelFor(ownDeinterleaveChromaKernels_8u, roiSize);
    // The interleaved form has no fallback to bands: anything taller than 16 rows is a size error.
    if (!kernel) return zynStatusSizeError;
    return kernel({pSrc, srcStep}, {pDstU, dstStep}, pDstV, dx, dy);
}

ZynStatus zyniInterpolateChromaTop_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                               int32_t dx, int32_t dy, int32_t outPixels, ZynSize roiSize) {
    return interpolateAtEdge({pSrc, srcStep}, {pDst, dstStep}, dx, dy, roiSize, pictureWithTopEdge(outPixels));
}

ZynStatus zyniInterpolateChromaBottom_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                  int32_t dx, int32_t dy, int32_t outPixels, ZynSize roiSize) {
    return interpolateAtEdge({pSrc, srcStep}, {pDst, dstStep}, dx, dy, roiSize,
                             pictureWithBottomEdge(outPixels, roiSize.height));
}

ZynStatus zyniInterpolateChromaBlock_H264_8u_P2R(const ZynBlockInterpolationParams* pParams) {
    // The record is tested before its members are read; `||` keeps that order.
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pSrc[1], pParams->pDst[0], pParams->pDst[1]))
        return zynStatusNullPointer;
    const PlanarKernel kernel = kernelFor(ownInterpolateChromaKernels_8u, pParams->blockSize);
    if (!kernel) return zynStatusSizeError;
    const ReferenceBlock block = referenceBlock(*pParams, kChromaReach);
    // Blocks that need no padding are read straight from the picture.
    if (needsPadding(*pParams, block)) return ownInterpolateChromaBlockPadded_H264_8u_P2R(*pParams, kernel);
    kernel(referenceRows(*pParams, 0).at(block.x, block.y), destinationRows(*pParams, 0), block.dx, block.dy);
    return kernel(referenceRows(*pParams, 1).at(block.x, block.y), destinationRows(*pParams, 1), block.dx, block.dy);
}

ZynStatus zyniInterpolateChromaBlock_H264_8u_C2P2R(const ZynBlockInterpolationParams* pParams) {
    // pSrc[1] is not asked for, as U and V both come from the first plane.
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pDst[0], pParams->pDst[1])) return zynStatusNullPointer;
    const InterleavedKernel kernel = kernelFor(ownDeinterleaveChromaKernels_8u, pParams->blockSize);
    if (!kernel) return zynStatusSizeError;
    const ReferenceBlock block = referenceBlock(*pParams, kChromaReach);
    if (needsPadding(*pParams, block)) return ownInterpolateChromaBlockPadded_H264_8u_C2P2R(*pParams, kernel);
    // Columns are counted in bytes here and a U and V pair takes two, so x is doubled while y is
    // not.
    return kernel(referenceRows(*pParams).at(2 * block.x, block.y), destinationRows(*pParams), pParams->pDst[1],
                  block.dx, block.dy);
}
