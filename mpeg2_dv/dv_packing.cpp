// DV macroblocks to packed 4:2:2 pixels, at full size and reduced.
#include <bit>

#include "core/simd.h"
#include "zynvc/dv.h"

namespace zyn::dv {
namespace {

constexpr int kMacroblocks = 5, kBlockSamples = 64;

// wide411 has four luma blocks in a row, edge411 and square420 have two rows of two, and wide422
// and half422 have two side by side, which lie at different distances in memory.
enum class Layout { wide411, edge411, square420, wide422, half422 };

// `fromReduced` is half size from 4x4 blocks. At an eighth of the size, element 0 stands for its block.
enum class Scale { full, fromReduced, zoomOut2, zoomOut4, zoomOut8 };

struct Blocks {
    const int16_t *luma, *cr, *cb;
};

// Window means
//
// Both give the means of `Count` windows of Height x Width samples that lie side by side from `a` on, and in the next
// lanes as many from `b`. Only blocks of 8x8 have windows of more than one row.

// Rounds down. The sums saturate, so their order is part of the result.
template <int Height, int Width, int Count>
ZYN_INLINE __m128i flooredMeans(const int16_t* a, const int16_t* b) {
    const auto columnSums = [](auto loadRow) {
        __m128i sums = loadRow(0);
        ZYN_UNROLL
        for (int y = 1; y < Height; ++y) sums = _mm_adds_epi16(sums, loadRow(8 * y));
        // Four columns add up as (0 + 2) + (1 + 3).
        if constexpr (Width == 4)
            sums = _mm_shuffle_epi8(sums, _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15));
        return sums;
    };
    __m128i sums;
    // Windows that span 8 samples take one register for each block, and the first horizontal add
    // brings both blocks into one. With a width of 4, the second add leaves two sums of `a`, two
    // of `b`, and the same four again.
    if constexpr (Width * Count == 8) {
        sums = _mm_hadds_epi16(columnSums([&](int row) { return load<16>(a + row); }),
                               columnSums([&](int row) { return load<16>(b + row); }));
        if constexpr (Width == 4) sums = _mm_hadds_epi16(sums, sums);
    } else {
        sums = columnSums([&](int row) { return loadPair<2 * Width * Count>(a + row, b + row); });
        if constexpr (Width == 2) sums = _mm_hadds_epi16(sums, sums);
    }
    // The number of samples is a power of two, so its trailing zeros are the shift. A 2x2 sum of
    // -5 gives -2 here, but -1 in truncatedMeans().
    return _mm_srai_epi16(sums, std::countr_zero(unsigned{Height * Width}));
}

// Rounds the exact sum towards zero. The windows are square and fill the block's width.
template <int Side>
ZYN_INLINE __m128i truncatedMeans(const int16_t* a, const int16_t* b) {
    // Multiplying by ones adds neighbouring columns into 32-bit lanes, where even 16 samples of
    // the full 16-bit range can't overflow.
    const auto pairSums = [](const int16_t* rows) {
        __m128i sums = zero();
        ZYN_UNROLL
        for (int y = 0; y < Side; ++y) sums = _mm_add_epi32(sums, _mm_madd_epi16(load<16>(rows + 8 * y), splat16(1)));
        return sums;
    };
    const auto divided = [](__m128i sums) { return shiftTowardsZero32(sums, std::countr_zero(unsigned{Side * Side})); };
    if constexpr (Side == 2) return pack16s({divided(pairSums(a)), divided(pairSums(b))});
    // With 4x4 windows, the horizontal add leaves two sums of `a` and then two of `b`.
    return pack16s({divided(_mm_hadd_epi32(pairSums(a), pairSums(b))), zero()});
}

// `Count` samples of 4:1:1 chroma, each followed by its mean with the next. The last one is repeated.
template <int Count>
ZYN_INLINE Halves withMidpoints(const int16_t* row) {
    // Byte indices of the next lane, held at the last sample: with a `Count` of 4, lanes 0 to 3
    // take 1, 2, 3, 3.
    static constexpr auto kNextLane =
        tabulate<int8_t, 16>([](int byte) { return 2 * std::min(byte / 2 + 1, Count - 1) + byte % 2; });
    const __m128i samples = load<2 * Count>(row), next = _mm_shuffle_epi8(samples, load<16>(kNextLane.data()));
    // Midpoints round down, so 10 and 21 give 10, 15, 21. The low half covers samples 0 to 3, the
    // high half 4 to 7.
    return interleave16(samples, _mm_srai_epi16(_mm_adds_epi16(samples, next), 1));
}

// Writes `Pixels` pixels, at most 8, as Y0 Cb Y1 Cr. `chroma` holds `ChromaCount` samples of Cb and then as many of Cr;
// where there are more pixel pairs, neighbours share them.
template <int Pixels, int ChromaCount>
ZYN_INLINE void storePixels(uint8_t* to, __m128i luma, __m128i chroma) {
    // Even bytes take luma and odd ones chroma, which starts at byte 8 after packing. With 8
    // pixels and a `ChromaCount` of 2, pixel pairs 0 and 1 take sample 0, and pairs 2 and 3 take
    // sample 1.
    static constexpr auto kOrder = tabulate<int8_t, 16>([](int byte) {
        const int sample = byte / 4 * ChromaCount / (Pixels / 2);
        return byte % 2 == 0 ? byte / 2 : 8 + sample + (byte % 4 == 3 ? ChromaCount : 0);
    });
    // Samples are centred on zero: packing clamps them to -128..127 and the flipped sign bit moves
    // them to 0..255, so 0 becomes 128 and 300 becomes 255.
    const __m128i samples = flipSign8(_mm_packs_epi16(luma, chroma));
    store<2 * Pixels>(to, _mm_shuffle_epi8(samples, load<16>(kOrder.data())));
}

// Where the samples of an output row come from. A row is made in groups of at most eight pixels.
template <Layout Shape, Scale Size>
struct Sampler {
    static constexpr bool kIs411 = Shape == Layout::wide411 || Shape == Layout::edge411;
    static constexpr bool kIs422 = Shape == Layout::wide422 || Shape == Layout::half422;
    static constexpr int kBlocksAcross = Shape == Layout::wide411 ? 4 : 2;
    static constexpr int kBlocksDown = Shape == Layout::edge411 || Shape == Layout::square420 ? 2 : 1;
    // wide422 reads luma blocks 0 and 2 of its macroblock and passes over 1 and 3.
    static constexpr int kLumaSpacing = (Shape == Layout::wide422 ? 2 : 1) * kBlockSamples;

