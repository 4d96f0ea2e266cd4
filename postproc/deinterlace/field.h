// What the deinterlacers share: the walk over a frame's two fields, and the edge-directed estimate.
#pragma once

#include "core/memory.h"
#include "core/spans.h"
#include "postproc/bytes.h"

namespace zyn::postproc {

struct FieldPlan {
    int32_t keptField;
    bool copyKept;
    bool copyBorder = true;  // a first or last row of the other field is copied, not rebuilt
};

// Calls rebuildRow(y) for the rows to rebuild. All rows go in order, so that each is fetched from memory once.
template <class RebuildRow>
ZYN_INLINE void rebuildField(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size, FieldPlan plan,
                             RebuildRow rebuildRow) {
    for (int y = 0; y < size.height; ++y) {
        const bool kept = ((y ^ plan.keptField) & 1) == 0;
        if (kept ? plan.copyKept : plan.copyBorder && (y == 0 || y == size.height - 1))
            ownCopy_8u(source[y], destination[y], size.width);
        else if (!kept)
            rebuildRow(y);
    }
}

// Writes filter(above, sample, below) for the row at the top of `source`.
template <class Filter>
ZYN_INLINE void filterRowVertically(Rows<const uint8_t> source, uint8_t* out, int width, Filter filter) {
    forEachSpan(0, width, [&](auto span) {
        span.store(out, filter(span.load(source[-1]), span.load(source[0]), span.load(source[1])));
    });
}

// The mean of the pair that differs least. Reads a column on each side of the span.
template <int Count>
ZYN_INLINE __m128i edgeDirectedMean(Span<Count> span, const uint8_t* above, const uint8_t* below) {
    struct Direction {
        __m128i difference, mean;
    };
    const auto along = [&](int slant) {
        const __m128i a = span.load(above + slant), b = span.load(below - slant);
        return Direction{absDiff8u(a, b), _mm_avg_epu8(a, b)};
    };
    const Direction falling = along(-1), rising = along(1), vertical = along(0);
    const __m128i least = min8u(falling.difference, rising.difference, vertical.difference);
    const __m128i diagonal = selectBytes(_mm_cmpeq_epi8(rising.difference, least), rising.mean, falling.mean);
    return selectBytes(_mm_cmpeq_epi8(vertical.difference, least), vertical.mean, diagonal);
}

// A row of those means, whose first and last columns are copied from the row `ends`.
void edgeDirectedRow(const uint8_t* above, const uint8_t* below, const uint8_t* ends, uint8_t* out, int width);

}  // namespace zyn::postproc
