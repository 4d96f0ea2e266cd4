// The deinterlacers that need only one frame: edge-directed, triangle and median.
#include "core/samples.h"
#include "postproc/deinterlace/field.h"
#include "zynvc/postproc.h"

namespace zyn::postproc {

// Removes combing with the help of a single frame, in three ways, each working row by row. The
// edge-directed one takes a lone field and computes the rows that lie between its rows; the first
// and last samples of each come straight from a kept row. The triangle blends each row with the
// rows above and below, whichever field it belongs to, and can run slice by slice. The median
// takes a whole frame and replaces only samples that stray too far from their vertical neighbours.
void edgeDirectedRow(const uint8_t* above, const uint8_t* below, const uint8_t* ends, uint8_t* out, int width) {
    out[0] = ends[0];
    forEachSpan(1, width - 1, [&](auto span) { span.store(out, edgeDirectedMean(span, above, below)); });
    out[width - 1] = ends[width - 1];
}

namespace {

constexpr uint32_t kWholeWeight = 256;

// The weights add up to at most 256, so a sum fits 16 unsigned bits.
void triangleRow(Rows<const uint8_t> source, uint8_t* out, int width, int centreWeight) {
    // The weight must not exceed 256 here, or the unsigned difference wraps. A weight of 100
    // leaves 78 for each side, so 10, 50 and 30 from top to bottom give (40 * 78 + 50 * 100) >> 8
    // = 31.
    const __m128i centre = splat16(centreWeight), side = splat16(int(kWholeWeight - centreWeight) / 2);
    const auto weigh = [&](__m128i above, __m128i sample, __m128i below) {
        const __m128i sides = _mm_mullo_epi16(_mm_add_epi16(above, below), side);
        return _mm_srli_epi16(_mm_add_epi16(sides, _mm_mullo_epi16(sample, centre)), 8);
    };
    filterRowVertically(source, out, width, [&](__m128i above, __m128i sample, __m128i below) {
        const Halves a = widen(above), s = widen(sample), b = widen(below);
        return pack8u({weigh(a.low, s.low, b.low), weigh(a.high, s.high, b.high)});
    });
}

// The weights 1 2 1 are two truncated means, and the complement of a rounded mean of complements is truncated.
// Unlike averageDown(), this loads each row once.
void triangleRow121(Rows<const uint8_t> source, uint8_t* out, int width) {
    // Gives the same bytes as triangleRow() with a weight of 128: for 10, 20 and 13 the outer mean
    // is 11, and 11 with 20 gives 15, which is also 63 >> 2.
    filterRowVertically(source, out, width, [](__m128i above, __m128i sample, __m128i below) {
        return invert(averageUp(averageUp(invert(above), invert(below)), invert(sample)));
    });
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniDeinterlaceEdgeDetect_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                           ZynSize roiSize, int32_t fieldNum, int32_t copyBorder) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roiSize.width < 1 || roiSize.height < 1) return zynStatusSizeError;
    const Rows<const uint8_t> kept{pSrc, srcStep};
    const Rows<uint8_t> rebuilt{pDst, dstStep};
    // Field 0 has no kept row above its first row, and the other field none below its last.
    const int borderRow = fieldNum ? roiSize.height - 1 : 0;
    for (int y = 0; y < roiSize.height; ++y) {
        const int below = fieldNum ? y + 1 : y;
        // Without copyBorder the border row is interpolated too, so kept[-1] or kept[height] must
        // be readable.
        if (copyBorder && y == borderRow)
            ownCopy_8u(kept[y], rebuilt[y], roiSize.width);
        else
            edgeDirectedRow(kept[below - 1], kept[below], kept[y], rebuilt[y], roiSize.width);
    }
    return zynStatusOk;
}

ZynStatus zyniDeinterlaceFilterTriangle_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                               ZynSize roiSize, uint32_t centreWeight, ZynSliceLayout layout) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roiSize.height < 3 || roiSize.width < 1) return zynStatusSizeError;
    const Rows<const uint8_t> source{pSrc, srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    const bool startsFrame = layout != zynSliceMiddle && layout != zynSliceLast;
    const bool endsFrame = layout != zynSliceFirst && layout != zynSliceMiddle;
    const int lastRow = roiSize.height - 1;

    if (startsFrame) ownCopy_8u(source[0], destination[0], roiSize.width);
    // A slice leaves its last row to the next one, which has the row below it and starts at -1 to
    // write it. Such a slice therefore reads two rows above pSrc and writes one above pDst.
    for (int y = startsFrame ? 1 : -1; y < lastRow; ++y) {
        if (centreWeight == kWholeWeight / 2)
            triangleRow121(source.at(0, y), destination[y], roiSize.width);
        else
            triangleRow(source.at(0, y), destination[y], roiSize.width, int(std::min(centreWeight, kWholeWeight)));
    }
    if (endsFrame) ownCopy_8u(source[lastRow], destination[lastRow], roiSize.width);
    return zynStatusOk;
}

ZynStatus zyniDeinterlaceMedianThreshold_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                ZynSize roiSize, int32_t threshold, int32_t fieldNum,
                                                int32_t copyBorder) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roiSize.width < 1 || roiSize.height < 2) return zynStatusSizeError;
    const Rows<const uint8_t> source{pSrc, srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    const Below tolerated(threshold);
    const auto pullBack = [&](__m128i above, __m128i sample, __m128i below) {
        const __m128i median = median8u(above, below, sample);
        // With a threshold of 20 between 100 and 110, a sample of 120 stays, being 10 from the
        // median, while 200 becomes 110.
        return selectBytes(tolerated(absDiff8u(median, sample)), sample, median);
    };
    // fieldNum names the field to rebuild, so the kept one is its opposite.
    const FieldPlan plan{.keptField = fieldNum ^ 1, .copyKept = true, .copyBorder = copyBorder != 0};
    rebuildField(source, destination, roiSize, plan,
                 [&](int y) { filterRowVertically(source.at(0, y), destination[y], roiSize.width, pullBack); });
    return zynStatusOk;
}
