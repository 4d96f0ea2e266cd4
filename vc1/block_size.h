// The choice of a kernel by the size of its block.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn::vc1 {

// One comparison for both sides.
ZYN_INLINE bool isSize(ZynSize size, int width, int height) {
    return std::bit_cast<uint64_t>(size) == std::bit_cast<uint64_t>(ZynSize{width, height});
}

}  // namespace zyn::vc1
