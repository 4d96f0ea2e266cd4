// The MPEG-4 deblocking and deringing post-filters (ISO/IEC 14496-2 Annex F.3).
#include "core/transpose.h"
#include "mc/block_copy.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// Deblocking

// The ten samples across an edge, which lies between 4 and 5, for eight positions in 16-bit lanes.
using Window = Vectors<10>;

ZYN_INLINE __m128i distance(__m128i a, __m128i b) { return _mm_abs_epi16(_mm_sub_epi16(a, b)); }
// The comparison is strict and yields -1 in the lanes that pass, 0 in the others, so masks can be
// summed as counts.
ZYN_INLINE __m128i below(__m128i lanes, int limit) { return _mm_cmpgt_epi16(splat16(limit), lanes); }

// The positions with at least `pairsNeeded` pairs of neighbours that differ by no more than `tolerance`.
ZYN_INLINE __m128i flatPositions(const Window& s, int32_t tolerance, int32_t pairsNeeded) {
    // Subtracting a mask of -1 counts a pair. The clamp of `tolerance` keeps its meaning at both
    // ends: -1 lets no pair pass, 255 lets all pass.
    __m128i pairs = zero();
    ZYN_UNROLL
    for (int k = 0; k < 9; ++k)
        pairs = _mm_sub_epi16(pairs, below(distance(s[k], s[k + 1]), std::clamp(tolerance, -1, 255) + 1));
    // A `pairsNeeded` of 0 or less makes each position flat, and 10 or more makes none flat, as
    // there are only nine pairs.
    return _mm_cmpgt_epi16(pairs, splat16(std::clamp(pairsNeeded, 0, 10) - 1));
}

// The default mode: moves the two samples at the edge toward each other, by as much as the edge is rougher than the
// blocks beside it.
ZYN_INLINE void correctEdge(Window& s, __m128i flat, int qp) {
    // Weighs four successive samples by 2, -5, 5, -2. The magnitude is at most 7 * 255 = 1785,
    // which fits a 16-bit lane.
    const auto roughness = [&](int k) {
        return _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(s[k], s[k + 3]), 1),
                             _mm_mullo_epi16(_mm_sub_epi16(s[k + 2], s[k + 1]), splat16(5)));
    };
    // For a step from 100 to 108 between level sides, atEdge is 5 * 8 - 2 * 8 = 24 and edgeSize is
    // 3. With besideSize 0, size becomes (3 * 5 + 4) >> 3 = 2, and the edge samples end as 102 and
    // 106 if QP is above 3.
    const __m128i atEdge = roughness(3), edgeSize = roundShift16<3>(_mm_abs_epi16(atEdge));
    const __m128i besideSize = roundShift16<3>(_mm_min_epi16(_mm_abs_epi16(roughness(1)), _mm_abs_epi16(roughness(5))));
    // The saturating subtraction gives 0 where a side is as rough as the edge or rougher, which
    // leaves the edge alone.
    const __m128i size = roundShift16<3>(_mm_mullo_epi16(_mm_subs_epu16(edgeSize, besideSize), splat16(5)));
    const __m128i halfStep = shiftTowardsZero16(_mm_sub_epi16(s[5], s[4]), 1);
    // The correction is held between 0 and half the step, so the two samples can't cross, and a
    // correction that points the wrong way becomes 0.
    const __m128i limited =
        clamp16s(_mm_sign_epi16(size, atEdge), _mm_min_epi16(halfStep, zero()), _mm_max_epi16(halfStep, zero()));
    // Flat positions are left to smoothFlat, and an edgeSize of QP or more counts as real picture
    // content.
    const __m128i change = _mm_and_si128(limited, _mm_andnot_si128(flat, below(edgeSize, qp)));
    s[4] = _mm_add_epi16(s[4], change);
    s[5] = _mm_sub_epi16(s[5], change);
}

