// Extension of a reference picture by a border of its edge samples.
#include "core/simd.h"
#include "zynvc/h264/inter.h"

namespace zyn::h264 {
namespace {

struct Border {
    ptrdiff_t sides, above, below;
};

// `length` is at least `Piece`; the last store overlaps the one before it.
template <int Piece>
ZYN_INLINE void fillRun(uint8_t* run, ptrdiff_t length, uint8_t value) {
    if constexpr (Piece == 1) {
        *run = value;
    } else {
        const __m128i values = splat8(value);
        for (ptrdiff_t x = 0; x < length - Piece; x += Piece) store<Piece>(run + x, values);
        store<Piece>(run + length - Piece, values);
    }
}

// Picks the widest store that fits the border.
template <int Piece = 16>
void extendSides(Rows<uint8_t> picture, ZynSize size, ptrdiff_t border) {
    if constexpr (Piece > 1)
        if (border < Piece) return extendSides<Piece / 2>(picture, size, border);
    for (int32_t y = 0; y < size.height; ++y) {
        uint8_t* row = picture.next();
        fillRun<Piece>(row - border, border, row[0]);
        fillRun<Piece>(row + size.width, border, row[size.width - 1]);
    }
}

ZynStatus extend(Rows<uint8_t> picture, ZynSize size, Border border) {
    extendSides(picture, size, border.sides);
    const Rows<uint8_t> rows = picture.at(-border.sides, 0);
    const size_t length = size.width + 2 * border.sides;
    const ptrdiff_t last = size.height - 1;
    for (ptrdiff_t y = 1; y <= border.below; ++y) std::memcpy(rows[last + y], rows[last], length);
    for (ptrdiff_t y = 1; y <= border.above; ++y) std::memcpy(rows[-y], rows[0], length);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniExpandPlane_H264_8u_C1R(uint8_t* pSrcDstPlane, int32_t frameWidth, int32_t frameHeight, int32_t step,
                                      int32_t pels, ZynH264FrameStructure frameStructure) {
    if (anyNull(pSrcDstPlane)) return zynStatusNullPointer;
    if (frameHeight % 2 != 0 || frameHeight < 2 || frameWidth < 1 || pels < 0) return zynStatusSizeError;
    if (pels == 0) return zynStatusOk;
    // The spare row of an odd border belongs to the bottom field above the frame, and to the top field below it.
    const int32_t fewer = pels / 2, more = pels - fewer;
    const ptrdiff_t fieldStep = 2 * ptrdiff_t{step};
    const ZynSize field{frameWidth, frameHeight / 2};
    switch (frameStructure) {
        case zynH264Frame: return extend({pSrcDstPlane, step}, {frameWidth, frameHeight}, {pels, pels, pels});
        case zynH264TopField: return extend({pSrcDstPlane, fieldStep}, field, {pels, fewer, more});
        case zynH264BottomField: return extend({pSrcDstPlane + step, fieldStep}, field, {pels, more, fewer});
        default: return zynStatusBadArgument;
    }
}
