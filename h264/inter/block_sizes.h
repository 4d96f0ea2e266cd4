// The sixteen block sizes whose sides are each 2, 4, 8 or 16, as slots of a table of kernels.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn::h264 {

inline constexpr auto kBlockSizes = generateTable<16>([](auto slot) { return ZynSize{2 << slot / 4, 2 << slot % 4}; });

// Any other side gets an index beyond all slots.
inline constexpr auto ownBlockSizeIndex = tabulate<uint8_t, 17>([](unsigned side) {
    return side >= 2 && std::has_single_bit(side) ? std::countr_zero(side) - 1 : int(kBlockSizes.size());
});

ZYN_INLINE size_t slotOfSize(ZynSize size) {
    return 4 * size_t{ownBlockSizeIndex[uint32_t(size.width)]} + ownBlockSizeIndex[uint32_t(size.height)];
}

ZYN_INLINE bool isBlockSize(ZynSize size) {
    return !outside(size.width, 0, 16) && !outside(size.height, 0, 16) &&
           __builtin_expect(slotOfSize(size) < kBlockSizes.size(), true);
}

}  // namespace zyn::h264
