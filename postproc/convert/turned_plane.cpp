/*
 * Places an upright area of samples in a destination plane that may be turned. A quarter turn is a
 * transposition and a half turn a mirroring of each row, both combined with walking the rows of
 * one side from the bottom up. Whole vectors do most of the work on large areas, and leftover rows
 * and columns go through narrower paths.
 */
#include "postproc/convert/turned_plane.h"

#include "core/spans.h"
#include "core/transpose.h"

namespace zyn::postproc {
namespace {

template <class Sample>
constexpr int kLanes = 16 / sizeof(Sample);

// Row 0 of the result is the last row of `rows`, and the negative step leads back to the first.
// The height must be at least 1.
template <class Sample>
Rows<Sample> bottomUp(Rows<Sample> rows, int height) {
    return {rows[height - 1], -rows.step};
}

template <class Sample>
void mirror(Rows<const Sample> from, Rows<Sample> to, ZynSize size) {
    constexpr int kBytes = sizeof(Sample);
    // XOR with 15 reverses single bytes. For 16-bit samples, XOR with 14 pairs bytes 0 and 1 with
    // 14 and 15, which keeps the two bytes of a sample in order.
    static constexpr auto kReverse = tabulate<uint8_t, 16>([](int i) { return i ^ (16 - kBytes); });
    for (int y = 0; y < size.height; ++y) {
        forEachSpan<kLanes<Sample>>(0, size.width, [&]<int Count>(Span<Count> span) {
            // Spans are taken from the far end: with a width of 20, the span of 16 at x = 0 reads
            // samples 4 to 19.
            __m128i samples = load<Count * kBytes>(from[y] + (size.width - Count - span.x));
            if constexpr (Count > 1) samples = _mm_shuffle_epi8(samples, load<16>(kReverse.data()));
            store<Count * kBytes>(to[y] + span.x, samples);
        });
    }
}

// Eight rows of a vector each: with sixteen, the registers would not do.
template <class Sample>
ZYN_INLINE void transposeEightRows(Rows<const Sample> from, Rows<Sample> to) {
    if constexpr (sizeof(Sample) == 2) {
        storeRows<16>(to, transpose16(loadRows<16, 8>(from)));
    } else {
        ZYN_UNROLL
        for (const __m128i columns : transpose8(loadRows<16, 8>(from))) {
            // Each vector holds two finished rows of 8 bytes, hence the step of two rows.
            storePacked<8>(to, columns);
            to = to.at(0, 2);
        }
    }
}

// `size` is that of `from`.
template <class Sample>
void transpose(Rows<const Sample> from, Rows<Sample> to, ZynSize size) {
    forEachSpan<kLanes<Sample>>(0, size.width, [&]<int Columns>(Span<Columns> across) {
        forEachSpan<Columns == 1 ? 1 : 8>(0, size.height, [&]<int Count>(Span<Count> down) {
            const Rows<const Sample> block = from.at(across.x, down.x);
            const Rows<Sample> image = to.at(down.x, across.x);
            if constexpr (Count == 8)
                transposeEightRows(block, image);
            else
                for (int x = 0; x < Columns; ++x) std::memcpy(image[x], block[0] + x, sizeof(Sample));
        });
    });
}

}  // namespace

template <class Sample>
void TurnedPlane<Sample>::write(ZynRect area, Rows<const Sample> upright) const {
    const ZynSize size = {area.width, area.height};
    // What lies right of or below the area in the upright picture decides its place after a turn.
    // In a picture 100 wide, an area at x = 64 of width 36 has fromRight = 0, so a
    // counterclockwise turn puts it in rows 0 to 35, with its last column on top.
    const int fromRight = size_.width - area.x - area.width, fromBottom = size_.height - area.y - area.height;
    switch (rotation_) {
        case zynRotateCounterClockwise:
            return transpose(upright, bottomUp(rows_.at(area.y, fromRight), area.width), size);
        case zynRotateClockwise: return transpose(bottomUp(upright, area.height), rows_.at(fromBottom, area.x), size);
        case zynRotateHalfTurn: return mirror(upright, bottomUp(rows_.at(fromRight, fromBottom), area.height), size);
        default:
            for (int y = 0; y < area.height; ++y)
                std::memcpy(rows_[area.y + y] + area.x, upright[y], area.width * sizeof(Sample));
    }
}

template class TurnedPlane<uint8_t>;
template class TurnedPlane<uint16_t>;

}  // namespace zyn::postproc