    // The sides of the part of a block that is read, of a luma window, and of a block in the output.
    static constexpr int kSourceSide = Size == Scale::fromReduced ? 4 : Size == Scale::zoomOut8 ? 1 : 8;
    // A block's output side is the side that is read divided by the window: 8 / 2 = 4 at half
    // size, 8 / 4 = 2 at a quarter.
    static constexpr int kWindow = Size == Scale::zoomOut2 ? 2 : Size == Scale::zoomOut4 ? 4 : 1;
    static constexpr int kSide = kSourceSide / kWindow;

    static constexpr int kWidth = kBlocksAcross * kSide, kHeight = kBlocksDown * kSide;
    static constexpr int kGroupPixels = std::min(kWidth, 8), kGroups = kWidth / kGroupPixels;

    // An edge macroblock keeps the chroma of its lower half in the right half of the chroma blocks.
    static constexpr int kChromaColumns = Shape == Layout::edge411 ? (kSourceSide + 1) / 2 : kSourceSide;
    // A 4:1:1 chroma sample spans four luma columns, as does an output pixel pair at half size, so
    // one chroma column is enough there and two at a quarter. The rows are as dense as those of
    // luma.
    static constexpr int kChromaWindowWidth = kIs411 ? (kWindow + 1) / 2 : kWindow;
    // 4:2:0 chroma has half the rows of luma, so 4 luma rows match 2 of chroma. At half size the
    // window keeps 2 rows, and two output rows share it.
    static constexpr int kChromaWindowHeight = Shape == Layout::square420 ? std::min(kWindow, 2) : kWindow;
    static constexpr bool kInterpolates = kIs411 && Size == Scale::full;
    // Counts the Cb samples of a group; there are as many of Cr. Interpolation makes 16 from a row
    // of 8, 4 for each of four groups.
    static constexpr int kGroupChroma = kInterpolates ? 4 : kChromaColumns / kChromaWindowWidth / kGroups;

    template <int Height, int Width, int Count>
    ZYN_INLINE static __m128i means(const int16_t* a, const int16_t* b) {
        // The roundings differ for negative sums, so this choice shows in the pixels.
        // truncatedMeans() can do without Width and Count because 4:2:2 windows are square and
        // span the block.
        if constexpr (kIs422 && kWindow > 1)
            return truncatedMeans<kWindow>(a, b);
        else
            return flooredMeans<Height, Width, Count>(a, b);
    }