// The DC offset mode. Its taps 1 1 2 2 4 2 2 1 1 are a box of nine, a box of five and twice the centre.
ZYN_INLINE void smoothFlat(Window& s, __m128i flat, int qp) {
    // Only the eight samples that may be rewritten count for the range; samples 0 and 9 serve as
    // padding at most.
    __m128i lowest = s[1], highest = s[1];
    ZYN_UNROLL
    for (int k = 2; k <= 8; ++k) {
        lowest = _mm_min_epi16(lowest, s[k]);
        highest = _mm_max_epi16(highest, s[k]);
    }
    // With QP 10, a range of 19 is still smoothed and one of 20 is not.
    const __m128i chosen = _mm_and_si128(flat, below(_mm_sub_epi16(highest, lowest), 2 * qp));
    if (allZero(chosen)) return;

    // The loop below overwrites s[n] while later boxes still need the old values, so it reads from
    // this copy.
    Window padded = s;
    // An outer sample pads the filter only if it differs from its neighbour by less than QP;
    // otherwise the neighbour is repeated, which keeps a strong edge further out from leaking in.
    padded[0] = select(below(distance(s[0], s[1]), qp), s[0], s[1]);
    padded[9] = select(below(distance(s[9], s[8]), qp), s[9], s[8]);
    const auto at = [&](int k) { return padded[std::clamp(k, 0, 9)]; };
    // Moves a box centred on n - 1 to n by adding the sample that enters and dropping the one that
    // leaves.
    const auto slide = [&](int n, int reach) { return _mm_sub_epi16(at(n + reach), at(n - reach - 1)); };
    // Far enough out, both boxes hold nothing but the padding.
    __m128i boxes = _mm_mullo_epi16(padded[0], splat16(9 + 5));
    // Centred on -4, the wider box ends at sample 0, so the start value of 14 paddings is exact
    // and the first slide is to -3. Results are taken from n = 1 on. A step from 100 to 108
    // between samples 4 and 5 turns those two into 103 and 105.
    ZYN_UNROLL
    for (int n = -3; n <= 8; ++n) {
        boxes = _mm_add_epi16(boxes, _mm_add_epi16(slide(n, 4), slide(n, 2)));
        if (n >= 1) s[n] = select(chosen, roundShift16<4>(_mm_add_epi16(boxes, _mm_add_epi16(at(n), at(n)))), s[n]);
    }
}

// Returns samples 1 to 8 as bytes, two to a vector.
ZYN_INLINE Vectors<4> deblock(Window s, int qp, int32_t tolerance, int32_t pairsNeeded) {
    // Flatness is decided on the unfiltered samples and shared by both modes. Each position is
    // therefore changed by one mode at most, since correctEdge skips the flat ones and smoothFlat
    // takes no others.
    const __m128i flat = flatPositions(s, tolerance, pairsNeeded);
    correctEdge(s, flat, qp);
    smoothFlat(s, flat, qp);
    return {pack8u({s[1], s[2]}), pack8u({s[3], s[4]}), pack8u({s[5], s[6]}), pack8u({s[7], s[8]})};
}

// `edge` points at the first row below the edge, which is sample 5. Rows -5 to 4 are read and rows
// -4 to 3 are written back.
void deblockHorizontalEdge(Rows<uint8_t> edge, int qp, int32_t tolerance, int32_t pairsNeeded) {
    const Vectors<4> rows = deblock(loadWidenedRows<10>(edge.at(0, -5)), qp, tolerance, pairsNeeded);
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) storePacked<8>(edge.at(0, 2 * i - 4), rows[i]);
}

void deblockVerticalEdge(Rows<uint8_t> edge, int qp, int32_t tolerance, int32_t pairsNeeded) {
    // Each line takes ten bytes, columns -5 to 4: eight in one load and the last two in lane 4.
    // After the transpose each of the first five vectors holds two columns, the even one in its
    // low half.
    Vectors<8> lines;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y)
        lines[y] = _mm_insert_epi16(load<8>(edge[y] - 5), readUnaligned<int16_t>(edge[y] + 3), 4);
    lines = transpose8(lines);
    Window window;
    ZYN_UNROLL
    for (int k = 0; k < 10; ++k) window[k] = k % 2 ? widenHigh(lines[k / 2]) : widenLow(lines[k / 2]);

    const Vectors<4> columns = deblock(window, qp, tolerance, pairsNeeded);
    // The packed columns come two to a vector, but the transpose wants one in the low half of
    // each, so the odd ones are moved down. Afterwards each of the first four vectors holds two
    // finished rows for columns -4 to 3.
    ZYN_UNROLL
    for (int k = 0; k < 8; ++k) lines[k] = k % 2 ? _mm_unpackhi_epi64(columns[k / 2], columns[k / 2]) : columns[k / 2];
    lines = transpose8(lines);
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) storePacked<8>(edge.at(-4, 2 * i), lines[i]);
}

// Deringing

struct Extremes {
    int lowest, highest;

    // Rounds a half up, so extremes 0 and 255 give 128.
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
    // Inverting turns the search for a maximum into one for a minimum, the only search
    // _mm_minpos_epu16 offers.
    const Halves lows = widen(lowest), invertedHighs = widen(invert(highest));
    const auto least = [](__m128i lanes) { return _mm_extract_epi16(_mm_minpos_epu16(lanes), 0); };
    return {{{least(lows.low), 255 - least(invertedHighs.low)}, {least(lows.high), 255 - least(invertedHighs.high)}}};
}

