// The sixteen block sizes whose sides are each 2, 4, 8 or 16.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn::h264 {

ZYN_INLINE bool isBlockSize(ZynSize size) {
    const auto isSide = [](int32_t side) { return !outside(side, 2, 16) && (side & (side - 1)) == 0; };
    return isSide(size.width) && isSide(size.height);
}

ZYN_INLINE int ownBlockSizeIndex(int32_t side) { return std::countr_zero(uint32_t(side)) - 1; }

// The slots of a table with a kernel for each size.
ZYN_INLINE size_t slotOfSize(ZynSize size) {
    return 4 * ownBlockSizeIndex(size.width) + ownBlockSizeIndex(size.height);
}
constexpr ZynSize sizeOfSlot(int slot) { return {2 << slot / 4, 2 << slot % 4}; }

}  // namespace zyn::h264
