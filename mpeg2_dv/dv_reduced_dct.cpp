// The inverse 2-4-8 DCT at half size. Every sum saturates, so their grouping is part of the result.
#include "core/shuffle.h"
#include "mpeg2_dv/cosines.h"
#include "zynvc/dv.h"

namespace zyn::dv {
namespace {

using dct::WordRow;

// floor(32767 cos(k pi / 16)).
constexpr dct::Cosines kCosines = {0, 32137, 30272, 27244, 23169, 18204, 12539, 6392};

alignas(16) constexpr auto ownDCTBasis8_DV = tabulate<WordRow, 8>([](int frequency) {
    return tabulate<int16_t, 8>([frequency](int position) { return dct::basis(kCosines, frequency, position); });
});

// The four-point basis is the left half of the even rows.
constexpr auto ownDCTBasis4_DV = tabulate<std::array<int16_t, 4>, 4>([](int frequency) {
    return tabulate<int16_t, 4>([frequency](int position) { return ownDCTBasis8_DV[2 * frequency][position]; });
});

ZYN_INLINE __m128i sumOfFour(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_adds_epi16(_mm_adds_epi16(a, b), _mm_adds_epi16(c, d));
}

ZYN_INLINE __m128i inverseRow(const int16_t* coefficients) {
    const __m128i scaled = _mm_slli_epi16(load<16>(coefficients), 4);
    Vectors<8> terms;
    ZYN_UNROLL
    for (int k = 0; k < 8; ++k) terms[k] = _mm_mulhi_epi16(splatLane16(scaled, k), load<16>(ownDCTBasis8_DV[k].data()));
    return _mm_adds_epi16(sumOfFour(terms[0], terms[1], terms[2], terms[3]),
                          sumOfFour(terms[4], terms[5], terms[6], terms[7]));
}

ZYN_INLINE void ownDCT8x4x2To4x4Inv_DV_16s_C1I(int16_t* block) {
    // Each narrowed row fills both halves of a vector, to serve two output rows at once.
    Vectors<4> rows;
    ZYN_UNROLL
    for (int v = 0; v < 4; v += 2) {
        const __m128i narrowed = _mm_hadds_epi16(inverseRow(block + 8 * v), inverseRow(block + 8 * v + 8));
        const __m128i scaled = _mm_slli_epi16(_mm_srai_epi16(narrowed, 5), 3);
        const Halves doubled = interleave64(scaled, scaled);
        rows[v] = doubled.low;
        rows[v + 1] = doubled.high;
    }
    ZYN_UNROLL
    for (int y = 0; y < 4; y += 2) {
        Vectors<4> terms;
        ZYN_UNROLL
        for (int v = 0; v < 4; ++v) {
            const int16_t upper = ownDCTBasis4_DV[v][y], lower = ownDCTBasis4_DV[v][y + 1];
            terms[v] = _mm_mulhi_epi16(rows[v], _mm_setr_epi16(upper, upper, upper, upper, lower, lower, lower, lower));
        }
        store<16>(block + 4 * y, _mm_srai_epi16(sumOfFour(terms[0], terms[1], terms[2], terms[3]), 3));
    }
}

}  // namespace
}  // namespace zyn::dv

using namespace zyn;
using namespace zyn::dv;

ZynStatus zyniDCT8x4x2To4x4Inv_DV_16s_C1I(int16_t* pSrcDst) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    ownDCT8x4x2To4x4Inv_DV_16s_C1I(pSrcDst);
    return zynStatusOk;
}
