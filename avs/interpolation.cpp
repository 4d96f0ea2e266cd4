// Quarter-sample luma prediction. In each direction a half position has the taps (-1, 5, 5, -1) from sample -1 on, a
// quarter position (-1, -2, 96, 42, -7) from sample -2 on, and a three-quarter position their mirror image. The four
// diagonal positions instead average the centre with the nearest whole sample. Nothing is rounded before the end.
#include "core/shuffle.h"
#include "h264/inter/padding.h"
#include "zynvc/avs.h"

namespace zyn::avs {
namespace {

// The taps of the samples `at` and `at + 1`.
struct TapPair {
    int at, first, second;
};

// Written for the fraction 1; the fraction 3 mirrors them about the half position.
constexpr TapPair tapsFor(int fraction, TapPair taps) {
    return fraction == 3 ? TapPair{-taps.at, taps.second, taps.first} : taps;
}

// The taps of a fraction cover the samples firstTap() to firstTap() + tapCount() - 1.
constexpr int firstTap(int fraction) { return fraction == 1 ? -2 : -1; }
constexpr size_t tapCount(int fraction) { return fraction == 2 ? 4 : 5; }

// The filters over bytes take `pairsAt(i)`, which holds the samples i and i + 1 side by side for each of 8 lanes.

template <int Fraction, TapPair Taps, class PairsAt>
ZYN_INLINE __m128i weigh(PairsAt pairsAt) {
    constexpr TapPair kTaps = tapsFor(Fraction, Taps);
    return _mm_maddubs_epi16(pairsAt(kTaps.at), pairs8(kTaps.first, kTaps.second));
}

// -510..2550
template <class PairsAt>
ZYN_INLINE __m128i halfSums(PairsAt pairsAt) {
    return _mm_add_epi16(weigh<2, TapPair{-1, -1, 5}>(pairsAt), weigh<2, TapPair{1, 5, -1}>(pairsAt));
}

// A whole prediction in one direction, not yet clipped. The last sum saturates only where the sample clips anyway.
template <int Fraction, class PairsAt>
ZYN_INLINE __m128i filterBytes(PairsAt pairsAt) {
    if constexpr (Fraction == 2) return roundShift16<3>(halfSums(pairsAt));
    const __m128i near =
        _mm_add_epi16(weigh<Fraction, TapPair{-2, -1, -2}>(pairsAt), weigh<Fraction, TapPair{0, 96, 0}>(pairsAt));
    return roundShift16<7>(_mm_adds_epi16(near, weigh<Fraction, TapPair{1, 42, -7}>(pairsAt)));
}

// A quarter filter on top of a half filter outgrows 16 bits, so its taps are split into 32 * (0, 0, 3, 1, 0) and
// (-1, -2, 0, 10, -7). After both filters the fine part lies within -30600..30600.
struct QuarterSums {
    __m128i coarse, fine;

