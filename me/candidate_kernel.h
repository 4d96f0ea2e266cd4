// What the two builds of the kernels that score a row of candidates share.
#pragma once

#include "core/simd.h"

namespace zyn {

// Candidates are scored a vector of sums at a time.
inline constexpr int kCandidateGroup = 8;

ZYN_INLINE constexpr int wholeGroupsOf(int count) { return count & -kCandidateGroup; }

// Writes the SADs of the first wholeGroupsOf(count) candidates, of which there must be some. Candidate k is the block
// k samples to the right of `reference`. Reads no column beyond the last candidate's.
using CandidateKernel = void(Rows<const uint8_t> current, Rows<const uint8_t> reference, uint16_t* sads, int count);

// A slot for each offset of the reference within 16 bytes. Unaligned loads let one kernel serve them all.
using CandidateTable = std::array<CandidateKernel*, 16>;

constexpr CandidateTable atEveryOffset(CandidateKernel* kernel) {
    return tabulate<CandidateKernel*, 16>([=](int) { return kernel; });
}

}  // namespace zyn
