// Reference picture resampling (ITU-T H.263, Annex P).
#include "mpeg4/bilinear.h"
#include "mpeg4/resampling.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// The displacements along one axis at the corners of the destination, in 1/32 sample.
struct Corners {
    WrappingInt32 topLeft, topRight, bottomLeft, bottomRight;
};

// `parameters` holds this axis's values at every other place. The growths are source size minus destination size.
Corners pictureCorners(const int16_t* parameters, WrappingInt32 growthRight, WrappingInt32 growthDown) {
    const int base = parameters[0], right = parameters[2], down = parameters[4], skew = parameters[6];
    return {16 * base, 32 * growthRight + 16 * (base + right), 32 * growthDown + 16 * (base + down),
            32 * (growthRight + growthDown) + 16 * (base + right + down + skew)};
}

// The displacements at the corners of the destination grown to sides that are powers of two.
Corners virtualCorners(const Corners& corners, ZynSize size) {
    const auto extend = [](WrappingInt64 first, WrappingInt64 last, int32_t side) {
        const int64_t grown = int64_t{1} << ceilLog2(side);
        return first * (side - grown) + last * grown;
    };
    const auto divide = [](WrappingInt64 sum, int64_t divisor) { return int32_t(sum.divideRounded(divisor).value); };
    const WrappingInt64 top = extend(corners.topLeft.value, corners.topRight.value, size.width);
    const WrappingInt64 bottom = extend(corners.bottomLeft.value, corners.bottomRight.value, size.width);
    const WrappingInt64 left = extend(corners.topLeft.value, corners.bottomLeft.value, size.height);
    return {corners.topLeft, divide(top, size.width), divide(left, size.height),
            divide(extend(top, bottom, size.height), int64_t{size.width} * size.height)};
}

struct Mapping {
    Corners x, y;
    int widthBits, heightBits;  // of the grown luma sides
    int unusedBits;             // of a position in sixteenths
};

// One plane is luma. Two are chroma, whose grown sides and displacements are half as large.
template <size_t Planes>
void resample(const SourcePlanes<Planes>& source, const TargetPlanes<Planes>& targets, ZynSize size,
              const Mapping& mapping) {
    constexpr int kLumaBit = Planes == 1;
    const int columnBits = mapping.widthBits + kLumaBit, rowBits = mapping.heightBits + kLumaBit;
    const int shift = mapping.widthBits + 2;  // from numerators to sixteenths
    const WrappingInt32 oneSample = WrappingInt32(16) << shift, halfUnit = WrappingInt32(1)
                                                                           << (shift + mapping.unusedBits - 1);
    for (int y = 0; y < size.height; ++y) {
        // Displacements are taken at the centres of the samples.
        const WrappingInt32 centre = 2 * WrappingInt32(y) + 1;
        const auto atRow = [&](WrappingInt32 top, WrappingInt32 bottom) {
            return (top * ((WrappingInt32(1) << rowBits) - centre) + bottom * centre).shiftRounded(rowBits);
        };
        const WrappingPoint left{atRow(mapping.x.topLeft, mapping.x.bottomLeft),
                                 atRow(mapping.y.topLeft, mapping.y.bottomLeft)};
        const WrappingPoint rise{atRow(mapping.x.topRight, mapping.x.bottomRight) - left.x,
                                 atRow(mapping.y.topRight, mapping.y.bottomRight) - left.y};
        const WrappingPoint first{(left.x << columnBits) + rise.x + halfUnit,
                                  (left.y << columnBits) + rise.y + halfUnit + oneSample * y};
        const WrappingPoint perColumn{oneSample + 2 * rise.x, 2 * rise.y};
        const WrappingPoint perRun{kPositionsPerRun * perColumn.x, kPositionsPerRun * perColumn.y};
        LinearPositions positions(first, perColumn, shift, mapping.unusedBits);
        for (ptrdiff_t x = 0; x < size.width; x += kPositionsPerRun)
            storeRun(targets, x, y, size.width, source.sample(positions.next(perRun)));
    }
}

// Y, Cb and Cr, or null to repeat the edges.
const int32_t* fillValuesOf(ZynResampleFill mode, const int32_t* color) {
    static constexpr int32_t kBlack[] = {16, 128, 128}, kGray[] = {128, 128, 128};
    switch (mode) {
        case zynFillColor: return color[0] < 0 ? nullptr : color;
        case zynFillBlack: return kBlack;
        case zynFillGray: return kGray;
        default: return nullptr;
    }
}

ZynSize halved(ZynSize size) { return {size.width / 2, size.height / 2}; }

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniResample_H263_8u_P3R(const uint8_t* pSrcY, int32_t srcYStep, ZynSize srcSize, const uint8_t* pSrcCb,
                                   int32_t srcCbStep, const uint8_t* pSrcCr, int32_t srcCrStep, uint8_t* pDstY,
                                   int32_t dstYStep, ZynSize dstSize, uint8_t* pDstCb, int32_t dstCbStep,
                                   uint8_t* pDstCr, int32_t dstCrStep, const int16_t warpParams[8], int32_t accuracy,
                                   int32_t roundUp, ZynResampleFill fillMode, const int32_t pFillColor[3]) {
    if (anyNull(pSrcY, pSrcCb, pSrcCr, pDstY, pDstCb, pDstCr, warpParams)) return zynStatusNullPointer;
    if (!isResamplable(srcSize) || !isResamplable(dstSize)) return zynStatusSizeError;
    if (fillMode == zynFillColor && anyNull(pFillColor)) return zynStatusNullPointer;

    const Mapping mapping{virtualCorners(pictureCorners(warpParams, srcSize.width - dstSize.width, 0), dstSize),
                          virtualCorners(pictureCorners(warpParams + 1, 0, srcSize.height - dstSize.height), dstSize),
                          ceilLog2(dstSize.width), ceilLog2(dstSize.height), accuracy ? 0 : 3};
    // One half, less the smallest step of a sum unless halves go up.
    const int32_t roundingTerm = (128 + ((WrappingInt32(roundUp) - 1) << 2 * mapping.unusedBits)).value;
    const int32_t* fill = fillValuesOf(fillMode, pFillColor);
    resample<1>({{{{pSrcY, srcYStep}}}, srcSize, roundingTerm, fill}, {{{pDstY, dstYStep}}}, dstSize, mapping);
    resample<2>(
        {{{{pSrcCb, srcCbStep}, {pSrcCr, srcCrStep}}}, halved(srcSize), roundingTerm, fill ? fill + 1 : nullptr},
        {{{pDstCb, dstCbStep}, {pDstCr, dstCrStep}}}, halved(dstSize), mapping);
    return zynStatusOk;
}
