// Prediction of 8-bit rows at full- and half-sample positions.
#pragma once

#include "core/simd.h"

namespace zyn {

// Numbered like ZynHalfPelFlags.
enum class HalfPel { none, horizontal, vertical, both };

ZYN_INLINE constexpr bool isHorizontal(HalfPel position) { return int(position) & zynHalfPelHor; }
ZYN_INLINE constexpr bool isVertical(HalfPel position) { return int(position) & zynHalfPelVer; }

// Both ignore the bits that name no position.
ZYN_INLINE constexpr HalfPel halfPelOfFlags(ZynHalfPelFlags flags) { return HalfPel(flags & 3); }
ZYN_INLINE constexpr HalfPel halfPelOfType(ZynMCPredictionType type) {
    return HalfPel((type >> 3 & 1) | (type >> 1 & 2));
}

// Yields the rows of a prediction `Width` bytes wide (1, 2, 4, 8 or 16) from the top down, loading each reference row
// once. A sample's right neighbour lies `Distance` bytes on: 2 in interleaved chroma. `rounding` is 0 or 1; a constant
// costs nothing, a variable three instructions a row at the two-sample positions. Lanes beyond `Width` hold no samples.
template <int Width, HalfPel Position, int Distance = 1>
class HalfPelPredictor {
public:
    ZYN_INLINE HalfPelPredictor(Rows<const uint8_t> reference, ZynRoundingControl rounding)
        : reference_(reference), rounding_(rounding) {
        if constexpr (Position == HalfPel::vertical) above_.low = load<Width>(reference_.next());
        if constexpr (Position == HalfPel::both) above_ = pairSums(reference_.next());
    }

    // The next row as bytes.
    ZYN_INLINE __m128i nextRow() {
        if constexpr (Position == HalfPel::both) {
            const Halves words = nextRowWidened();
            return Width == 16 ? pack8u(words) : pack8u(words.low);
        } else {
            const uint8_t* row = reference_.next();
            const __m128i samples = load<Width>(row);
            if constexpr (Position == HalfPel::horizontal) return average(samples, load<Width>(row + Distance));
            if constexpr (Position == HalfPel::vertical) return average(std::exchange(above_.low, samples), samples);
            return samples;
        }
    }

    // The next row as 16-bit lanes.
    ZYN_INLINE Halves nextRowWidened() {
        if constexpr (Position == HalfPel::both) {
            const Halves below = pairSums(reference_.next()), above = std::exchange(above_, below);
            return {quarter(_mm_add_epi16(above.low, below.low)), quarter(_mm_add_epi16(above.high, below.high))};
        } else {
            return widen(nextRow());
        }
    }

private:
    // The rounded-up average is one too high exactly where the sum is odd.
    ZYN_INLINE __m128i average(__m128i a, __m128i b) const {
        return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), splat8(rounding_)));
    }

    // (sum + 2 - rounding) >> 2. For sums up to 1020, a factor just under a quarter moves only the ties.
    ZYN_INLINE __m128i quarter(__m128i sum) const { return _mm_mulhrs_epi16(sum, splat16(8192 - rounding_)); }

    ZYN_INLINE static Halves pairSums(const uint8_t* row) {
        const Halves pairs = interleave8(load<Width>(row), load<Width>(row + Distance));
        return {_mm_maddubs_epi16(pairs.low, splat8(1)), _mm_maddubs_epi16(pairs.high, splat8(1))};
    }

    Rows<const uint8_t> reference_;
    ZynRoundingControl rounding_;
    Halves above_{};  // the previous reference row, or its pair sums
};

// Yields the rows of the average of two predictions, which rounds up however those round.
template <int Width, HalfPel Forward, HalfPel Backward, int Distance = 1>
class TwoWayPredictor {
public:
    ZYN_INLINE TwoWayPredictor(Rows<const uint8_t> forward, ZynRoundingControl forwardRounding,
                               Rows<const uint8_t> backward, ZynRoundingControl backwardRounding)
        : forward_(forward, forwardRounding), backward_(backward, backwardRounding) {}
    ZYN_INLINE TwoWayPredictor(Rows<const uint8_t> forward, Rows<const uint8_t> backward, ZynRoundingControl rounding)
        : TwoWayPredictor(forward, rounding, backward, rounding) {}

    ZYN_INLINE __m128i nextRow() { return _mm_avg_epu8(forward_.nextRow(), backward_.nextRow()); }

    // Averages in the form that the two predictions come in: words from four samples, else bytes.
    ZYN_INLINE Halves nextRowWidened() {
        if constexpr (Forward == HalfPel::both || Backward == HalfPel::both) {
            const Halves a = forward_.nextRowWidened(), b = backward_.nextRowWidened();
            return {_mm_avg_epu16(a.low, b.low), _mm_avg_epu16(a.high, b.high)};
        } else {
            return widen(nextRow());
        }
    }

private:
    HalfPelPredictor<Width, Forward, Distance> forward_;
    HalfPelPredictor<Width, Backward, Distance> backward_;
};

}  // namespace zyn
