// Conversion of interleaved or planar 4:2:2 to rotated 4:2:0.
#include "core/spans.h"
#include "postproc/convert/turned_plane.h"

namespace zyn::postproc {
namespace {

// Columns are counted in groups of four source bytes, and rows in pairs: one to each chroma sample.
struct Destination {
    // `size` counts chroma samples, so luma gets twice that on both sides: a 5x5 picture arrives
    // here as 2x2 and has a luma plane of 4x4.
    Destination(uint8_t* const* planes, const int32_t* steps, ZynSize size, ZynRotation rotation)
        : luma({planes[0], steps[0]}, {2 * size.width, 2 * size.height}, rotation),
          cb({planes[1], steps[1]}, size, rotation),
          cr({planes[2], steps[2]}, size, rotation) {}

    TurnedPlane<uint8_t> luma, cb, cr;
};

ZynRect lumaArea(ZynRect tile) { return {2 * tile.x, 2 * tile.y, 2 * tile.width, 2 * tile.height}; }

ZYN_INLINE __m128i evenBytes(__m128i first, __m128i second) { return pack8u({widenEven(first), widenEven(second)}); }

ZYN_INLINE __m128i oddBytes(__m128i first, __m128i second) { return pack8u({widenOdd(first), widenOdd(second)}); }

// Each group of four bytes holds Cb, Y, Cr, Y, so luma lies in the odd bytes and chroma in the
// even ones. `size` is in chroma samples: a span of 16 reads 64 bytes from each of two rows, and
// writes 32 luma samples for each row but only 16 of Cb and 16 of Cr for the pair.
void separateChannels(Rows<const uint8_t> source, Rows<uint8_t> luma, Rows<uint8_t> cb, Rows<uint8_t> cr,
                      ZynSize size) {
    for (int y = 0; y < size.height; ++y) {
        forEachSpan(0, size.width, [&](auto span) {
            const auto takeLuma = [&](int row) {
                const Vectors<4> groups = loadSpan<4, 4>(span, source[row]);
                storeSpan<2>(span, luma[row],
                             Vectors<2>{oddBytes(groups[0], groups[1]), oddBytes(groups[2], groups[3])});
                return groups;
            };
            const Vectors<4> upper = takeLuma(2 * y), lower = takeLuma(2 * y + 1);
            // Luma bytes are averaged along with the chroma, but evenBytes() drops them. The
            // average rounds up: 10 and 13 give 12.
            const auto mean = [&](int i) { return _mm_avg_epu8(upper[i], lower[i]); };
            // This leaves Cb and Cr alternating, so that one more split into even and odd bytes
            // separates them.
            const __m128i left = evenBytes(mean(0), mean(1)), right = evenBytes(mean(2), mean(3));
            span.store(cb[y], evenBytes(left, right));
            span.store(cr[y], oddBytes(left, right));
        });
    }
}

void halveChroma(Rows<const uint8_t> source, TurnedPlane<uint8_t>& plane, ZynRect tile) {
    // Planar 4:2:2 chroma already has half the width, so only the row is doubled: a tile at (64,
    // 32) starts at column 64 of row 64.
    const Rows<const uint8_t> from = source.at(tile.x, 2 * tile.y);
    const Rows<uint8_t> to = plane.stage(tile);
    for (int y = 0; y < tile.height; ++y) {
        forEachSpan(0, tile.width, [&](auto span) {
            span.store(to[y], _mm_avg_epu8(span.load(from[2 * y]), span.load(from[2 * y + 1])));
        });
    }
    plane.commit(tile);
}

// Checks what both forms share, and calls convertTile(destination, tile) for all of the picture.
template <class ConvertTile>
ZynStatus convert(ZynSize size, uint8_t* const* planes, const int32_t* steps, ZynRotation rotation,
                  ConvertTile convertTile) {
    if (anyNull(planes, steps) || anyNull(planes[0], planes[1], planes[2])) return zynStatusNullPointer;
    if (size.width < 2 || size.height < 2) return zynStatusSizeError;
    if (!isRotation(rotation)) return zynStatusBadArgument;
    // Halving rounds down, so the last column or row of an odd size is not converted. The rest is,
    // and the returned status is then a warning.
    const ZynSize chromaSize = {size.width / 2, size.height / 2};
    Destination destination(planes, steps, chromaSize, rotation);
    forEachTile(chromaSize, rotation, [&](ZynRect tile) { convertTile(destination, tile); });
    return warnIfOdd(size);
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize,
                                                 uint8_t* const pDst[3], const int32_t dstStep[3],
                                                 ZynRotation rotation) {
    if (anyNull(pSrc)) return zynStatusNullPointer;
    const Rows<const uint8_t> source{pSrc, srcStep};
    return convert(roiSize, pDst, dstStep, rotation, [&](Destination& to, ZynRect tile) {
        const ZynRect area = lumaArea(tile);
        // Columns are bytes here, and the packed source has two for each luma sample: a tile at x
        // = 64 has its luma at 128 and its source at byte 256.
        separateChannels(source.at(2 * ptrdiff_t{area.x}, area.y), to.luma.stage(area), to.cb.stage(tile),
                         to.cr.stage(tile), {tile.width, tile.height});
        // commit() must get the same area as stage(), and only after all its samples are made,
        // since it may turn them out of the staging buffer.
        to.luma.commit(area);
        to.cb.commit(tile);
        to.cr.commit(tile);
    });
}

ZynStatus zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(const uint8_t* const pSrc[3], const int32_t srcStep[3], ZynSize roiSize,
                                               uint8_t* const pDst[3], const int32_t dstStep[3], ZynRotation rotation) {
    if (anyNull(pSrc, srcStep) || anyNull(pSrc[0], pSrc[1], pSrc[2])) return zynStatusNullPointer;
    // The source planes come as Cb, Y, Cr, but those of the destination as Y, Cb, Cr.
    const Rows<const uint8_t> cb{pSrc[0], srcStep[0]}, luma{pSrc[1], srcStep[1]}, cr{pSrc[2], srcStep[2]};
    return convert(roiSize, pDst, dstStep, rotation, [&](Destination& to, ZynRect tile) {
        const ZynRect area = lumaArea(tile);
        // Luma keeps its values, so it is turned straight from the source without being staged.
        to.luma.write(area, luma.at(area.x, area.y));
        halveChroma(cb, to.cb, tile);
        halveChroma(cr, to.cr, tile);
    });
}
