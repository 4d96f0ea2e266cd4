// The arguments that the interpolations accept, for them and for the predictions that end in them.
#pragma once

#include "vc1/block_size.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {

template <class Params>
ZYN_INLINE bool anyNullIn(const Params* params) {
    return anyNull(params) || anyNull(params->pSrc, params->pDst);
}

template <int Channels>
ZYN_INLINE ZynStatus checkBilinear(ZynSize size) {
    const bool known =
        isSize(size, 8, 8) || isSize(size, 4, 4) || isSize(size, 8, 4) || (Channels == 1 && isSize(size, 16, 16));
    return known ? zynStatusOk : zynStatusSizeError;
}

ZYN_INLINE ZynStatus checkBicubic(ZynSize size, int32_t dx, int32_t dy, int32_t roundControl) {
    if (!isSize(size, 16, 16) && !isSize(size, 8, 8) && !isSize(size, 16, 8)) return zynStatusSizeError;
    return outside(dx | dy, 0, 3) || outside(roundControl, 0, 1) ? zynStatusBadArgument : zynStatusOk;
}

}  // namespace zyn::vc1
