// Bilinear interpolation at quarter-sample positions, of one channel or of interleaved U,V pairs.
#include "mc/block_copy.h"
#include "vc1/interpolation.h"

namespace zyn::vc1 {
namespace {

static_assert(sizeof(ZynInterpolationParamsVC1) == 48 && offsetof(ZynInterpolationParamsVC1, srcStep) == 8 &&
              offsetof(ZynInterpolationParamsVC1, pDst) == 16 && offsetof(ZynInterpolationParamsVC1, dstStep) == 24 &&
              offsetof(ZynInterpolationParamsVC1, dx) == 28 && offsetof(ZynInterpolationParamsVC1, dy) == 32 &&
              offsetof(ZynInterpolationParamsVC1, roiSize) == 36 &&
              offsetof(ZynInterpolationParamsVC1, roundControl) == 44);

// The weights of a sample and its right neighbour as a byte pair, twice over, in the upper and in the lower row.
struct Weights {
    int32_t upper, lower;
};

// By 4 * dx + dy.
constexpr auto kWeights = tabulate<Weights, 16>([](int position) {
    const int dx = position / 4, dy = position % 4, across = ((4 - dx) | dx << 8) * 0x10001;
    return Weights{across * (4 - dy), across * dy};
});

// By rounding control, in both halves.
constexpr int32_t kRoundingTerms[] = {8 * 0x10001, 7 * 0x10001};

// One kernel serves every position, so that no branch depends on the motion vector. A neighbour whose weight is 0 may
// not be read: the sample itself stands in for it.
template <int Channels, int Width, int Height>
ZYN_INLINE ZynStatus ownBilinearQP_VC1_8u(const ZynInterpolationParamsVC1& params) {
    constexpr int kBytes = Channels * Width;
    const int dx = params.dx & 3, dy = params.dy & 3;
    const Weights& weights = kWeights[4 * dx + dy];
    const __m128i upper = loadSplat32(&weights.upper), lower = loadSplat32(&weights.lower);
    const __m128i rounding = loadSplat32(&kRoundingTerms[params.roundControl & 1]);
    const ptrdiff_t right = dx ? Channels : 0, step = params.srcStep, lastStep = step & -ptrdiff_t{dy != 0};

    const auto pairsOf = [&](const uint8_t* row) { return interleave8(load<kBytes>(row), load<kBytes>(row + right)); };
    // The sums reach 16 * 255 + 8.
    const auto blend = [&](__m128i above, __m128i below) {
        const __m128i sums = _mm_add_epi16(_mm_maddubs_epi16(above, upper), _mm_maddubs_epi16(below, lower));
        return _mm_srli_epi16(_mm_add_epi16(sums, rounding), 4);
    };

    Rows<uint8_t> destination{params.pDst, params.dstStep};
    const uint8_t* row = params.pSrc;
    Halves above = pairsOf(row);
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) {
        row += y < Height - 1 ? step : lastStep;
        const Halves below = pairsOf(row);
        const __m128i left = blend(above.low, below.low);
        store<kBytes>(destination.next(), pack8u({left, kBytes == 16 ? blend(above.high, below.high) : left}));
        above = below;
    }
    return zynStatusOk;
}

// Macroblocks often lie at half-sample positions, and are large enough for byte averages to repay a jump.
ZynStatus interpolateMacroblock(const ZynInterpolationParamsVC1& params) {
    if ((params.dx | params.dy) & 1) return ownBilinearQP_VC1_8u<1, 16, 16>(params);
    const ZynHalfPelFlags position = (params.dx & 2 ? zynHalfPelHor : 0) | (params.dy & 2 ? zynHalfPelVer : 0);
    return ownCopyHPTable<16, 16>[halfPelSlot(position, params.roundControl)]({params.pSrc, params.srcStep},
                                                                              {params.pDst, params.dstStep});
}

template <int Channels>
ZYN_INLINE ZynStatus interpolateBilinear(const ZynInterpolationParamsVC1* params) {
    if (anyNullIn(params)) return zynStatusNullPointer;
    const ZynSize size = params->roiSize;
    if (isSize(size, 4, 4)) return ownBilinearQP_VC1_8u<Channels, 4, 4>(*params);
    if (isSize(size, 8, 8)) return ownBilinearQP_VC1_8u<Channels, 8, 8>(*params);
    if (isSize(size, 8, 4)) return ownBilinearQP_VC1_8u<Channels, 8, 4>(*params);
    if (Channels == 1 && isSize(size, 16, 16)) return interpolateMacroblock(*params);
    return zynStatusSizeError;
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn::vc1;

ZynStatus zyniInterpolateQPBilinear_VC1_8u_C1R(const ZynInterpolationParamsVC1* pParams) {
    return interpolateBilinear<1>(pParams);
}

ZynStatus zyniInterpolateQPBilinear_VC1_8u_C2R(const ZynInterpolationParamsVC1* pParams) {
    return interpolateBilinear<2>(pParams);
}
