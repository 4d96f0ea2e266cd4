// The loop filter of ITU-T H.261, 3.2.3.
#include "core/simd.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// 1-2-1 in both directions. On the block's rim a sample stands in for both its neighbours.
void filterLoop(Rows<const uint8_t> source, Rows<uint8_t> destination) {
    const __m128i neighbours = _mm_setr_epi8(0, 0, 0, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 7, 7);
    Vectors<8> across = loadRows<8, 8>(source);
    ZYN_UNROLL
    for (__m128i& row : across)
        row = _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(row, neighbours), splat8(1)),
                            _mm_slli_epi16(widenLow(row), 1));
    const auto down = [&](int y) {
        if (y == 0 || y == 7) return roundShift16<2>(across[y]);
        return roundShift16<4>(
            _mm_add_epi16(_mm_add_epi16(across[y - 1], across[y]), _mm_add_epi16(across[y], across[y + 1])));
    };
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 2) storePacked<8>(destination.at(0, y), pack8u({down(y), down(y + 1)}));
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniFilter8x8_H261_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    filterLoop({pSrc, srcStep}, {pDst, dstStep});
    return zynStatusOk;
}
