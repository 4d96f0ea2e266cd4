// Deinterlacing that weaves two fields, and interpolates where that would leave a comb.
#include "postproc/deinterlace/field.h"
#include "zynvc/postproc.h"

namespace zyn::postproc {
namespace {

// How far a woven sample may lie outside the range of its two neighbours before it counts as a
// comb. Still samples are allowed more.
constexpr int kMovingMargin = 6, kStillMargin = 30;
constexpr int kNominalWhite = 235;

using Frames = std::array<Rows<const uint8_t>, 4>;

// The largest difference between two of the frames, leaving out the first against the last.
template <int Count>
ZYN_INLINE __m128i temporalSpread(Span<Count> span, const Frames& frames, int y) {
    const __m128i first = span.load(frames[0][y]), second = span.load(frames[1][y]);
    const __m128i third = span.load(frames[2][y]), last = span.load(frames[3][y]);
    const __m128i low = _mm_min_epu8(second, third), high = _mm_max_epu8(second, third);
    return _mm_max_epu8(_mm_sub_epi8(max8u(high, first, last), low), _mm_sub_epi8(high, min8u(low, first, last)));
}

// Marks the woven samples whose two neighbours are not both beyond the margin on the same side.
ZYN_INLINE __m128i fitsBetween(__m128i woven, __m128i above, __m128i below, __m128i margin) {
    const __m128i low = _mm_subs_epu8(woven, margin);
    const __m128i high = _mm_min_epu8(_mm_adds_epu8(woven, margin), splat8(kNominalWhite));
    const __m128i tooBright = _mm_subs_epu8(low, _mm_max_epu8(above, below));
    const __m128i tooDark = _mm_subs_epu8(_mm_min_epu8(above, below), high);
    return _mm_cmpeq_epi8(_mm_or_si128(tooBright, tooDark), zero());
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniDeinterlaceMotionAdaptive_8u_C1(const uint8_t* const pSrc[4], int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ZynSize roiSize, int32_t threshold, int32_t firstField,
                                              int32_t keptField, int32_t copyKept, int32_t combCheck) {
    if (anyNull(pSrc, pDst) || anyNull(pSrc[0], pSrc[1], pSrc[2], pSrc[3])) return zynStatusNullPointer;
    if (roiSize.width < 1 || roiSize.height < 1) return zynStatusSizeError;
    const Frames frames = {{{pSrc[0], srcStep}, {pSrc[1], srcStep}, {pSrc[2], srcStep}, {pSrc[3], srcStep}}};
    // The woven rows come from the frame just before the kept one: frames 1 and 0 if the kept
    // field is the first, otherwise 2 and 1.
    const int keptFrame = keptField == firstField ? 1 : 2;
    const Rows<const uint8_t> kept{pSrc[keptFrame], srcStep}, weave{pSrc[keptFrame - 1], srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    const Below isStill(threshold);
    // Without the comb check, a still sample is woven even if it does not fit between its
    // neighbours. With it, the mask is zero and every sample has to fit.
    const __m128i trustStill = splat8(combCheck ? 0 : 0xFF);

    rebuildField(kept, destination, roiSize, {keptField, copyKept != 0}, [&](int y) {
        forEachSpan(0, roiSize.width, [&](auto span) {
            const __m128i woven = span.load(weave[y]), above = span.load(kept[y - 1]), below = span.load(kept[y + 1]);
            // A sample is still only if the kept rows above and below barely change over the four
            // frames, and the two frames to be woven also agree in this row.
            const __m128i still =
                isStill(max8u(temporalSpread(span, frames, y - 1), temporalSpread(span, frames, y + 1),
                              absDiff8u(span.load(kept[y]), woven)));
            const __m128i margin = selectBytes(still, splat8(kStillMargin), splat8(kMovingMargin));
            const __m128i stays =
                _mm_or_si128(fitsBetween(woven, above, below, margin), _mm_and_si128(still, trustStill));
            // Samples that do not stay become the mean of the kept rows above and below, which
            // exist because rebuildField() copies border rows.
            span.store(destination[y], selectBytes(stays, woven, _mm_avg_epu8(above, below)));
        });
    });
    return zynStatusOk;
}
