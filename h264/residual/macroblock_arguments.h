// What the exports that reconstruct 8-bit macroblocks share in taking their arguments.
#pragma once

#include "core/basics.h"

namespace zyn::h264 {

// Whether a coefficient cursor, the pointer that it holds or any of `others` is null.
template <class Coeff, class... Pointers>
ZYN_INLINE bool anyNullWithCursor(Coeff** cursor, Pointers... others) {
    return anyNull(cursor, others...) || anyNull(*cursor);
}

ZYN_INLINE Rows<uint8_t> planeOf(uint8_t* samples, uint32_t step) { return {samples, int32_t(step)}; }

}  // namespace zyn::h264
