// MPEG-4 prediction at quarter-sample positions.
#pragma once

#include "core/basics.h"

namespace zyn::mpeg4 {

// `position` is dx + 4 * dy in quarters; of `rounding` only bit 0 counts. Other files can call the 8x8 form.
template <int Width, int Height>
ZynStatus ownCopyQP_MPEG4_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination, int position,
                                 ZynRoundingControl rounding);

}  // namespace zyn::mpeg4
