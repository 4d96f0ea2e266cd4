// MPEG-4 prediction at quarter-sample positions (ISO/IEC 14496-2, 7.6.2.2): a horizontal stage, then a vertical one.
#include "mpeg4/quarter_sample.h"

#include "mc/block_copy.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// From three samples before a half position's left or upper neighbour to four after it.
constexpr int ownQPFilterTaps_MPEG4[8] = {-1, 3, -6, 20, 20, -6, 3, -1};
constexpr int kFirstTap = -3;

// The filter never leaves the samples 0..last of a block's line: it mirrors them at both ends.
constexpr int mirrored(int index, int last) {
    return index < 0 ? -1 - index : index > last ? 2 * last + 1 - index : index;
}

// Rounding ties down is rounding them up on the negative picture, so the stages invert what they read and write.
ZYN_INLINE __m128i inversionFor(ZynRoundingControl rounding) { return splat8(-(rounding & 1)); }

// Eight half samples as 16-bit lanes, not yet clipped. pairAt(k) holds the samples under taps k and k + 1.
template <class PairAt>
ZYN_INLINE __m128i filterHalves(PairAt pairAt) {
    const auto weigh = [&](int tap) {
        return _mm_maddubs_epi16(pairAt(tap), pairs8(ownQPFilterTaps_MPEG4[tap], ownQPFilterTaps_MPEG4[tap + 1]));
    };
    return roundShift16<5>(_mm_add_epi16(_mm_add_epi16(weigh(0), weigh(2)), _mm_add_epi16(weigh(4), weigh(6))));
}

// The shuffles that make those pairs for the eight outputs from `First` on. A line of 17 samples is held as 0..15 for
// the left outputs and as 1..16 for the right ones; a line of 9 as 0..7 followed by 1..8.
template <int Width, int First>
constexpr auto kPairShuffles = tabulate<uint8_t, 4 * 16>([](int i) {
    const int tap = i / 16 * 2 + i % 2, sample = mirrored(First + i % 16 / 2 + kFirstTap + tap, Width);
    if (Width == 8) return sample == 8 ? 15 : sample;
    return First == 0 ? sample : sample - 1;
});

template <int Width, int First>
ZYN_INLINE __m128i filterRow(__m128i line) {
    return filterHalves(
        [&](int tap) { return _mm_shuffle_epi8(line, load<16>(&kPairShuffles<Width, First>[8 * tap])); });
}

// A quarter position is the average of the half position and the nearer whole one.
template <int Quarters>
ZYN_INLINE __m128i toQuarter(__m128i half, __m128i before, __m128i after) {
    return Quarters == 2 ? half : _mm_avg_epu8(half, Quarters == 1 ? before : after);
}

template <int Width, int Quarters>
[[gnu::noinline]] void interpolateAcross(Rows<const uint8_t> source, Rows<uint8_t> destination, int rows,
                                         __m128i inversion) {
    for (; rows > 0; --rows) {
        const uint8_t* row = source.next();
        __m128i samples;
        if constexpr (Width == 16) {
            const __m128i before = _mm_xor_si128(load<16>(row), inversion);
            const __m128i after = _mm_xor_si128(load<16>(row + 1), inversion);
            samples = toQuarter<Quarters>(pack8u({filterRow<16, 0>(before), filterRow<16, 8>(after)}), before, after);
        } else {
            const __m128i line = _mm_xor_si128(loadPair<8>(row, row + 1), inversion);
            samples = toQuarter<Quarters>(pack8u(filterRow<8, 0>(line)), line, _mm_unpackhi_epi64(line, line));
        }
        store<Width>(destination.next(), _mm_xor_si128(samples, inversion));
    }
}

// Eight columns, so that the pairs of rows under the filter stay in registers.
template <int Height, int Quarters>
[[gnu::noinline]] void interpolateDown(Rows<const uint8_t> source, Rows<uint8_t> destination, __m128i inversion) {
    Vectors<Height + 1> rows;
    const auto row = [&](int y) { return rows[mirrored(y, Height)]; };
    const auto halves = [&](int y) {
        return filterHalves(
            [&](int tap) { return _mm_unpacklo_epi8(row(y + kFirstTap + tap), row(y + kFirstTap + tap + 1)); });
    };
    const auto fetch = [&](int y) {
        if (y <= Height) rows[y] = _mm_xor_si128(load<8>(source.next()), inversion);
    };
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) fetch(y);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += 2) {
        fetch(y + 4);
        fetch(y + 5);
        const __m128i samples =
            toQuarter<Quarters>(pack8u({halves(y), halves(y + 1)}), _mm_unpacklo_epi64(row(y), row(y + 1)),
                                _mm_unpacklo_epi64(row(y + 1), row(y + 2)));
        storePacked<8>(destination, _mm_xor_si128(samples, inversion));
        destination = destination.at(0, 2);
    }
}

template <int Width, int Height, int Across, int Down>
ZynStatus interpolate(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynRoundingControl rounding) {
    const __m128i inversion = inversionFor(rounding);
    if constexpr (Across == 0 && Down == 0) {
        ownCopyHP_8u_C1R<Width, Height>(source, destination);
    } else if constexpr (Down == 0) {
        interpolateAcross<Width, Across>(source, destination, Height, inversion);
    } else {
        alignas(16) uint8_t between[(Height + 1) * Width];
        if constexpr (Across != 0) {
            interpolateAcross<Width, Across>(source, {between, Width}, Height + 1, inversion);
            source = {between, Width};
        }
        ZYN_UNROLL
        for (int x = 0; x < Width; x += 8)
            interpolateDown<Height, Down>(source.at(x, 0), destination.at(x, 0), inversion);
    }
    return zynStatusOk;
}

template <int Width, int Height>
constexpr auto kKernels = generateTable<16>([](auto slot) { return &interpolate<Width, Height, slot % 4, slot / 4>; });

}  // namespace

template <int Width, int Height>
ZynStatus ownCopyQP_MPEG4_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination, int position,
                                 ZynRoundingControl rounding) {
    return kKernels<Width, Height>[position & 15](source, destination, rounding);
}

template ZynStatus ownCopyQP_MPEG4_8u_C1R<8, 8>(Rows<const uint8_t>, Rows<uint8_t>, int, ZynRoundingControl);

}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniCopy16x16QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                       int32_t acc, ZynRoundingControl rounding) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    return ownCopyQP_MPEG4_8u_C1R<16, 16>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}

ZynStatus zyniCopy16x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, int32_t acc,
                                      ZynRoundingControl rounding) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    return ownCopyQP_MPEG4_8u_C1R<16, 8>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}

ZynStatus zyniCopy8x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, int32_t acc,
                                     ZynRoundingControl rounding) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    return ownCopyQP_MPEG4_8u_C1R<8, 8>({pSrc, srcStep}, {pDst, dstStep}, acc, rounding);
}
