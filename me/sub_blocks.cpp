// Sums over each 8x8 or 4x4 part of a block: of absolute differences, and of signed ones.
#include "me/differences.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// Here a step is rounded down to whole samples.
template <class Sample>
ZYN_INLINE Rows<const Sample> rowsOf(const Sample* first, int32_t step) {
    // The mask clears the low bits of the step. For two-byte samples it is -2, so 33 becomes 32
    // and -33 becomes -34; for bytes it is -1 and changes nothing.
    return {first, step & -int32_t{sizeof(Sample)}};
}

// The bandSads() consume `Side` rows of 16 samples and leave four 32-bit lanes. Each is the SAD of a 4x4 block; an 8x8
// block's is the sum of two lanes.
template <int Side>
ZYN_INLINE __m128i bandSads(Rows<const uint8_t>& current, Rows<const uint8_t>& reference) {
    // An 8x8 band needs `left` alone, while a 4x4 band splits its four columns of blocks over
    // both.
    __m128i left = zero(), right = zero();
    ZYN_UNROLL
    for (int y = 0; y < Side; y += 2) {
        // Two rows are consumed per pass, which is why y moves by 2. The rows are passed by
        // reference, so the next band goes on where this one stops.
        const __m128i top = load<16>(current.next()), topMatch = load<16>(reference.next());
        const __m128i bottom = load<16>(current.next()), bottomMatch = load<16>(reference.next());
        if constexpr (Side == 8) {
            // A SAD instruction sums eight bytes into each 64-bit half, so the halves of `left`
            // are the left and the right 8x8 block.
            left = addSad(addSad(left, top, topMatch), bottom, bottomMatch);
        } else {
            // Interleaving puts four samples of the top row beside the four below them. Each group
            // of eight bytes then belongs to one 4x4 block: columns 0 and 1 in the low vector, 2
            // and 3 in the high one.
            const Halves samples = interleave32(top, bottom), matches = interleave32(topMatch, bottomMatch);
            left = addSad(left, samples.low, matches.low);
            right = addSad(right, samples.high, matches.high);
        }
    }
    // A 4x4 sum is at most 16 * 255 = 4080, so packing loses nothing. The zero above each sum is
    // packed with it, and the pair reads as one 32-bit lane.
    return Side == 8 ? left : pack16u({left, right});
}

// The rows are read at index 0 and advanced in the loop header, after both halves have been used.
template <int Side>
ZYN_INLINE __m128i bandSads(Rows<const uint16_t>& current, Rows<const uint16_t>& reference) {
    Vectors<2> sums{};
    ZYN_UNROLL
    for (int y = 0; y < Side; ++y, current.next(), reference.next()) {
        ZYN_UNROLL
        for (int half = 0; half < 2; ++half) {
            // A product with the sign keeps 32768 positive.
            const __m128i differences = subtractSamples<8>(current[0] + 8 * half, reference[0] + 8 * half);
            // Multiplying a difference by its own sign gives its magnitude, and adjacent products
            // are added in 32 bits: differences of -5 and 3 give 5 + 3 = 8.
            sums[half] =
                _mm_add_epi32(sums[half], _mm_madd_epi16(differences, _mm_sign_epi16(splat16(1), differences)));
        }
    }
    // Before this step a lane covers two columns of samples. Adding neighbours makes it four, so
    // the lanes stand for columns 0-3, 4-7, 8-11 and 12-15.
    return _mm_hadd_epi32(sums[0], sums[1]);
}

// Four 32-bit lanes as 32-bit or 16-bit values.
template <class Sum>
ZYN_INLINE void storeFour(Sum* to, __m128i sums) {
    // The 16-bit form packs with signed saturation, then stores only the low eight bytes. Byte
    // samples stay in range: an 8x8 SAD is at most 64 * 255 = 16320, and a 4x4 signed sum lies
    // within -4080..4080.
    store<4 * sizeof(Sum)>(to, sizeof(Sum) == 4 ? sums : pack16s({sums, sums}));
}

