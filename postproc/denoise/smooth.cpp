// Smoothing that spares the structure which it finds in a lowpass of the picture.
#include "core/spans.h"
#include "postproc/denoise/means.h"
#include "postproc/denoise/region.h"
#include "postproc/lowpass/lowpass.h"
#include "zynvc/postproc.h"

namespace zyn::postproc {
namespace {

constexpr uint8_t kStructure = 0xFF;

// Positions along one axis, relative to the region, with both ends included.
struct Range {
    ptrdiff_t first, last;

    int32_t count() const { return int32_t(last - first + 1); }
};

// What one axis of a region needs of the lowpass: from one position before it to two after it.
struct Axis {
    Axis(ptrdiff_t start, ptrdiff_t length, ptrdiff_t pictureLength)
        : present{std::max<ptrdiff_t>(-1, -start), std::min(length + 1, pictureLength - 1 - start)},
          computed{std::max<ptrdiff_t>(-1, 1 - start), std::min(length + 1, pictureLength - 2 - start)},
          endsAtBorder(start + present.last == pictureLength - 1) {}

    Range present;   // inside the picture
    Range computed;  // and off its border
    bool endsAtBorder;
};

// Gives the picture's border the lowpass of the positions next to it.
void replicateBorder(Rows<uint8_t> lowpass, const Axis& columns, const Axis& rows) {
    const Rows<uint8_t> computed = lowpass.at(columns.computed.first, 0);
    if (rows.present.first < rows.computed.first)
        ownCopy_8u(computed[rows.computed.first], computed[rows.present.first], columns.computed.count());
    if (rows.endsAtBorder)
        ownCopy_8u(computed[rows.computed.last], computed[rows.present.last], columns.computed.count());
    for (ptrdiff_t y = rows.present.first; y <= rows.present.last; ++y) {
        lowpass[y][columns.present.first] = lowpass[y][columns.computed.first];
        lowpass[y][columns.present.last] = lowpass[y][columns.computed.last];
    }
}

// Flags the structure. The last row and column, which have no square to judge by, are flagged too: they are either the
// picture's border or beyond what the region's neighbourhoods reach.
void ownFilterDenoiseSmooth_8u_C1R_A(Rows<const uint8_t> lowpass, Rows<uint8_t> flags, Range columns, Range rows,
                                     int32_t threshold) {
    const Below isSmooth(threshold);
    for (ptrdiff_t y = rows.first; y < rows.last; ++y) {
        forEachSpan(columns.first, columns.last, [&](auto span) {
            const __m128i falling = absDiff8u(span.load(lowpass[y]), span.load(lowpass[y + 1] + 1));
            const __m128i rising = absDiff8u(span.load(lowpass[y] + 1), span.load(lowpass[y + 1]));
            span.store(flags[y], _mm_xor_si128(isSmooth(_mm_max_epu8(falling, rising)), splat8(kStructure)));
        });
        flags[y][columns.last] = kStructure;
    }
    ownSet_8u(kStructure, flags[rows.last] + columns.first, columns.count());
}

// Smooths what is not flagged. A span goes down a band of rows, so that each row's sum serves three neighbourhoods.
void ownFilterDenoiseSmooth_8u_C1R_B(Rows<const uint8_t> source, Rows<const uint8_t> flags, Rows<uint8_t> destination,
                                     ZynSize size) {
    constexpr int kBandRows = 8, kNeighbourhood = 9;
    static constexpr WordTable<kNeighbourhood + 1> kReciprocals(
        [](int flagged) { return reciprocalOf(kNeighbourhood - flagged); });
    for (ptrdiff_t top = 0; top < size.height; top += kBandRows) {
        const ptrdiff_t bottom = std::min<ptrdiff_t>(top + kBandRows, size.height);
        forEachSpan(0, size.width, [&](auto span) {
            const auto sumRow = [&](ptrdiff_t y) {
                ByteSum sum;
                ZYN_UNROLL
                for (int dx = -1; dx <= 1; ++dx) sum.addUnless(span.load(flags[y] + dx), span.load(source[y] + dx));
                return sum;
            };
            ByteSum above = sumRow(top - 1), middle = sumRow(top);
            for (ptrdiff_t y = top; y < bottom; ++y) {
                const ByteSum below = sumRow(y + 1);
                above.add(middle);
                above.add(below);
                const __m128i mean = truncatedMean(above, kReciprocals);
                span.store(destination[y], selectBytes(span.load(flags[y]), span.load(source[y]), mean));
                above = std::exchange(middle, below);
            }
        });
    }
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniFilterDenoiseSmooth_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                         ZynSize picSize, const ZynRect* pRoi, int32_t threshold, uint8_t* pBuffer) {
    if (anyNull(pSrc, pDst, pBuffer, pRoi)) return zynStatusNullPointer;
    if (picSize.width < 1 || picSize.height < 1) return zynStatusSizeError;
    const ZynRect region = *pRoi;
    if (region.height < 3) return zynStatusError;
    if (region.width < 1 || !liesInside(region, picSize)) return zynStatusSizeError;

    const Rows<const uint8_t> source{pSrc, srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    const Axis columns(region.x, region.width, picSize.width), rows(region.y, region.height, picSize.height);
    const Rows<uint8_t> work{pBuffer, ptrdiff_t{region.width} + 3};
    const Rows<uint8_t> flags = work.at(-columns.present.first, -rows.present.first);
    const Rows<uint8_t> lowpass = work.at(0, ptrdiff_t{region.height} + 3).at(1, 1);

    const ptrdiff_t left = columns.computed.first, top = rows.computed.first;
    const ZynStatus status = lowpass3x3(source.at(region.x + left, region.y + top), lowpass.at(left, top),
                                        {columns.computed.count(), rows.computed.count()});
    if (status != zynStatusOk) return status;
    replicateBorder(lowpass, columns, rows);
    ownFilterDenoiseSmooth_8u_C1R_A(lowpass, flags, columns.present, rows.present, threshold);

    const ZynRect interior = interiorOf(region, picSize);
    ownFilterDenoiseSmooth_8u_C1R_B(source.at(interior.x, interior.y),
                                    flags.at(interior.x - region.x, interior.y - region.y),
                                    destination.at(interior.x, interior.y), {interior.width, interior.height});
    copyPictureBorder(source, destination, region, picSize);
    return zynStatusOk;
}
