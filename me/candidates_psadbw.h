// Rows of candidates by psadbw, in nothing beyond SSE2.
#pragma once

#include "me/candidate_kernel.h"

namespace zyn {

// Static, so that each file keeps the copy that was compiled for its instruction set.
template <int Side>
static void ownSADxNPsad_8u16u_C1R(Rows<const uint8_t> current, Rows<const uint8_t> reference, uint16_t* sads,
                                   int count) {
    for (int first = 0; first < wholeGroupsOf(count); first += kCandidateGroup) {
        Vectors<kCandidateGroup> sums{};
#pragma GCC unroll 2
        for (int y = 0; y < Side; y += 16 / Side) {
            const __m128i samples = loadPacked<Side>(current.at(0, y));
            const Rows<const uint8_t> window = reference.at(first, y);
            ZYN_UNROLL
            for (int k = 0; k < kCandidateGroup; ++k)
                sums[k] = _mm_add_epi16(sums[k], _mm_sad_epu8(loadPacked<Side>(window.at(k, 0)), samples));
        }
        // Each half of a sum is one 16-bit lane, so four candidates fit side by side.
        __m128i low = sums[3], high = sums[7];
        ZYN_UNROLL
        for (int k = 2; k >= 0; --k) {
            low = _mm_or_si128(_mm_slli_epi64(low, 16), sums[k]);
            high = _mm_or_si128(_mm_slli_epi64(high, 16), sums[k + 4]);
        }
        const Halves halves = interleave64(low, high);
        store<16>(sads + first, _mm_add_epi16(halves.low, halves.high));
    }
}

// The same kernels compiled for SSE2. No export uses them.
extern const CandidateTable ownSAD16x16xNPsadTable, ownSAD8x8xNPsadTable, ownSAD4x4xNPsadTable;

}  // namespace zyn