// Results go out in raster order: four for 8x8 parts, sixteen for 4x4 parts.
template <int Side, class Sample, class Sum>
ZYN_INLINE ZynStatus ownSAD16x16Blocks(Rows<const Sample> current, Rows<const Sample> reference, Sum* sads) {
    if (anyNull(current.first, reference.first, sads)) return zynStatusNullPointer;
    if constexpr (Side == 8) {
        // The upper band must be taken first, because each call moves the rows on by eight.
        // Two-byte samples leave a block's sum split over two neighbouring lanes, so those are
        // added instead of packed.
        const __m128i top = bandSads<8>(current, reference), bottom = bandSads<8>(current, reference);
        // Of bytes, every other lane is zero.
        storeFour(sads, sizeof(Sample) == 1 ? pack16u({top, bottom}) : _mm_hadd_epi32(top, bottom));
    } else {
        // Band n fills sads[4n] to sads[4n + 3], from left to right.
        ZYN_UNROLL
        for (int band = 0; band < 4; ++band) storeFour(sads + 4 * band, bandSads<4>(current, reference));
    }
    return zynStatusOk;
}

// Takes two 4x4 blocks that lie side by side. Leaves the sum of each in two 32-bit lanes.
template <class Sum>
ZYN_INLINE __m128i sumTwoBlocks(const Vectors<4>& rows) {
    // 16-bit sums are used with byte samples, where four differences stay within -1020..1020. The
    // rows can therefore be added as words and widened once at the end.
    if constexpr (sizeof(Sum) == 2)
        return _mm_madd_epi16(_mm_add_epi16(_mm_add_epi16(rows[0], rows[1]), _mm_add_epi16(rows[2], rows[3])),
                              splat16(1));
    // Differences of two-byte samples can fill a word, so each row is widened to 32 bits before it
    // is added.
    __m128i sums = zero();
    ZYN_UNROLL
    for (const __m128i row : rows) sums = _mm_add_epi32(sums, _mm_madd_epi16(row, splat16(1)));
    return sums;
}

// differencesAt(x, y) yields eight differences. `blocks` is optional.
template <int Side, class Sum, class Differences>
ZYN_INLINE void ownSumsDiffBlocks4x4(Differences differencesAt, Sum* sums, int16_t* blocks) {
    // Blocks are numbered in raster order, with four across for a 16x16 area and two for 8x8.
    constexpr int kAcross = Side / 4;
    // Each pass covers four blocks, as that many sums fill one store. An 8x8 area takes a single
    // pass.
    for (int first = 0; first < kAcross * kAcross; first += 4) {
        Vectors<2> partialSums;
        ZYN_UNROLL
        for (int pair = 0; pair < 2; ++pair) {
            // A pair is two neighbouring blocks, fetched as rows of eight differences. With Side
            // 16, first 4 and pair 1 this is block 6, at x = 8, y = 4. With Side 8, pair 1 is
            // block 2, at x = 0, y = 4.
            const int block = first + 2 * pair;
            Vectors<4> rows;
            ZYN_UNROLL
            for (int y = 0; y < 4; ++y) rows[y] = differencesAt(block % kAcross * 4, block / kAcross * 4 + y);
            partialSums[pair] = sumTwoBlocks<Sum>(rows);
            // Without a destination for the differences the sums are still formed and stored.
            if (!blocks) continue;
            // Each row holds four values of the left block and four of the right. Regrouping them
            // lets each block be written as 16 consecutive values, left block first.
            const Halves top = interleave64(rows[0], rows[1]), bottom = interleave64(rows[2], rows[3]);
            storeBlock(blocks + 16 * block, Vectors<4>{top.low, bottom.low, top.high, bottom.high});
        }
        // Adding neighbouring lanes joins the two halves of each block's sum and leaves the four
        // sums in block order.
        storeFour(sums + first, _mm_hadd_epi32(partialSums[0], partialSums[1]));
    }
}

template <int Side, class Sample, class Sum>
ZYN_INLINE ZynStatus sumDifferences(Rows<const Sample> source, Rows<const Sample> prediction, Sum* sums,
                                    int16_t* blocks) {
    if (anyNull(source.first, prediction.first, sums)) return zynStatusNullPointer;
    // Rows are addressed by index here and not consumed, because the blocks are visited pair by
    // pair and not line by line.
    ownSumsDiffBlocks4x4<Side>([=](int x, int y) { return subtractSamples<8>(source[y] + x, prediction[y] + x); }, sums,
                               blocks);
    return zynStatusOk;
}

