// The SADs of a block against a row of candidates, and the best of them.
#include "me/candidates_mpsadbw.h"
#include "me/candidates_psadbw.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// The lowest index of the smallest value: the least of the keys `value << 32 | index`.
ZYN_INLINE int32_t ownMinIndex_16u(const uint16_t* values, int count) {
    // Any real key is smaller, as a value takes only 16 bits of the upper half. `count` must be a
    // multiple of the group size, since whole vectors are loaded.
    uint64_t best = UINT64_MAX;
    for (int first = 0; first < count; first += kCandidateGroup) {
        // phminposuw returns the smallest value in bits 0 to 15 and its lane, the lowest one on a
        // tie, in the bits above.
        const auto laneAndValue = uint32_t(_mm_cvtsi128_si32(_mm_minpos_epu16(load<16>(values + first))));
        // A minimum of 40 in lane 5 of the group that starts at 8 becomes the key 40 << 32 | 13.
        // Equal values in different groups are settled by the lower half, so the earlier index
        // wins.
        best = std::min(best, uint64_t{laneAndValue & 0xFFFF} << 32 | (first + (laneAndValue >> 16)));
    }
    // The cast drops the value and keeps the index in the low 32 bits.
    return int32_t(best);
}

// Checks the arguments, then scores whole groups of eight. A count that is not a multiple of eight
// is rounded down without an error: 20 candidates give 16 sums, and the last four entries of
// `sads` are not written.
template <int Side>
ZYN_INLINE ZynStatus scoreCandidates(Rows<const uint8_t> current, Rows<const uint8_t> reference, uint16_t* sads,
                                     int count) {
    if (anyNull(current.first, reference.first, sads)) return zynStatusNullPointer;
    // With fewer than eight there is no whole group, and the mpsadbw kernel, which scores its last
    // group unconditionally, would start at candidate -8.
    if (count < kCandidateGroup) return zynStatusSizeError;
    // psadbw is the faster where a row fills the vector.
    if constexpr (Side == 16)
        ownSADxNPsad_8u16u_C1R<Side>(current, reference, sads, count);
    else
        ownSADxN_8u16u_C1R<Side>(current, reference, sads, count);
    return zynStatusOk;
}

// Scores the candidates and then searches the sums just written, so `sads` is a required output
// here too. `*best` is left alone on any error.
template <int Side>
ZYN_INLINE ZynStatus pickCandidate(Rows<const uint8_t> current, Rows<const uint8_t> reference, uint16_t* sads,
                                   int count, int32_t* best) {
    if (anyNull(best)) return zynStatusNullPointer;
    const ZynStatus status = scoreCandidates<Side>(current, reference, sads, count);
    // The search has to stop where the scoring did, as later entries of `sads` hold nothing from
    // this call. With 20 candidates the index is therefore between 0 and 15.
    if (status == zynStatusOk) *best = ownMinIndex_16u(sads, wholeGroupsOf(count));
    return status;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// The largest sum, 256 * 255 = 65280, still fits the 16-bit output.
ZynStatus zyniSAD16x16xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                   int32_t srcRefStep, uint16_t* pSAD, int32_t N) {
    return scoreCandidates<16>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N);
}

ZynStatus zyniSAD8x8xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 uint16_t* pSAD, int32_t N) {
    return scoreCandidates<8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N);
}

ZynStatus zyniSAD4x4xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 uint16_t* pSAD, int32_t N) {
    return scoreCandidates<4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N);
}

ZynStatus zyniSAD2x2xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef, int32_t srcRefStep,
                                 uint16_t* pSAD, int32_t N) {
    return scoreCandidates<2>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N);
}

// Of candidates with equal sums, the leftmost is reported.
ZynStatus zyniSAD16x16xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                    int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex) {
    return pickCandidate<16>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N, pMinIndex);
}

ZynStatus zyniSAD8x8xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex) {
    return pickCandidate<8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N, pMinIndex);
}

ZynStatus zyniSAD4x4xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex) {
    return pickCandidate<4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, pSAD, N, pMinIndex);
}
