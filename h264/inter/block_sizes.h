// The sixteen block sizes whose sides are each 2, 4, 8 or 16, as slots of a table of kernels.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn::h264 {

inline constexpr auto kBlockSizes = generateTable<16>([](auto slot) { return ZynSize{2 << slot / 4, 2 << slot % 4}; });

inline constexpr auto ownBlockSizeIndex =
    tabulate<uint8_t, 32>([](int side) { return (std::countr_zero(unsigned(side)) - 1) & 3; });

// Any other size also gives some slot.
ZYN_INLINE size_t slotOfSize(ZynSize size) {
    return 4 * size_t{ownBlockSizeIndex[size.width & 31]} + ownBlockSizeIndex[size.height & 31];
}

ZYN_INLINE bool isBlockSize(ZynSize size) {
    return __builtin_expect(std::bit_cast<uint64_t>(kBlockSizes[slotOfSize(size)]) == std::bit_cast<uint64_t>(size),
                            true);
}

}  // namespace zyn::h264
