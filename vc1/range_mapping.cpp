// Range mapping, which stretches decoded samples away from mid-grey.
#include "core/simd.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

constexpr int kMidGrey = 128;

// `factor` counts eighths, 9..16, so the sums lie within -1020..3060.
ZYN_INLINE __m128i stretch(__m128i samples, int factor) {
    const auto scale = [&](__m128i words) {
        const __m128i offset = splat16(kMidGrey * (8 - factor) + 4);
        return _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(words, splat16(factor)), offset), 3);
    };
    return pack8u({scale(widenLow(samples)), scale(widenHigh(samples))});
}

// For rows of at least `Bytes` samples. The last run may overlap the one before it, so it is read before any store.
template <int Bytes>
void mapRuns(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size, int factor) {
    const int lastRun = size.width - Bytes;
    for (int y = 0; y < size.height; ++y) {
        const uint8_t* from = source[y];
        uint8_t* to = destination[y];
        const __m128i last = load<Bytes>(from + lastRun);
        for (int x = 0; x < lastRun; x += Bytes) store<Bytes>(to + x, stretch(load<Bytes>(from + x), factor));
        store<Bytes>(to + lastRun, stretch(last, factor));
    }
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn;
using namespace zyn::vc1;

ZynStatus zyniRangeMapping_VC1_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                      ZynSize roiSize, int32_t rangeMapValue) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(rangeMapValue, 0, 7)) return zynStatusOutOfRange;
    if (roiSize.width < 1 || roiSize.height < 1) return zynStatusOk;
    const auto map = roiSize.width >= 16 ? mapRuns<16> : roiSize.width >= 4 ? mapRuns<4> : mapRuns<1>;
    map({pSrc, srcStep}, {pDst, dstStep}, roiSize, rangeMapValue + 9);
    return zynStatusOk;
}
