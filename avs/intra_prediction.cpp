// The seven intra predictors.
#include "avs/intra_prediction.h"

#include "core/samples.h"

namespace zyn::avs {
namespace {

constexpr ZynAVSEdgeFlags kEitherSide = zynAVSNoLeft | zynAVSNoTop;

// The row above a block or the column to its left. Sample 0 lies next to the block's first, sample -1 is the corner.
template <bool IsTop>
class Border {
public:
    ZYN_INLINE Border(Rows<const uint8_t> block, ZynAVSEdgeFlags missing)
        : first_(IsTop ? block[-1] : block[0] - 1), pitch_(IsTop ? 1 : block.step), missing_(missing) {}

    ZYN_INLINE int operator[](ptrdiff_t i) const { return first_[i * pitch_]; }

    // Samples `start` to `start + 7`.
    ZYN_INLINE __m128i eight(ptrdiff_t start = 0) const {
        if constexpr (IsTop) return load<8>(first_ + start);
        return _mm_unpacklo_epi32(four(start), four(start + 4));
    }

    // Samples -1 to 8. An end that is missing repeats the sample beside it.
    ZYN_INLINE __m128i withEnds() const {
        const int before = (*this)[missing_ & kNoCorner ? 0 : -1], after = (*this)[missing_ & kNoExtension ? 7 : 8];
        return _mm_insert_epi8(_mm_insert_epi8(_mm_slli_si128(eight(), 1), before, 0), after, 9);
    }

    // Samples 0 to 15. Without an extension, sample 7 repeats.
    ZYN_INLINE __m128i extended() const {
        const __m128i near = eight();
        return _mm_unpacklo_epi64(near, missing_ & kNoExtension ? _mm_shuffle_epi8(near, splat8(7)) : eight(8));
    }

private:
    static constexpr ZynAVSEdgeFlags kNoCorner = IsTop ? zynAVSNoLeft : zynAVSNoTop;
    static constexpr ZynAVSEdgeFlags kNoExtension = IsTop ? zynAVSNoTopRight : zynAVSNoBottomLeft;

    ZYN_INLINE __m128i four(ptrdiff_t start) const {
        __m128i samples = _mm_cvtsi32_si128((*this)[start]);
        samples = _mm_insert_epi8(samples, (*this)[start + 1], 1);
        samples = _mm_insert_epi8(samples, (*this)[start + 2], 2);
        return _mm_insert_epi8(samples, (*this)[start + 3], 3);
    }

    const uint8_t* first_;
    ptrdiff_t pitch_;
    ZynAVSEdgeFlags missing_;
};
using Top = Border<true>;
using Left = Border<false>;

// Lane i becomes the smoothed sample i + 1 of `line`; its last sample repeats.
ZYN_INLINE __m128i smoothLine(__m128i line) {
    const __m128i advance = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15);
    const __m128i centre = _mm_shuffle_epi8(line, advance);
    return lowPass(line, centre, _mm_srli_si128(centre, 1));
}

// Samples y and y + 1 of a column, each spread over a row.
ZYN_INLINE __m128i spreadOverRows(__m128i column, int y) {
    return _mm_shuffle_epi8(column, _mm_unpacklo_epi64(splat8(y), splat8(y + 1)));
}

// `rows(y)` gives rows y and y + 1.
template <class RowPair>
ZYN_INLINE bool fillByPairs(Rows<uint8_t> block, RowPair rows) {
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 2) storePacked<8>(block.at(0, y), rows(y));
    return true;
}

// Each row starts `Shift` samples further along `line` than the one before it.
template <int Shift>
ZYN_INLINE bool fillFromLine(Rows<uint8_t> block, __m128i line) {
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y, line = _mm_srli_si128(line, Shift)) store<8>(block.next(), line);
    return true;
}

ZYN_INLINE bool fillFromColumn(Rows<uint8_t> block, __m128i column) {
    return fillByPairs(block, [&](int y) { return spreadOverRows(column, y); });
}

bool ownPredictIntra8x8Fill128_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags /*missing*/) {
    return fillFromLine<0>(block, splat8(128));
}

bool ownPredictIntra8x8Vertical_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if (missing & zynAVSNoTop) return false;
    return fillFromLine<0>(block, Top(block, missing).eight());
}

