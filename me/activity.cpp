// How busy a block is by itself: deviation from its mean, differences between its rows, edges, zeros.
#include <bit>

#include "me/differences.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// Makes two passes over one loaded copy of the block: the first sums the samples for the mean, the
// second sums their distances from it. The result is that total, not divided by the number of
// samples.
template <int Side>
ZYN_INLINE ZynStatus ownMeanAbsDev_8u32s_C1R(Rows<const uint8_t> source, int32_t* deviation) {
    if (anyNull(source.first, deviation)) return zynStatusNullPointer;
    constexpr int kSamples = Side * Side;
    // A vector holds 16 / Side whole rows, so a 16x16 block fills 16 vectors and an 8x8 block
    // fills 4.
    Vectors<kSamples / 16> block;
    __m128i sums = zero();
    ZYN_UNROLL
    for (__m128i& samples : block) {
        samples = loadPacked<Side>(source);
        source = source.at(0, 16 / Side);
        // Against zero, the sum of absolute differences is the plain sum of the samples.
        sums = addSad(sums, samples, zero());
    }
    // psadbw leaves one partial sum in each 64-bit half; the unpack brings the upper one down, so
    // the total is right in the lowest lane. Adding half the sample count rounds the mean: an 8x8
    // sum of 1000 gives (1000 + 32) >> 6 = 16.
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(sums, splat32(kSamples / 2)), _mm_unpackhi_epi64(sums, sums));
    // The mean is at most 255, so it fits byte 0, which the all-zero shuffle mask copies to every
    // byte.
    const __m128i mean = _mm_shuffle_epi8(_mm_srli_epi32(sum, std::countr_zero(unsigned{kSamples})), zero());
    __m128i deviations = zero();
    ZYN_UNROLL
    for (const __m128i samples : block) deviations = addSad(deviations, samples, mean);
    *deviation = sumHalves(deviations);
    return zynStatusOk;
}

// Sixteen samples: one vector of bytes, or two of 16-bit lanes.
template <class Sample>
using Row = Vectors<sizeof(Sample)>;

// Takes `rows` by reference and moves it on, so the order of the calls decides which row is read.
template <class Sample>
ZYN_INLINE Row<Sample> nextRow(Rows<const Sample>& rows) {
    return loadBlock<sizeof(Sample)>(rows.next());
}

ZYN_INLINE __m128i addDistance(__m128i sums, const Row<uint8_t>& a, const Row<uint8_t>& b) {
    return addSad(sums, a[0], b[0]);
}

// The distance of two signed samples fits an unsigned lane.
ZYN_INLINE __m128i addDistance(__m128i sums, const Row<int16_t>& a, const Row<int16_t>& b) {
    // Larger minus smaller wraps to the right unsigned value: 32767 against -32768 leaves 0xFFFF,
    // which is 65535.
    ZYN_UNROLL
    for (int half = 0; half < 2; ++half)
        sums = addWords(sums, _mm_sub_epi16(_mm_max_epi16(a[half], b[half]), _mm_min_epi16(a[half], b[half])));
    return sums;
}

// Compares neighbouring rows for the frame sum and rows two apart for the field sum, in one pass
// that loads each row once. Byte distances gather in 64-bit halves and 16-bit ones in 32-bit
// lanes, hence the two ways of folding the totals.
template <class Sample>
ZYN_INLINE ZynStatus ownFrameFieldSAD16x16_C1R(Rows<const Sample> source, int32_t* frameSad, int32_t* fieldSad) {
    if (anyNull(source.first, frameSad, fieldSad)) return zynStatusNullPointer;
    // Declarators are initialised from left to right, so `twoAbove` is row 0 and `above` is row 1.
    Row<Sample> twoAbove = nextRow(source), above = nextRow(source);
    __m128i frame = addDistance(zero(), twoAbove, above), field = zero();
    ZYN_UNROLL
    for (int y = 2; y < 16; ++y) {
        const Row<Sample> row = nextRow(source);
        // Without the pair across the middle, both sums have fourteen.
        if (y != 8) frame = addDistance(frame, above, row);
        field = addDistance(field, twoAbove, row);
        // Slides the pair down a row: `above` takes the new row and its old value moves to
        // `twoAbove`. Both distances must be added before this.
        twoAbove = std::exchange(above, row);
    }
    *frameSad = sizeof(Sample) == 1 ? sumHalves(frame) : sumLanes32(frame);
    *fieldSad = sizeof(Sample) == 1 ? sumHalves(field) : sumLanes32(field);
    return zynStatusOk;
}

