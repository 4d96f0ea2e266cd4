// What H.263 asks of a picture that it enlarges or warps.
#pragma once

#include "core/basics.h"

namespace zyn::mpeg4 {

constexpr bool isResamplable(ZynSize size) {
    return size.width >= 4 && size.height >= 4 && size.width % 2 == 0 && size.height % 2 == 0;
}

}  // namespace zyn::mpeg4
