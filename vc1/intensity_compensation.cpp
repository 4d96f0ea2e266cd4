// Prediction from an unpadded reference frame whose samples may have to pass through intensity maps.
#include "core/row_padder.h"
#include "vc1/interpolation.h"

namespace zyn::vc1 {
namespace {

using Params = ZynICInterpolationParamsVC1;

static_assert(sizeof(Params) == 96 && offsetof(Params, srcStep) == 8 && offsetof(Params, pDst) == 16 &&
              offsetof(Params, dstStep) == 24 && offsetof(Params, pLUTTop) == 32 &&
              offsetof(Params, pLUTBottom) == 40 && offsetof(Params, frameSize) == 48 &&
              offsetof(Params, blockSize) == 56 && offsetof(Params, blockX) == 64 && offsetof(Params, blockY) == 68 &&
              offsetof(Params, dx) == 72 && offsetof(Params, dy) == 76 && offsetof(Params, fieldPadding) == 80 &&
              offsetof(Params, fieldPrediction) == 84 && offsetof(Params, roundControl) == 88 &&
              offsetof(Params, isPredBottom) == 92);

// An interpolation and the samples that it may read around its block, in either direction.
struct Interpolation {
    ZynStatus (*interpolate)(const ZynInterpolationParamsVC1*);
    int channels, before, after;
    int narrowest, widest;  // of its blocks
};

constexpr Interpolation kBicubic = {zyniInterpolateQPBicubic_VC1_8u_C1R, 1, 1, 2, 8, 16};
constexpr Interpolation kBilinear = {zyniInterpolateQPBilinear_VC1_8u_C1R, 1, 0, 1, 4, 16};
constexpr Interpolation kBilinearPairs = {zyniInterpolateQPBilinear_VC1_8u_C2R, 2, 0, 1, 4, 8};

// The local copy of a block and its surroundings.
constexpr int kAreaStep = 32, kAreaRows = 16 + kBicubic.before + kBicubic.after;

// Finds the frame line that stands for a line of the predicted frame or field. Even frame lines are the top field's.
class FrameLines {
public:
    ZYN_INLINE explicit FrameLines(const Params& params)
        : spacing_(params.fieldPrediction ? 2 : 1),
          first_(params.fieldPrediction && params.isPredBottom),
          last_(int64_t{params.frameSize.height & -spacing_} - 1),
          keepsField_(!params.fieldPrediction != !params.fieldPadding),
          source_{params.pSrc, params.srcStep} {}

    ZYN_INLINE int64_t nearest(int64_t y) const {
        const int64_t line = spacing_ * y + first_;
        return std::max(std::min(line, last_ - ((last_ ^ line) & keepsField_)), line & keepsField_);
    }