// The source interleaves two channels, so 16 bytes give eight samples of one of them; the
// prediction holds a single channel.
template <int Channel>
ZYN_INLINE void sumChannelDifferences(Rows<const uint8_t> pairs, Rows<const uint8_t> prediction, int16_t* sums,
                                      int16_t* blocks) {
    ownSumsDiffBlocks4x4<8>(
        [=](int, int y) {
            // The x argument can be ignored: with Side 8 the pairs start at blocks 0 and 2, and
            // both have x = 0.
            return _mm_sub_epi16(channelOf(load<16>(pairs[y]), Channel), loadWidened<8>(prediction[y]));
        },
        sums, blocks);
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniSAD16x16Blocks8x8_8u16u(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                      int32_t srcRefStep, uint16_t* pDstSAD) {
    return ownSAD16x16Blocks<8>(rowsOf(pSrcCur, srcCurStep), rowsOf(pSrcRef, srcRefStep), pDstSAD);
}

ZynStatus zyniSAD16x16Blocks4x4_8u16u(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                      int32_t srcRefStep, uint16_t* pDstSAD) {
    return ownSAD16x16Blocks<4>(rowsOf(pSrcCur, srcCurStep), rowsOf(pSrcRef, srcRefStep), pDstSAD);
}

ZynStatus zyniSAD16x16Blocks8x8_16u32u_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                           int32_t srcRefStep, uint32_t* pDstSAD) {
    return ownSAD16x16Blocks<8>(rowsOf(pSrcCur, srcCurStep), rowsOf(pSrcRef, srcRefStep), pDstSAD);
}

ZynStatus zyniSAD16x16Blocks4x4_16u32u_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                           int32_t srcRefStep, uint32_t* pDstSAD) {
    return ownSAD16x16Blocks<4>(rowsOf(pSrcCur, srcCurStep), rowsOf(pSrcRef, srcRefStep), pDstSAD);
}

// pSums receives 16 sums. pDiff may be null; otherwise it receives 256 differences, block after
// block and not line after line.
ZynStatus zyniSumsDiff16x16Blocks4x4_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPred,
                                              int32_t predStep, int16_t* pSums, int16_t* pDiff) {
    return sumDifferences<16>(rowsOf(pSrc, srcStep), rowsOf(pPred, predStep), pSums, pDiff);
}

ZynStatus zyniSumsDiff8x8Blocks4x4_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPred,
                                            int32_t predStep, int16_t* pSums, int16_t* pDiff) {
    return sumDifferences<8>(rowsOf(pSrc, srcStep), rowsOf(pPred, predStep), pSums, pDiff);
}

ZynStatus zyniSumsDiff16x16Blocks4x4_16u32s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pPred,
                                                int32_t predStep, int32_t* pSums, int16_t* pDiff) {
    return sumDifferences<16>(rowsOf(pSrc, srcStep), rowsOf(pPred, predStep), pSums, pDiff);
}

ZynStatus zyniSumsDiff8x8Blocks4x4_16u32s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pPred,
                                              int32_t predStep, int32_t* pSums, int16_t* pDiff) {
    return sumDifferences<8>(rowsOf(pSrc, srcStep), rowsOf(pPred, predStep), pSums, pDiff);
}

ZynStatus zyniSumsDiff8x8Blocks4x4_8u16s_C2P2(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPredU,
                                              int32_t predUStep, const uint8_t* pPredV, int32_t predVStep,
                                              int16_t* pSumsU, int16_t* pDiffU, int16_t* pSumsV, int16_t* pDiffV) {
    if (anyNull(pSrc, pPredU, pSumsU, pPredV, pSumsV)) return zynStatusNullPointer;
    // The differences are written for both channels or for neither: one null destination switches
    // off the other.
    if (!pDiffU || !pDiffV) pDiffU = pDiffV = nullptr;
    sumChannelDifferences<0>({pSrc, srcStep}, {pPredU, predUStep}, pSumsU, pDiffU);
    sumChannelDifferences<1>({pSrc, srcStep}, {pPredV, predVStep}, pSumsV, pDiffV);
    return zynStatusOk;
}