bool ownPredictIntra8x8Horizontal_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if (missing & zynAVSNoLeft) return false;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) writeUnaligned(block[y], block[y][-1] * uint64_t{0x0101010101010101});
    return true;
}

// Not a flat block: each sample averages the smoothed neighbours of its column and of its row.
bool ownPredictIntra8x8DC_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if ((missing & kEitherSide) == kEitherSide) return ownPredictIntra8x8Fill128_AVS_8u_C1R(block, missing);
    if (missing & zynAVSNoLeft) return fillFromLine<0>(block, smoothLine(Top(block, missing).withEnds()));
    const __m128i left = smoothLine(Left(block, missing).withEnds());
    if (missing & zynAVSNoTop) return fillFromColumn(block, left);
    const __m128i top = smoothLine(Top(block, missing).withEnds()), topTwice = _mm_unpacklo_epi64(top, top);
    return fillByPairs(block, [&](int y) { return averageDown(topTwice, spreadOverRows(left, y)); });
}

bool ownPredictIntra8x8DownLeft_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if (missing & kEitherSide) return false;
    const __m128i top = smoothLine(Top(block, missing).extended()), left = smoothLine(Left(block, missing).extended());
    return fillFromLine<1>(block, averageDown(top, left));
}

// The border, read up the left side and then along the top, is one line; the bottom row takes its start.
bool ownPredictIntra8x8DownRight_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if (missing & kEitherSide) return false;
    const Top top(block, missing);
    const Left upwards({block[7], -block.step}, missing);
    const __m128i before = _mm_unpacklo_epi64(upwards.eight(), top.eight(-1));
    const __m128i centre = _mm_insert_epi8(_mm_srli_si128(before, 1), top[7], 15);
    return fillFromLine<1>({block[7], -block.step}, lowPass(before, centre, _mm_srli_si128(centre, 1)));
}

// The change from one sample to the next in 32nds, within -1355..1355.
template <bool IsTop>
ZYN_INLINE int slopeOf(const Border<IsTop>& border) {
    const __m128i weights = _mm_setr_epi8(-4, -3, -2, -1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0);
    const int gradient = sumLanes16s(_mm_maddubs_epi16(border.eight(-1), weights)) + 4 * border[7];
    return (17 * gradient + 16) >> 5;
}

bool ownPredictIntra8x8Plane_AVS_8u_C1R(Rows<uint8_t> block, ZynAVSEdgeFlags missing) {
    if (missing & kEitherSide) return false;
    const Top top(block, missing);
    const Left left(block, missing);
    const int slopeDown = slopeOf(left);
    const __m128i across = _mm_mullo_epi16(splat16(slopeOf(top)), _mm_setr_epi16(-3, -2, -1, 0, 1, 2, 3, 4));
    __m128i row = _mm_add_epi16(across, splat16(16 * (top[7] + left[7]) - 3 * slopeDown + 16));
    const auto nextRow = [&] { return _mm_srai_epi16(std::exchange(row, _mm_add_epi16(row, splat16(slopeDown))), 5); };
    return fillByPairs(block, [&](int /*y*/) { return pack8u(Halves{nextRow(), nextRow()}); });
}

}  // namespace

constexpr std::array<Predictor, 8> ownLumaPredictors_AVS = {
    ownPredictIntra8x8Vertical_AVS_8u_C1R,  ownPredictIntra8x8Horizontal_AVS_8u_C1R,
    ownPredictIntra8x8DC_AVS_8u_C1R,        ownPredictIntra8x8DownLeft_AVS_8u_C1R,
    ownPredictIntra8x8DownRight_AVS_8u_C1R, ownPredictIntra8x8Fill128_AVS_8u_C1R,
    ownPredictIntra8x8Fill128_AVS_8u_C1R,   ownPredictIntra8x8Fill128_AVS_8u_C1R};

constexpr std::array<Predictor, 4> ownChromaPredictors_AVS = {
    ownPredictIntra8x8DC_AVS_8u_C1R, ownPredictIntra8x8Horizontal_AVS_8u_C1R, ownPredictIntra8x8Vertical_AVS_8u_C1R,
    ownPredictIntra8x8Plane_AVS_8u_C1R};

}  // namespace zyn::avs