    ZYN_INLINE const uint8_t* samples(int64_t line) const { return source_[line - first_]; }

private:
    int spacing_, first_;
    int64_t last_;
    int keepsField_;  // 1 if a line outside the frame repeats one of its own field
    Rows<const uint8_t> source_;
};

// Fills `height` rows of `Count` vectors with the reference from column x of line y on. Of each line it reads only the
// `width` columns from x on, clamped into the frame.
template <int Channels, int Count>
void copyArea(const Params& params, int64_t x, int64_t y, int width, int height, uint8_t* area) {
    const FrameLines lines(params);
    const auto nearestColumn = [&](int64_t column) {
        return std::max<int64_t>(std::min(column, int64_t{params.frameSize.width} - 1), 0);
    };
    const int64_t first = nearestColumn(x), last = nearestColumn(x + width - 1);
    const Run run{Channels * int(last - first + 1), Channels * int(std::clamp<int64_t>(first - x, 0, width))};
    withRowPadder<Channels, Count>(run, [&](const auto& padder) {
        for (int j = 0; j < height; ++j, area += kAreaStep)
            storeBlock(area, padder.pad(lines.samples(lines.nearest(y + j)) + Channels * first));
    });
}

// A lookup in 256 bytes takes sixteen shuffles a vector, so plain loads are faster.
template <int Bytes>
void mapArea(const Params& params, int64_t y, int height, uint8_t* area) {
    const FrameLines lines(params);
    const uint8_t* const maps[] = {params.pLUTTop, params.pLUTBottom};
    for (int j = 0; j < height; ++j, area += kAreaStep) {
        const uint8_t* map = maps[lines.nearest(y + j) & 1];
        if (!map) continue;
        ZYN_UNROLL
        for (int i = 0; i < Bytes; ++i) area[i] = map[area[i]];
    }
}

template <const Interpolation& Filter>
ZYN_INLINE ZynStatus interpolateFrom(const uint8_t* source, int32_t step, const Params& params) {
    const ZynInterpolationParamsVC1 block = {source,    step,      params.pDst,      params.dstStep,
                                             params.dx, params.dy, params.blockSize, params.roundControl};
    return Filter.interpolate(&block);
}

template <const Interpolation& Filter, int Width>
ZynStatus predictFromCopy(const Params& params) {
    constexpr int kMargins = Filter.before + Filter.after, kBytes = Filter.channels * (Width + kMargins);
    const int64_t x = int64_t{params.blockX} / Filter.channels - Filter.before,
                  y = int64_t{params.blockY} - Filter.before;
    const int height = params.blockSize.height + kMargins;
    alignas(16) uint8_t area[kAreaRows * kAreaStep];
    copyArea<Filter.channels, (kBytes + 15) / 16>(params, x, y, Width + kMargins, height, area);
    if (params.pLUTTop || params.pLUTBottom) mapArea<kBytes>(params, y, height, area);
    return interpolateFrom<Filter>(area + Filter.before * (kAreaStep + Filter.channels), kAreaStep, params);
}

// The block's size has been checked.
template <const Interpolation& Filter>
ZYN_INLINE ZynStatus predict(const Params& params) {
    const int64_t x = params.blockX, y = params.blockY, spacing = params.fieldPrediction ? 2 : 1;
    const int64_t step = spacing * params.srcStep;
    const bool inside =
        x >= Filter.channels * Filter.before && y >= Filter.before &&
        x <= Filter.channels * (int64_t{params.frameSize.width} - params.blockSize.width - Filter.after) &&
        spacing * (y + params.blockSize.height + Filter.after) <= params.frameSize.height;
    if (inside && !params.pLUTTop && !params.pLUTBottom && !outside(step, INT32_MIN, INT32_MAX))
        return interpolateFrom<Filter>(params.pSrc + y * step + x, int32_t(step), params);
    if constexpr (Filter.widest == 16)
        if (params.blockSize.width == 16) return predictFromCopy<Filter, 16>(params);
    if constexpr (Filter.narrowest == 4)
        if (params.blockSize.width == 4) return predictFromCopy<Filter, 4>(params);
    return predictFromCopy<Filter, 8>(params);
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn::vc1;

ZynStatus zyniInterpolateICBilinearBlock_VC1_8u_C1R(const ZynICInterpolationParamsVC1* pParams) {
    if (anyNullIn(pParams)) return zynStatusNullPointer;
    if (const ZynStatus status = checkBilinear<1>(pParams->blockSize)) return status;
    return predict<kBilinear>(*pParams);
}

ZynStatus zyniInterpolateICBilinearBlock_VC1_8u_C2R(const ZynICInterpolationParamsVC1* pParams) {
    if (anyNullIn(pParams)) return zynStatusNullPointer;
    if (const ZynStatus status = checkBilinear<2>(pParams->blockSize)) return status;
    return predict<kBilinearPairs>(*pParams);
}

ZynStatus zyniInterpolateICBicubicBlock_VC1_8u_C1R(const ZynICInterpolationParamsVC1* pParams) {
    if (anyNullIn(pParams)) return zynStatusNullPointer;
    if (const ZynStatus status = checkBicubic(pParams->blockSize, pParams->dx, pParams->dy, pParams->roundControl))
        return status;
    return predict<kBicubic>(*pParams);
}
