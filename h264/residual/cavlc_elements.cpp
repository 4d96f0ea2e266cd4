// Splitting quantised blocks into the syntax elements of CAVLC (ITU-T H.264, 7.3.5.3.2).
#include "h264/residual/cavlc.h"
#include "zynvc/h264/entropy.h"

namespace zyn::h264 {
namespace {

// Where the caller wants the elements of one block. For n coefficients of which t are trailing
// ones, levels receives n - t values and runs receives n - 1; the rest of both arrays is left
// untouched.
template <class Coeff>
struct SyntaxElements {
    uint8_t *trailingOnes, *trailingOneSigns, *totalCoeff, *totalZeros;
    Coeff* levels;
    uint8_t* runs;
};

// Splits the values at scan indices first to last, both included. Total zeros counts the zeros
// below the highest non-zero value: with values at indices 4, 2 and 1 and first 0, it is 4 - 0 + 1
// - 3 = 2. An empty block reports its full length instead, 16 for 0 to 15.
template <class Coeff>
ZYN_INLINE ZynStatus split(const Coeff* block, const int32_t* scan, int first, int last, SyntaxElements<Coeff> out) {
    if (anyNull(block, scan, out.trailingOnes, out.trailingOneSigns, out.totalCoeff, out.totalZeros, out.levels,
                out.runs))
        return zynStatusNullPointer;
    // Together these bounds allow at most 16 values, which is what the local arrays hold.
    if (outside(last, 0, 15) || outside(first, 0, last)) return zynStatusOutOfRange;

    // The non-zero values and their scan indices, from the top down. A zero is overwritten, which needs no branch.
    Coeff values[16];
    int indices[16];
    int count = 0;
    for (int index = last; index >= first; --index) {
        values[count] = block[scan[index]];
        indices[count] = index;
        // The slot is kept only if its value is not zero; otherwise the next value takes it.
        count += values[count] != 0;
    }

    int ones = 0, signs = 0;
    for (int i = 0; i < count; ++i) {
        // The run belongs to the coefficient before, the higher one, and is known only once the
        // next is reached. Indices 4, 2, 1 give runs 1 and 0, and the lowest coefficient gets
        // none.
        if (i > 0) out.runs[i - 1] = uint8_t(indices[i - 1] - indices[i] - 1);
        // i == ones holds only while everything so far was a trailing one. After the first other
        // value, or a third one, each later 1 or -1 is an ordinary level.
        if (i == ones && ones < kMaxTrailingOnes && (values[i] == 1 || values[i] == -1)) {
            // The sign of the highest coefficient ends up in the top bit used: 1, -1, -1 gives
            // 0b011.
            signs = 2 * signs + (values[i] < 0);
            ++ones;
        } else {
            // Levels are stored as plain signed values; the 2 that the decoder adds to some first
            // levels is not taken off here.
            out.levels[i - ones] = values[i];
        }
    }
    *out.trailingOnes = uint8_t(ones);
    *out.trailingOneSigns = uint8_t(signs);
    *out.totalCoeff = uint8_t(count);
    *out.totalZeros = uint8_t((count > 0 ? indices[0] : last) - first + 1 - count);
    return zynStatusOk;
}

// A chroma DC block is split whole, so its last scan index is one less than its size.
template <class Coeff, size_t Size>
ZYN_INLINE ZynStatus splitChromaDc(const Coeff* block, const std::array<int32_t, Size>& scan,
                                   SyntaxElements<Coeff> out) {
    return split(block, scan.data(), 0, Size - 1, out);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn::h264;

// A startIdx of 1 leaves out the first scan position, for blocks whose DC is sent apart.
ZynStatus zyniEncodeCoeffsCAVLC_H264_16s(const int16_t* pSrc, uint8_t startIdx, const int32_t* pScan, uint8_t lastIdx,
                                         uint8_t* pTrailingOnes, uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                         uint8_t* pTotalZeros, int16_t* pLevels, uint8_t* pRuns) {
    return split(pSrc, pScan, startIdx, lastIdx,
                 {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}

// The indices are signed here, so a negative one is possible and is refused by split().
ZynStatus zyniEncodeCoeffsCAVLC_H264_32s(const int32_t* pSrc, int32_t startIdx, const int32_t* pScan, int32_t lastIdx,
                                         uint8_t* pTrailingOnes, uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                         uint8_t* pTotalZeros, int32_t* pLevels, uint8_t* pRuns) {
    return split(pSrc, pScan, startIdx, lastIdx,
                 {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}

ZynStatus zyniEncodeChromaDcCoeffsCAVLC_H264_16s(const int16_t* pSrc, uint8_t* pTrailingOnes,
                                                 uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs, uint8_t* pTotalZeros,
                                                 int16_t* pLevels, uint8_t* pRuns) {
    return splitChromaDc(pSrc, kChroma420DcScan,
                         {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}

ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x2_H264_32s(const int32_t* pSrc, uint8_t* pTrailingOnes,
                                                    uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                    uint8_t* pTotalZeros, int32_t* pLevels, uint8_t* pRuns) {
    return splitChromaDc(pSrc, kChroma420DcScan,
                         {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}

// Eight values go through the 4:2:2 scan, so runs and total zeros count along that scan, not in
// raster order.
ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x4_H264_16s(const int16_t* pSrc, uint8_t* pTrailingOnes,
                                                    uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                    uint8_t* pTotalZeros, int16_t* pLevels, uint8_t* pRuns) {
    return splitChromaDc(pSrc, ownH264Chroma422DcScan,
                         {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}

ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x4_H264_32s(const int32_t* pSrc, uint8_t* pTrailingOnes,
                                                    uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                    uint8_t* pTotalZeros, int32_t* pLevels, uint8_t* pRuns) {
    return splitChromaDc(pSrc, ownH264Chroma422DcScan,
                         {pTrailingOnes, pTrailingOneSigns, pNumCoeffs, pTotalZeros, pLevels, pRuns});
}