// Byte x is all ones where sample x is within the threshold of its right and its lower neighbour.
ZYN_INLINE __m128i flatSamples(const Row<uint8_t>& row, const Row<uint8_t>& below, __m128i threshold) {
    // The shift brings a zero in at byte 15, so that column's result means nothing and the caller
    // has to mask it off.
    const __m128i steepest = _mm_max_epu8(absDiff8u(row[0], _mm_srli_si128(row[0], 1)), absDiff8u(row[0], below[0]));
    // The saturating subtraction leaves zero exactly when the step is at most the threshold: with
    // a threshold of 10, a step of 10 counts as flat and one of 11 does not.
    return _mm_cmpeq_epi8(_mm_subs_epu8(steepest, threshold), zero());
}

ZYN_INLINE __m128i flatSamples(const Row<uint16_t>& row, const Row<uint16_t>& below, __m128i threshold) {
    const auto flat = [=](__m128i samples, __m128i right, __m128i lower) {
        const __m128i steepest = _mm_max_epu16(absDiff16u(samples, right), absDiff16u(samples, lower));
        return _mm_cmpeq_epi16(_mm_subs_epu16(steepest, threshold), zero());
    };
    // The first sample of the second vector is the right neighbour of sample 7, so alignr joins
    // the two. Packing turns each lane of -1 or 0 into a byte of the same value, which gives the
    // byte layout of the 8-bit overload.
    return _mm_packs_epi16(flat(row[0], _mm_alignr_epi8(row[1], row[0], 2), below[0]),
                           flat(row[1], _mm_srli_si128(row[1], 2), below[1]));
}

// Tells whether more than `maxCount` samples differ from their right or lower neighbour by more
// than the threshold. A sample with both steps counts once, so the count cannot pass 15 * 15 =
// 225.
template <class Sample>
ZYN_INLINE bool ownEdgesDetect16x16_C1R(Rows<const Sample> source, __m128i threshold, int32_t maxCount) {
    // Drops column 15, which has no right neighbour in the block, and the bits above 15 that the
    // inversion sets.
    constexpr unsigned kColumnsWithNeighbour = 0x7FFF;
    Row<Sample> row = nextRow(source);
    int32_t count = 0;
#pragma GCC unroll 1
    // Stops at row 14, as the last row has no lower neighbour within the block.
    for (int y = 0; y < 15; ++y) {
        const Row<Sample> below = nextRow(source);
        count +=
            std::popcount(~unsigned(_mm_movemask_epi8(flatSamples(row, below, threshold))) & kColumnsWithNeighbour);
        // The count never falls, so the answer is settled here and the remaining rows need not be
        // read.
        if (count > maxCount) return true;
        row = below;
    }
    return false;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniMeanAbsDev16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pMeanAbsDev) {
    return ownMeanAbsDev_8u32s_C1R<16>({pSrc, srcStep}, pMeanAbsDev);
}

ZynStatus zyniMeanAbsDev8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pMeanAbsDev) {
    return ownMeanAbsDev_8u32s_C1R<8>({pSrc, srcStep}, pMeanAbsDev);
}

ZynStatus zyniFrameFieldSAD16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pFrameSAD,
                                           int32_t* pFieldSAD) {
    return ownFrameFieldSAD16x16_C1R<uint8_t>({pSrc, srcStep}, pFrameSAD, pFieldSAD);
}

ZynStatus zyniFrameFieldSAD16x16_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pFrameSAD,
                                            int32_t* pFieldSAD) {
    return ownFrameFieldSAD16x16_C1R<int16_t>({pSrc, srcStep}, pFrameSAD, pFieldSAD);
}

ZynStatus zyniEdgesDetect16x16_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t threshold, uint8_t maxCount,
                                      uint8_t* pFlag) {
    if (anyNull(pSrc, pFlag)) return zynStatusNullPointer;
    *pFlag = ownEdgesDetect16x16_C1R<uint8_t>({pSrc, srcStep}, splat8(threshold), maxCount);
    return zynStatusOk;
}

ZynStatus zyniEdgesDetect16x16_16u_C1R(const uint16_t* pSrc, int32_t srcStep, int32_t threshold, int32_t maxCount,
                                       uint32_t* pFlag) {
    if (anyNull(pSrc, pFlag)) return zynStatusNullPointer;
    // A larger threshold would not fit the 16-bit lanes it is spread over. The other limit is the
    // number of samples in the block.
    if (threshold > UINT16_MAX || maxCount > 16 * 16) return zynStatusOutOfRange;
    *pFlag = ownEdgesDetect16x16_C1R<uint16_t>({pSrc, srcStep}, splat16(threshold), maxCount);
    return zynStatusOk;
}

// Reads 64 samples laid end to end, with no row step. Inverting the mask of nonzero samples leaves
// a set bit for each zero, so an all-zero block gives 64.
ZynStatus zyniCountZeros8x8_16s_C1(const int16_t* pSrc, uint32_t* pCount) {
    if (anyNull(pSrc, pCount)) return zynStatusNullPointer;
    *pCount = uint32_t(std::popcount(~nonZeroMask16(loadBlock<8>(pSrc))));
    return zynStatusOk;
}