    ZYN_INLINE static __m128i luma(const int16_t* blocks, int y, int group) {
        // The lower pair of blocks starts two blocks on. At half size, row 5 is row 1 of that pair
        // and starts at 128 + 1 * 2 * 8 = 144.
        const int16_t* row = blocks + y / kSide * 2 * kBlockSamples + y % kSide * kWindow * kSourceSide;
        if constexpr (kSide == 8) {
            return load<16>(row + group * kLumaSpacing);
        } else {
            const auto twoBlocks = [&](int first) {
                return means<kWindow, kWindow, kSide>(row + first * kLumaSpacing, row + (first + 1) * kLumaSpacing);
            };
            if constexpr (kGroupPixels == 2 * kSide) return twoBlocks(2 * group);
            // This leaves wide411 at a quarter and an eighth of the size, where one group takes
            // four blocks. Two blocks fill 64 bits at a quarter and 32 at an eighth, hence the two
            // interleaves.
            return (kSide == 2 ? interleave64 : interleave32)(twoBlocks(0), twoBlocks(2)).low;
        }
    }

    // The element of a chroma block at which the samples for row y start.
    ZYN_INLINE static int chromaStart(int y) {
        // With one sample per chroma block, both rows of a macroblock that is two blocks high
        // share it.
        if (Size == Scale::zoomOut8) return 0;
        // Row 9 of a full-size edge macroblock starts at 1 * 8 + 1 * 4 = 12, column 4 of chroma
        // row 1. Where there is one row of blocks, the second term is zero.
        if (Shape != Layout::square420) return y % kSide * kWindow * kSourceSide + y / kSide * kChromaColumns;
        // At full size, each row of 4:2:0 chroma serves two rows of its own field.
        if (Size == Scale::full) return (y / 4 * 2 + y % 2) * kSourceSide;
        // At a quarter of the size, each output row has two chroma rows of its own, and row 3
        // starts at 3 * 2 * 8 = 48. At half size, rows 2 and 3 both start at 1 * 2 * 8 = 16.
        return (Size == Scale::zoomOut4 ? y : y / 2) * kChromaWindowHeight * kSourceSide;
    }