void findThresholds(Rows<const uint8_t> luma, Rows<const uint8_t> cb, Rows<const uint8_t> cr, int32_t* thresholds) {
    constexpr int kFlatMacroblock = 16, kQuietBlock = 32, kBusyMacroblock = 64;
    const auto upper = extremesOf([&](int y) { return load<16>(luma[y]); });
    const auto lower = extremesOf([&](int y) { return load<16>(luma[y + 8]); });
    const auto chroma = extremesOf([&](int y) { return loadPair<8>(cb[y], cr[y]); });
    const Extremes blocks[4] = {upper[0], upper[1], lower[0], lower[1]};
    // When ranges tie, std::max_element returns the first such block, so block order decides whose
    // midpoint is borrowed.
    const Extremes busiest =
        *std::max_element(blocks, blocks + 4, [](Extremes a, Extremes b) { return a.range() < b.range(); });
    for (int i = 0; i < 4; ++i) {
        const bool borrows = busiest.range() >= kBusyMacroblock && blocks[i].range() < kQuietBlock;
        thresholds[i] = busiest.range() < kFlatMacroblock ? 0 : (borrows ? busiest : blocks[i]).threshold();
    }
    // The chroma blocks use their own midpoints, whatever the luma ranges are.
    thresholds[4] = chroma[0].threshold();
    thresholds[5] = chroma[1].threshold();
}

// Eight samples of a row with their left and right neighbours, in 16-bit lanes.
struct RingingRow {
    ZYN_INLINE RingingRow(const uint8_t* row, int threshold) : centre(loadWidened<8>(row)) {
        const __m128i left = loadWidened<8>(row - 1), right = loadWidened<8>(row + 1);
        sum = _mm_add_epi16(_mm_add_epi16(left, centre), _mm_add_epi16(centre, right));
        marks = _mm_add_epi16(_mm_add_epi16(below(left, threshold), below(centre, threshold)), below(right, threshold));
    }

    __m128i centre;
    __m128i sum;    // weighted 1-2-1
    __m128i marks;  // -1 for each of the three that is below the threshold
};

void smoothRinging(Rows<const uint8_t> source, Rows<uint8_t> destination, int qp, int threshold) {
    const __m128i limit = splat16(qp >> 1);
    // Rows -1 and 0 are prepared ahead, so each pass of the loop has to load only the row below.
    RingingRow upper(source[-1], threshold), middle(source[0], threshold);
    Vectors<8> block;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) {
        const RingingRow lower(source[y + 1], threshold);
        const __m128i marks = _mm_add_epi16(_mm_add_epi16(upper.marks, middle.marks), lower.marks);
        const __m128i uniform = _mm_or_si128(_mm_cmpeq_epi16(marks, zero()), _mm_cmpeq_epi16(marks, splat16(-9)));
        // Adding the middle row twice makes a 3x3 kernel of total weight 16 with 4 at the centre.
        // The sum is at most 4080, well within 16 bits.
        const __m128i smoothed =
            roundShift16<4>(_mm_add_epi16(_mm_add_epi16(upper.sum, middle.sum), _mm_add_epi16(middle.sum, lower.sum)));
        const __m128i reach = _mm_and_si128(uniform, limit);
        block[y] = pack8u(clamp16s(smoothed, _mm_sub_epi16(middle.centre, reach), _mm_add_epi16(middle.centre, reach)));
        // The old middle row becomes the upper one and the lower row the middle one, in a single
        // step.
        upper = std::exchange(middle, lower);
    }
    storeRows<8>(destination, block);
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

// `pSrcDst` is the first sample below the edge; five rows above it and five from it on must be
// readable.
ZynStatus zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP, int32_t thr1,
                                                       int32_t thr2) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockHorizontalEdge({pSrcDst, srcDstStep}, QP, thr1, thr2);
    return zynStatusOk;
}

ZynStatus zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP, int32_t thr1,
                                                       int32_t thr2) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockVerticalEdge({pSrcDst, srcDstStep}, QP, thr1, thr2);
    return zynStatusOk;
}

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
    if (QP == 1) return ownCopyHP_8u_C1R<8, 8>({pSrc, srcStep}, {pDst, dstStep});
    smoothRinging({pSrc, srcStep}, {pDst, dstStep}, QP, std::clamp(threshold, 0, 256));
    return zynStatusOk;
}
