// H.263 doubling and halving of pictures (Annexes O and P) and of blocks of prediction error (Annex Q).
#include "core/samples.h"
#include "core/spans.h"
#include "mpeg4/resampling.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// Doubling. An output lies a quarter sample from its source, so in each direction it weighs the source 3 and the
// neighbour on that side 1.

struct Doubling {
    int16_t roundUp;
    int32_t border;  // what lies outside the plane; negative repeats the edge
};

// One output row from its source row and that row's neighbour, which is null where it is the border.
void doubleRow(const uint8_t* row, const uint8_t* neighbour, int width, uint8_t* to, Doubling doubling) {
    const int bias = doubling.roundUp + 7, border = uint8_t(doubling.border);
    const auto columnSums = [&](auto span, int column) {
        const __m128i other = neighbour ? span.load(neighbour + column) : splat8(border);
        return _mm_maddubs_epi16(_mm_unpacklo_epi8(span.load(row + column), other), pairs8(3, 1));
    };
    // Two outputs lie in each gap between two source columns.
    forEachSpan<8>(0, width - 1, [&](auto span) {
        const __m128i left = columnSums(span, 0), right = columnSums(span, 1);
        const __m128i both = _mm_add_epi16(_mm_add_epi16(left, right), splat16(bias));
        const auto towards = [&](__m128i side) {
            return _mm_srli_epi16(_mm_add_epi16(both, _mm_add_epi16(side, side)), 4);
        };
        storeSpan<2>(span, to + 1, Vectors<1>{pack8u(interleave16(towards(left), towards(right)))});
    });
    const auto outermost = [&](int x) {
        const int sum = 3 * row[x] + (neighbour ? neighbour[x] : border);
        return uint8_t((3 * sum + (doubling.border < 0 ? sum : 4 * border) + bias) >> 4);
    };
    to[0] = outermost(0);
    to[2 * ptrdiff_t{width} - 1] = outermost(width - 1);
}

// Calls work(source row, its neighbour) for each output row in turn. Beyond the plane the neighbour is the row itself.
template <class Work>
ZYN_INLINE void forEachDoubledRow(int height, Work work) {
    for (int y = 0; y < height; ++y) {
        work(y, std::max(y - 1, 0));
        work(y, std::min(y + 1, height - 1));
    }
}

void doublePlane(Rows<const uint8_t> source, ZynSize size, Rows<uint8_t> destination, Doubling doubling) {
    forEachDoubledRow(size.height, [&](int y, int neighbour) {
        const bool isBorder = neighbour == y && doubling.border >= 0;
        doubleRow(source[y], isBorder ? nullptr : source[neighbour], size.width, destination.next(), doubling);
    });
}

void doubleHeight(Rows<const uint8_t> source, ZynSize size, Rows<uint8_t> destination) {
    forEachDoubledRow(size.height, [&](int y, int neighbour) {
        uint8_t* to = destination.next();
        forEachSpan(0, size.width, [&](auto span) {
            span.store(to, blendThreeToOne(span.load(source[y]), span.load(source[neighbour])));
        });
    });
}

// For each of 16 outputs, the bytes of its 16-bit source value and of that value's neighbour in the row.
constexpr auto kSourcePairs = tabulate<uint8_t, 16 * 4>([](int i) {
    const int output = i / 4, source = output / 2, neighbour = std::clamp(source + (output % 2 ? 1 : -1), 0, 7);
    return 2 * (i % 4 < 2 ? source : neighbour) + i % 2;
});

void doubleBlock(Rows<const int16_t> source, Rows<int16_t> destination) {
    Rows<int16_t> rows = destination;
    forEachDoubledRow(8, [&](int y, int neighbour) {
        const __m128i row = load<16>(source[y]), other = load<16>(source[neighbour]);
        const auto fourOutputs = [&](int first) {
            const __m128i pairs = load<16>(&kSourcePairs[4 * first]);
            const __m128i sums = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(row, pairs), pairs16(9, 3)),
                                               _mm_madd_epi16(_mm_shuffle_epi8(other, pairs), pairs16(3, 1)));
            return shiftTowardsZero32(_mm_add_epi32(sums, splat32(8)), 4);
        };
        storeBlock<2>(rows.next(),
                      {pack16s({fourOutputs(0), fourOutputs(4)}), pack16s({fourOutputs(8), fourOutputs(12)})});
    });
    // The corners are copies, which the truncation would move for negative values.
    for (const int y : {0, 1})
        for (const int x : {0, 1}) std::memcpy(destination[15 * y] + 15 * x, source[7 * y] + 7 * x, sizeof(int16_t));
}

// Halving

void halvePlane(Rows<const uint8_t> source, ZynSize halvedSize, Rows<uint8_t> destination, int16_t roundUp) {
    for (int y = 0; y < halvedSize.height; ++y) {
        forEachSpan<8>(0, halvedSize.width, [&](auto span) {
            const auto pairSums = [&](int row) {
                return _mm_maddubs_epi16(loadSpan<2, 1>(span, source[row])[0], splat8(1));
            };
            const __m128i sums =
                _mm_add_epi16(_mm_add_epi16(pairSums(2 * y), pairSums(2 * y + 1)), splat16(roundUp + 1));
            span.store(destination[y], pack8u(_mm_srli_epi16(sums, 2)));
        });
    }
}

// The sums wrap at 16 bits.
void halveBlock(Rows<const int16_t> source, Rows<int16_t> destination) {
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) {
        const Vectors<2> upper = loadBlock<2>(source.next()), lower = loadBlock<2>(source.next());
        const __m128i sums = _mm_hadd_epi16(_mm_add_epi16(upper[0], lower[0]), _mm_add_epi16(upper[1], lower[1]));
        store<16>(destination.next(), _mm_srai_epi16(_mm_add_epi16(sums, splat16(2)), 2));
    }
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniUpsampleFour_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize, uint8_t* pDst,
                                       int32_t dstStep, int32_t roundUp, int32_t borderValue) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (!isResamplable(srcSize)) return zynStatusSizeError;
    doublePlane({pSrc, srcStep}, srcSize, {pDst, dstStep}, {int16_t(roundUp), borderValue});
    return zynStatusOk;
}

ZynStatus zyniSpatialInterpolation_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize, uint8_t* pDst,
                                               int32_t dstStep, ZynDoublingDirection direction) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (!isResamplable(srcSize)) return zynStatusSizeError;
    constexpr Doubling kDoubling{.roundUp = 1, .border = -1};
    const Rows<const uint8_t> source{pSrc, srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    switch (direction) {
        case zynDoubleBoth: doublePlane(source, srcSize, destination, kDoubling); break;
        case zynDoubleVertical: doubleHeight(source, srcSize, destination); break;
        default:
            for (int y = 0; y < srcSize.height; ++y)
                doubleRow(source[y], source[y], srcSize.width, destination[y], kDoubling);
    }
    return zynStatusOk;
}

ZynStatus zyniUpsampleFour8x8_H263_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    doubleBlock({pSrc, srcStep}, {pDst, dstStep});
    return zynStatusOk;
}

ZynStatus zyniDownsampleFour_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize, uint8_t* pDst,
                                         int32_t dstStep, int32_t roundUp) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (srcSize.width < 1 || srcSize.height < 1) return zynStatusSizeError;
    halvePlane({pSrc, srcStep}, {srcSize.width / 2, srcSize.height / 2}, {pDst, dstStep}, int16_t(roundUp));
    return zynStatusOk;
}

ZynStatus zyniDownsampleFour16x16_H263_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    halveBlock({pSrc, srcStep}, {pDst, dstStep});
    return zynStatusOk;
}