    ZYN_INLINE __m128i rounded() const { return roundShift16<5>(_mm_add_epi16(coarse, _mm_srai_epi16(fine, 5))); }
};

template <int Fraction, class PairsAt>
ZYN_INLINE QuarterSums quarterSums(PairsAt pairsAt) {
    return {weigh<Fraction, TapPair{0, 3, 1}>(pairsAt),
            _mm_add_epi16(weigh<Fraction, TapPair{-2, -1, -2}>(pairsAt), weigh<Fraction, TapPair{1, 10, -7}>(pairsAt))};
}

// The same two filters over sums.

ZYN_INLINE __m128i times(int factor, __m128i sums) { return _mm_mullo_epi16(sums, splat16(factor)); }

ZYN_INLINE __m128i halfOfSums(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_sub_epi16(times(5, _mm_add_epi16(b, c)), _mm_add_epi16(a, d));
}

template <int Fraction>
ZYN_INLINE QuarterSums quarterOfSums(const Vectors<5>& sums) {
    const auto tap = [&](size_t i) { return sums[Fraction == 3 ? 4 - i : i]; };
    const __m128i doubled = times(2, _mm_sub_epi16(times(5, tap(3)), tap(1)));
    return {_mm_add_epi16(times(3, tap(2)), tap(3)), _mm_sub_epi16(doubled, _mm_add_epi16(times(7, tap(4)), tap(0)))};
}

// A row of 16 samples is two groups of 8 lanes. The horizontal filters find their pairs ready in memory if the groups
// are the even and the odd columns; the vertical filter alone takes the left and the right half.
enum class Groups { alternating, halves };

template <int Width>
ZYN_INLINE auto pairsAcross(const uint8_t* row, size_t group) {
    return [=](int x) {
        return Width == 16 ? load<16>(row + x + group) : _mm_unpacklo_epi8(load<8>(row + x), load<8>(row + x + 1));
    };
}

template <Groups Grouping, size_t Count>
ZYN_INLINE void storeRow(uint8_t* row, const Vectors<Count>& groups) {
    __m128i samples = pack8u(Halves{groups.front(), groups.back()});
    if constexpr (Count == 2 && Grouping == Groups::alternating) samples = mergeHalves8(samples);
    store<8 * Count>(row, samples);
}

// Moves a window over `Depth` source rows down the block. Each row enters it once, as `enter(row, group)`, and each
// destination row is `predict(window, group)`.
template <int Width, size_t Depth, Groups Grouping = Groups::alternating, class Enter, class Predict>
ZYN_INLINE void slideDown(Rows<const uint8_t> source, Rows<uint8_t> destination, int height, Enter enter,
                          Predict predict) {
    constexpr size_t kGroups = Width / 8;
    std::array<std::array<decltype(enter(nullptr, 0)), Depth>, kGroups> windows{};
    const auto advance = [&] {
        const uint8_t* row = source.next();
        ZYN_UNROLL
        for (size_t group = 0; group < kGroups; ++group) slideWindow(windows[group], enter(row, group));
    };
    ZYN_UNROLL
    for (size_t i = 1; i < Depth; ++i) advance();
    do {
        ZYN_UNROLL
        for (int y = 0; y < 4; ++y) {
            advance();
            Vectors<kGroups> groups;
            ZYN_UNROLL
            for (size_t group = 0; group < kGroups; ++group) groups[group] = predict(windows[group], group);
            storeRow<Grouping>(destination.next(), groups);
        }
    } while ((height -= 4) > 0);
}

template <int Width, int Dx>
ZYN_INLINE void filterAcross(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    const auto enter = [](const uint8_t* row, size_t group) { return filterBytes<Dx>(pairsAcross<Width>(row, group)); };
    slideDown<Width, 1>(source, destination, height, enter,
                        [](const Vectors<1>& samples, size_t) { return samples[0]; });
}

template <int Width, int Dy>
ZYN_INLINE void filterDown(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    const auto enter = [&](const uint8_t* row, size_t group) {
        const Halves pairs = interleave8(load<Width>(row), load<Width>(row + source.step));
        return group == 0 ? pairs.low : pairs.high;
    };
    const auto predict = [](const auto& pairs, size_t) {
        return filterBytes<Dy>([&](int y) { return pairs[y - firstTap(Dy)]; });
    };
    slideDown<Width, tapCount(Dy) - 1, Groups::halves>(source.at(0, firstTap(Dy)), destination, height, enter, predict);
}

template <int Width>
constexpr auto kHalfAcross = [](const uint8_t* row, size_t group) { return halfSums(pairsAcross<Width>(row, group)); };

template <int Width, int Dy>
ZYN_INLINE void filterHalfAcrossThenDown(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    const auto predict = [](const auto& sums, size_t) {
        if constexpr (Dy == 2)
            return roundShift16<6>(halfOfSums(sums[0], sums[1], sums[2], sums[3]));
        else
            return quarterOfSums<Dy>(sums).rounded();
    };
    slideDown<Width, tapCount(Dy)>(source.at(0, firstTap(Dy)), destination, height, kHalfAcross<Width>, predict);
}

template <int Width, int Dx>
ZYN_INLINE void filterQuarterAcrossThenHalfDown(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    const auto enter = [](const uint8_t* row, size_t group) { return quarterSums<Dx>(pairsAcross<Width>(row, group)); };
    const auto predict = [](const std::array<QuarterSums, 4>& sums, size_t) {
        const auto& [a, b, c, d] = sums;
        const QuarterSums both{halfOfSums(a.coarse, b.coarse, c.coarse, d.coarse),
                               halfOfSums(a.fine, b.fine, c.fine, d.fine)};
        return both.rounded();
    };
    slideDown<Width, 4>(source.at(0, -1), destination, height, enter, predict);
}

// The sum of the centre and the whole sample saturates only where the result clips anyway.
template <int Width, int Dx, int Dy>
ZYN_INLINE void filterDiagonal(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    Rows<const uint8_t> nearest = source.at(0, Dy / 2);
    const auto predict = [&](const Vectors<4>& sums, size_t group) {
        const bool endsRow = group + 1 == Width / 8;
        const uint8_t* row = endsRow ? nearest.next() : nearest.first;
        const __m128i whole = weigh<Dx, TapPair{0, 64, 0}>(pairsAcross<Width>(row, group));
        return roundShift16<7>(_mm_adds_epi16(halfOfSums(sums[0], sums[1], sums[2], sums[3]), whole));
    };
    slideDown<Width, 4>(source.at(0, -1), destination, height, kHalfAcross<Width>, predict);
}

// `height` is a positive multiple of 4.
template <int Width, int Dx, int Dy>
[[gnu::flatten]] ZynStatus ownInterpolateLuma_AVS_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination,
                                                         int height) {
    if constexpr (Dx == 0 && Dy == 0)
        for (int y = 0; y < height; y += 4) storeRows<Width>(destination.at(0, y), loadRows<Width, 4>(source.at(0, y)));
    else if constexpr (Dy == 0)
        filterAcross<Width, Dx>(source, destination, height);
    else if constexpr (Dx == 0)
        filterDown<Width, Dy>(source, destination, height);
    else if constexpr (Dx == 2)
        filterHalfAcrossThenDown<Width, Dy>(source, destination, height);
    else if constexpr (Dy == 2)
        filterQuarterAcrossThenHalfDown<Width, Dx>(source, destination, height);
    else
        filterDiagonal<Width, Dx, Dy>(source, destination, height);
    return zynStatusOk;
}

// Sixteen positions for each of the widths 8 and 16.
constexpr auto ownInterpolateLumaKernels_AVS =
    generateTable<32>([](auto slot) { return &ownInterpolateLuma_AVS_8u_C1R<8 << slot / 16, slot % 4, slot / 4 % 4>; });

ZYN_INLINE ZynStatus interpolate(Rows<const uint8_t> source, const ZynBlockInterpolationParams& params,
                                 const h264::ReferenceBlock& block) {
    return ownInterpolateLumaKernels_AVS[(block.size.width & 16) + 4 * block.dy + block.dx](
        source, h264::destinationRows(params), block.size.height);
}

// Out of line, so that a block inside the picture does not pay for the stack frame.
[[gnu::noinline]] ZynStatus interpolatePadded(const ZynBlockInterpolationParams& params) {
    const h264::ReferenceBlock block = h264::referenceBlock(params, h264::kLumaReach);
    h264::PaddedBlock<uint8_t, h264::kLumaReach, 16, 16> padded;
    return interpolate(padded.fill(h264::referenceRows(params), h264::pictureOf(params), block), params, block);
}

ZYN_INLINE bool isPartitionSide(int32_t side) { return __builtin_expect(((uint32_t(side) - 8) & ~8u) == 0, true); }

}  // namespace
}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniInterpolateLumaBlock_AVS_8u_P1R(const ZynBlockInterpolationParams* pParams) {
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pDst[0])) return zynStatusNullPointer;
    if (!isPartitionSide(pParams->blockSize.width) || !isPartitionSide(pParams->blockSize.height))
        return zynStatusSizeError;
    const h264::ReferenceBlock block = h264::referenceBlock(*pParams, h264::kLumaReach);
    if (h264::needsPadding(*pParams, block)) return interpolatePadded(*pParams);
    return interpolate(h264::referenceRows(*pParams).at(block.x, block.y), *pParams, block);
}
