// The block-boundary filter of reduced-resolution updates (ITU-T H.263, Annex Q).
#include "core/samples.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// Filters a 16-sample edge between two blocks in place, replacing the samples on either side with
// a blend of both. The caller's pointer names the first sample below or right of the edge, so the
// row or column before it must be accessible too. Both sides are loaded before either is stored.
void blendHorizontalBoundary(Rows<uint8_t> edge) {
    const __m128i above = load<16>(edge[-1]), below = load<16>(edge[0]);
    store<16>(edge[-1], blendThreeToOne(above, below));
    store<16>(edge[0], blendThreeToOne(below, above));
}

void blendVerticalBoundary(Rows<uint8_t> edge) {
    ZYN_UNROLL
    for (int y = 0; y < 16; y += 4) {
        const __m128i pairs = loadPacked<2, 4>(edge.at(-1, y));
        // Swapping the bytes of each pair sets every sample against its neighbour across the edge,
        // so one blend serves both sides.
        const __m128i swapped = _mm_or_si128(_mm_slli_epi16(pairs, 8), _mm_srli_epi16(pairs, 8));
        storePacked<2, 4>(edge.at(-1, y), blendThreeToOne(pairs, swapped));
    }
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniFilterBlockBoundaryHorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    blendHorizontalBoundary({pSrcDst, srcDstStep});
    return zynStatusOk;
}

ZynStatus zyniFilterBlockBoundaryVerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    blendVerticalBoundary({pSrcDst, srcDstStep});
    return zynStatusOk;
}