    // Returns for each group its Cb samples and then its Cr samples, as storePixels() expects
    // them.
    ZYN_INLINE static Vectors<kGroups> chroma(Blocks blocks, int y) {
        const int16_t *cb = blocks.cb + chromaStart(y), *cr = blocks.cr + chromaStart(y);
        Vectors<kGroups> groups;
        if constexpr (kInterpolates) {
            const Halves blue = withMidpoints<kChromaColumns>(cb), red = withMidpoints<kChromaColumns>(cr);
            // Puts four Cb values and the four Cr values of the same pixels into one register,
            // from left to right. The two groups of an edge macroblock both come from `left`.
            const Halves left = interleave64(blue.low, red.low), right = interleave64(blue.high, red.high);
            const Vectors<4> all = {left.low, left.high, right.low, right.high};
            ZYN_UNROLL
            for (int group = 0; group < kGroups; ++group) groups[group] = all[group];
        } else {
            ZYN_UNROLL
            for (int group = 0; group < kGroups; ++group) {
                const int column = group * kGroupChroma * kChromaWindowWidth;
                groups[group] = means<kChromaWindowHeight, kChromaWindowWidth, kGroupChroma>(cb + column, cr + column);
            }
        }
        return groups;
    }
};

template <Layout Shape, Scale Size>
ZYN_INLINE void ownYCrCbToYCbCr422(Blocks blocks, Rows<uint8_t> picture) {
    using Source = Sampler<Shape, Size>;
    ZYN_UNROLL
    for (int y = 0; y < Source::kHeight; ++y) {
        const auto chroma = Source::chroma(blocks, y);
        uint8_t* row = picture.next();
        ZYN_UNROLL
        for (int group = 0; group < Source::kGroups; ++group)
            storePixels<Source::kGroupPixels, Source::kGroupChroma>(row + 16 * group,
                                                                    Source::luma(blocks.luma, y, group), chroma[group]);
    }
}

ZYN_INLINE Blocks blocksOf(const int16_t* macroblock) {
    // Cr is stored before Cb, at elements 256 and 320, although Cb comes first in the pixels.
    return {macroblock, macroblock + 4 * kBlockSamples, macroblock + 5 * kBlockSamples};
}

template <Scale Size>
ZYN_INLINE ZynStatus packEdge(const int16_t* source, Rows<uint8_t> picture) {
    if (anyNull(source, picture.first)) return zynStatusNullPointer;
    ownYCrCbToYCbCr422<Layout::edge411, Size>(blocksOf(source), picture);
    return zynStatusOk;
}

// In 4:1:1, a null entry leaves out the edge macroblock, which is always the last of its segment.
template <Layout Shape, Scale Size>
ZYN_INLINE ZynStatus packSegment(const int16_t* const* sources, uint8_t* const* destinations, int32_t step) {
    if (anyNull(sources, destinations)) return zynStatusNullPointer;
    for (int m = 0; m < kMacroblocks; ++m) {
        // The null source ends the loop with zynStatusOk, so later entries aren't looked at.
        if (Shape == Layout::wide411 && Size != Scale::zoomOut8 && !sources[m]) break;
        // At an eighth of the size it is the destination that marks what to leave out, and the
        // loop goes on with the next entry.
        if (Shape == Layout::wide411 && Size == Scale::zoomOut8 && !destinations[m]) continue;
        // Entries are checked as the loop reaches them, so the macroblocks before a null one are
        // already written when the error is returned.
        if (anyNull(sources[m], destinations[m])) return zynStatusNullPointer;
        ownYCrCbToYCbCr422<Shape, Size>(blocksOf(sources[m]), {destinations[m], step});
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::dv

using namespace zyn;
using namespace zyn::dv;

ZynStatus zyniYCrCb422ToYCbCr422_10HalvesMB16x8_DV100_16s8u_P3C2R(const int16_t* pSrc, uint8_t* const pDst[10],
                                                                  int32_t dstStep) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    for (int i = 0; i < 2 * kMacroblocks; ++i) {
        if (anyNull(pDst[i])) return zynStatusNullPointer;
        // A macroblock has eight blocks here: luma 0 to 3, Cr 4 and 5, Cb 6 and 7. For i = 3, the
        // second half of macroblock 1, blocks 10, 11, 13 and 15 of pSrc are used.
        const auto block = [&](int number) { return pSrc + (i / 2 * 8 + number) * kBlockSamples; };
        const int half = i % 2;
        ownYCrCbToYCbCr422<Layout::half422, Scale::full>({block(2 * half), block(4 + half), block(6 + half)},
                                                         {pDst[i], dstStep});
    }
    return zynStatusOk;
}

ZynStatus zyniYCrCb411ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                   int32_t dstStep) {
    return packSegment<Layout::wide411, Scale::full>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    return packEdge<Scale::full>(pSrc, {pDst, dstStep});
}

ZynStatus zyniYCrCb420ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                   int32_t dstStep) {
    return packSegment<Layout::square420, Scale::full>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb422ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                   int32_t dstStep) {
    return packSegment<Layout::wide422, Scale::full>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_16x4x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                         int32_t dstStep) {
    // The 4x4 blocks fill the first 16 elements of their 64, with rows 4 apart, and give 16x4
    // pixels per macroblock.
    return packSegment<Layout::wide411, Scale::fromReduced>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_8x8MB_DV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    return packEdge<Scale::fromReduced>(pSrc, {pDst, dstStep});
}

ZynStatus zyniYCrCb420ToYCbCr422_8x8x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                        int32_t dstStep) {
    return packSegment<Layout::square420, Scale::fromReduced>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb422ToYCbCr422_8x4x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                        int32_t dstStep) {
    return packSegment<Layout::wide422, Scale::fromReduced>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    return packSegment<Layout::wide411, Scale::zoomOut2>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut2_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    return packEdge<Scale::zoomOut2>(pSrc, {pDst, dstStep});
}

ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    return packSegment<Layout::square420, Scale::zoomOut2>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    // Gives 8x4 pixels per macroblock, with means rounded towards zero.
    return packSegment<Layout::wide422, Scale::zoomOut2>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    return packSegment<Layout::wide411, Scale::zoomOut4>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut4_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    return packEdge<Scale::zoomOut4>(pSrc, {pDst, dstStep});
}

ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    // Gives 4x4 pixels per macroblock; the chroma windows are 4 wide but only 2 high.
    return packSegment<Layout::square420, Scale::zoomOut4>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    return packSegment<Layout::wide422, Scale::zoomOut4>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5]) {
    // A macroblock shrinks to one row of 4 pixels, so a step of 0 will do. Both pixel pairs share
    // one Cb and one Cr.
    return packSegment<Layout::wide411, Scale::zoomOut8>(pSrc, pDst, 0);
}

ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut8_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep) {
    return packEdge<Scale::zoomOut8>(pSrc, {pDst, dstStep});
}

ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                            int32_t dstStep) {
    return packSegment<Layout::square420, Scale::zoomOut8>(pSrc, pDst, dstStep);
}

ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5]) {
    // One row of 2 pixels again needs no step; the luma comes from element 0 of blocks 0 and 2.
    return packSegment<Layout::wide422, Scale::zoomOut8>(pSrc, pDst, 0);
}
