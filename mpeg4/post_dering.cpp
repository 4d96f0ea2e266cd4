// The deringing post-filter of ISO/IEC 14496-2, F.3.2.
#include "mc/block_copy.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

struct Extremes {
    int lowest, highest;

    // The midpoint rounds up: extremes 10 and 21 give 32 >> 1 = 16.
    int threshold() const { return (lowest + highest + 1) >> 1; }
    int range() const { return highest - lowest; }
};

// Of two 8x8 blocks; rowAt(y) holds a row of each.
template <class RowAt>
ZYN_INLINE std::array<Extremes, 2> extremesOf(RowAt rowAt) {
    __m128i lowest = rowAt(0), highest = lowest;
    ZYN_UNROLL
    for (int y = 1; y < 8; ++y) {
        lowest = _mm_min_epu8(lowest, rowAt(y));
        highest = _mm_max_epu8(highest, rowAt(y));
    }
    // _mm_minpos_epu16 finds only a minimum, so the highest values are inverted first: 200 becomes
    // 55, and 255 - 55 restores it. The low half belongs to the first block and the high half to
    // the second.
    const Halves lows = widen(lowest), invertedHighs = widen(invert(highest));
    const auto least = [](__m128i lanes) { return _mm_extract_epi16(_mm_minpos_epu16(lanes), 0); };
    return {{{least(lows.low), 255 - least(invertedHighs.low)}, {least(lows.high), 255 - least(invertedHighs.high)}}};
}

// Fills six entries: the luma blocks in the order upper left, upper right, lower left, lower
// right, then Cb and Cr. It reads 16x16 luma samples and 8x8 of each chroma plane.
void findThresholds(Rows<const uint8_t> luma, Rows<const uint8_t> cb, Rows<const uint8_t> cr, int32_t* thresholds) {
    constexpr int kFlatMacroblock = 16, kQuietBlock = 32, kBusyMacroblock = 64;
    const auto upper = extremesOf([&](int y) { return load<16>(luma[y]); });
    const auto lower = extremesOf([&](int y) { return load<16>(luma[y + 8]); });
    const auto chroma = extremesOf([&](int y) { return loadPair<8>(cb[y], cr[y]); });
    const Extremes blocks[4] = {upper[0], upper[1], lower[0], lower[1]};
    const Extremes busiest =
        *std::max_element(blocks, blocks + 4, [](Extremes a, Extremes b) { return a.range() < b.range(); });
    for (int i = 0; i < 4; ++i) {
        // With a busiest range of 80, a block of range 20 takes the midpoint of the busiest block,
        // while one of range 40 keeps its own. If no range reaches 16, all four thresholds are 0;
        // no sample lies below that, so smoothRinging then treats each neighbourhood as uniform.
        const bool borrows = busiest.range() >= kBusyMacroblock && blocks[i].range() < kQuietBlock;
        thresholds[i] = busiest.range() < kFlatMacroblock ? 0 : (borrows ? busiest : blocks[i]).threshold();
    }
    thresholds[4] = chroma[0].threshold();
    thresholds[5] = chroma[1].threshold();
}

// Eight samples of a row with their left and right neighbours, in 16-bit lanes.
struct RingingRow {
    // Reads row[-1] to row[8], so one sample on either side of the eight must be readable.
    ZYN_INLINE RingingRow(const uint8_t* row, int threshold) : centre(loadWidened<8>(row)) {
        const __m128i left = loadWidened<8>(row - 1), right = loadWidened<8>(row + 1);
        sum = _mm_add_epi16(_mm_add_epi16(left, centre), _mm_add_epi16(centre, right));
        marks = _mm_add_epi16(_mm_add_epi16(below16s(left, threshold), below16s(centre, threshold)),
                              below16s(right, threshold));
    }

    __m128i centre;
    __m128i sum;    // weighted 1-2-1
    __m128i marks;  // -1 for each of the three that is below the threshold
};

// Needs a border of one sample around the source block. The result is gathered in `block` and
// stored after the last source row has been read, so filtering in place works too.
void smoothRinging(Rows<const uint8_t> source, Rows<uint8_t> destination, int qp, int threshold) {
    const __m128i limit = splat16(qp >> 1);
    RingingRow upper(source[-1], threshold), middle(source[0], threshold);
    Vectors<8> block;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) {
        const RingingRow lower(source[y + 1], threshold);
        const __m128i marks = _mm_add_epi16(_mm_add_epi16(upper.marks, middle.marks), lower.marks);
        // A sum of 0 means that all nine samples are at or above the threshold, -9 that all are
        // below it. Anything between is a mixture, where the sample must stay as it is.
        const __m128i uniform = _mm_or_si128(_mm_cmpeq_epi16(marks, zero()), _mm_cmpeq_epi16(marks, splat16(-9)));
        const __m128i smoothed =
            roundShift16<4>(_mm_add_epi16(_mm_add_epi16(upper.sum, middle.sum), _mm_add_epi16(middle.sum, lower.sum)));
        // Where the neighbourhood is mixed the reach is 0 and the clamp returns the centre.
        // Otherwise, with QP 10, a centre of 100 and a smoothed value of 108 give 105.
        const __m128i reach = _mm_and_si128(uniform, limit);
        block[y] = pack8u(clamp16s(smoothed, _mm_sub_epi16(middle.centre, reach), _mm_add_epi16(middle.centre, reach)));
        upper = std::exchange(middle, lower);
    }
    storeRows<8>(destination, block);
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniFilterDeringingThreshold_MPEG4_8u_P3R(const uint8_t* pSrcY, int32_t srcYStep, const uint8_t* pSrcCb,
                                                    int32_t srcCbStep, const uint8_t* pSrcCr, int32_t srcCrStep,
                                                    int32_t pThreshold[6]) {
    if (anyNull(pSrcY, pSrcCb, pSrcCr, pThreshold)) return zynStatusNullPointer;
    findThresholds({pSrcY, srcYStep}, {pSrcCb, srcCbStep}, {pSrcCr, srcCrStep}, pThreshold);
    return zynStatusOk;
}

ZynStatus zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                    int32_t dstStep, int32_t QP, int32_t threshold) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    // The limit QP >> 1 would be 0 here, so filtering could change nothing and a copy suffices.
    if (QP == 1) return ownCopyHP_8u_C1R<8, 8>({pSrc, srcStep}, {pDst, dstStep});
    // At 256 each sample counts as below and at 0 none does, so larger or smaller thresholds add
    // no further cases.
    smoothRinging({pSrc, srcStep}, {pDst, dstStep}, QP, std::clamp(threshold, 0, 256));
    return zynStatusOk;
}
