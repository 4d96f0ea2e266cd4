// Reduction of interleaved 4:2:2 to rotated 16-bit RGB. The source of two reduced pixels is first averaged into one
// group of the same form, Cb Y Cr Y; a vector holds four such groups.
#include "core/shuffle.h"
#include "core/spans.h"
#include "postproc/convert/turned_plane.h"

namespace zyn::postproc {
namespace {

constexpr int kGroupBytes = 4, kGroupsPerVector = 4;

// Means of two round up, so their order matters: these are the leaves of the trees that average across a block,
// for the zooms 2, 4 and 8.
constexpr int kLumaLeaves[3][8] = {{0, 1}, {0, 2, 1, 3}, {0, 4, 2, 6, 1, 5, 3, 7}};
constexpr int kChromaLeaves[3][8] = {{0, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4, 6, 5, 7}};

// Shuffles that make a group of each leaf. Vector i of the result takes from source vector j by the mask at 2i + j,
// counting both within the one or two vectors after which the pattern repeats.
template <int Zoom>
constexpr auto kLeafShuffles = tabulate<int8_t, 4 * 16>([](int entry) {
    const int byte = entry / 32 * 16 + entry % 16, sourceVector = entry / 16 % 2;
    const int pair = byte / (kGroupBytes * Zoom), leaf = byte / kGroupBytes % Zoom, channel = byte % kGroupBytes;
    const int within = channel % 2 ? 2 * (channel / 2 * Zoom + kLumaLeaves[Zoom / 4][leaf]) + 1
                                   : kGroupBytes * kChromaLeaves[Zoom / 4][leaf] + channel;
    const int source = pair * kGroupBytes * Zoom + within;
    return source / 16 == sourceVector ? source % 16 : -1;
});

template <size_t Zoom>
ZYN_INLINE Vectors<Zoom> sortIntoLeaves(const Vectors<Zoom>& row) {
    const auto take = [&](size_t vector, size_t mask) {
        return _mm_shuffle_epi8(row[vector], load<16>(&kLeafShuffles<Zoom>[16 * mask]));
    };
    Vectors<Zoom> leaves;
    ZYN_UNROLL
    for (size_t i = 0; i < Zoom; ++i)
        leaves[i] = Zoom < 8 ? take(i, 0) : _mm_or_si128(take(i & ~1, i % 2 * 2), take(i | 1, i % 2 * 2 + 1));
    return leaves;
}

// Averages neighbouring groups, or keeps the first of them, until one vector is left.
template <ZynReduction Reduction, size_t Count>
ZYN_INLINE __m128i reduceAcross(const Vectors<Count>& groups) {
    if constexpr (Count == 1) {
        return groups[0];
    } else {
        Vectors<Count / 2> halved;
        ZYN_UNROLL
        for (size_t i = 0; i < Count / 2; ++i) {
            const __m128i even = evenLanes32(groups[2 * i], groups[2 * i + 1]);
            const __m128i odd = oddLanes32(groups[2 * i], groups[2 * i + 1]);
            halved[i] = Reduction == zynReduceAverage ? _mm_avg_epu8(even, odd) : even;
        }
        return reduceAcross<Reduction>(halved);
    }
}

// Averages what readRow(y) gives for `Count` rows from `first` on.
template <int Count, class ReadRow>
ZYN_INLINE auto averageRows(ReadRow readRow, int first = 0) {
    if constexpr (Count == 1) {
        return readRow(first);
    } else {
        auto upper = averageRows<Count / 2>(readRow, first);
        const auto lower = averageRows<Count / 2>(readRow, first + Count / 2);
        ZYN_UNROLL
        for (size_t i = 0; i < upper.size(); ++i) upper[i] = _mm_avg_epu8(upper[i], lower[i]);
        return upper;
    }
}

// The span counts pairs of reduced pixels.
template <int Zoom, ZynReduction Reduction, int Count>
ZYN_INLINE __m128i reducePairs(Span<Count> span, Rows<const uint8_t> source) {
    const auto readRow = [&](int y) { return loadSpan<kGroupBytes * Zoom, Zoom>(span, source[y]); };
    const auto reduceRow = [](const Vectors<Zoom>& row) { return reduceAcross<Reduction>(sortIntoLeaves(row)); };
    if constexpr (Reduction == zynReduceDecimate)
        return reduceRow(readRow(0));
    else if constexpr (Zoom == 8)
        return reduceRow(averageRows<Zoom>(readRow));
    else
        return averageRows<Zoom>([&](int y) { return Vectors<1>{reduceRow(readRow(y))}; })[0];
}

// The rounded mean of the rounded means of `Zoom` rows of `Count` bytes, which lie 2 * Zoom / Count apart.
template <int Zoom, int Count>
uint32_t meanOfRows(Rows<const uint8_t> block) {
    uint32_t total = Zoom / 2;
    for (int y = 0; y < Zoom; ++y) {
        uint32_t sum = Count / 2;
        for (int i = 0; i < Count; ++i) sum += block[y][i * (2 * Zoom / Count)];
        total += sum / Count;
    }
    return total / Zoom;
}

// The group of a last pixel that has no partner.
template <int Zoom, ZynReduction Reduction>
__m128i reduceLonePixel(Rows<const uint8_t> block) {
    if constexpr (Reduction == zynReduceDecimate) return load<kGroupBytes>(block[0]);
    return _mm_cvtsi32_si128(int32_t(meanOfRows<Zoom, Zoom / 2>(block) | meanOfRows<Zoom, Zoom>(block.at(1, 0)) << 8 |
                                     meanOfRows<Zoom, Zoom / 2>(block.at(2, 0)) << 16));
}

// BT.601 in units of 2^-10.
class RgbPacker {
public:
    explicit RgbPacker(ZynRgbPacking packing)
        : spareBits_(_mm_cvtsi32_si128(packing != zynRgb565)),
          greenMask_(splat16(packing != zynRgb565 ? 0x7C0 : 0x7E0)) {}

    // Four groups as eight pixels.
    ZYN_INLINE __m128i operator()(__m128i groups) const {
        const Components left = convert(groups), right = convert(_mm_unpackhi_epi64(groups, groups));
        const __m128i red = _mm_and_si128(pack16u({left.red, right.red}), splat16(0xF800));
        const __m128i green = _mm_and_si128(_mm_srli_epi16(pack16u({left.green, right.green}), 5), greenMask_);
        const __m128i blue = _mm_srli_epi16(pack16u({left.blue, right.blue}), 11);
        return _mm_or_si128(_mm_srl_epi16(_mm_or_si128(red, green), spareBits_), blue);
    }

private:
    static constexpr int kLuma = 1192, kRedCr = 1634, kGreenCb = -401, kGreenCr = -833, kBlueCb = 2065;

    // In units of 2^-8, so that packing to 16 bits clamps them.
    struct Components {
        __m128i red, green, blue;
    };

    // The four pixels of the two low groups.
    ZYN_INLINE static Components convert(__m128i groups) {
        const __m128i lumaCb =
            _mm_shuffle_epi8(groups, _mm_setr_epi8(1, -1, 0, -1, 3, -1, 0, -1, 5, -1, 4, -1, 7, -1, 4, -1));
        const __m128i lumaCr =
            _mm_shuffle_epi8(groups, _mm_setr_epi8(1, -1, 2, -1, 3, -1, 2, -1, 5, -1, 6, -1, 7, -1, 6, -1));
        const __m128i yu = _mm_sub_epi16(lumaCb, pairs16(16, 128)), yv = _mm_sub_epi16(lumaCr, pairs16(16, 128));
        const __m128i green =
            _mm_add_epi32(_mm_madd_epi16(yu, pairs16(kLuma, kGreenCb)), _mm_madd_epi16(yv, pairs16(0, kGreenCr)));
        return {_mm_srai_epi32(_mm_madd_epi16(yv, pairs16(kLuma, kRedCr)), 2), _mm_srai_epi32(green, 2),
                _mm_srai_epi32(_mm_madd_epi16(yu, pairs16(kLuma, kBlueCb)), 2)};
    }

    __m128i spareBits_, greenMask_;
};

// Makes upright pixels. Only the last column of a picture may make the width odd.
template <int Zoom, ZynReduction Reduction>
void ownResizeCCRotate_8u_C2R(Rows<const uint8_t> source, Rows<uint16_t> pixels, ZynSize size, ZynRgbPacking packing) {
    const RgbPacker toRgb(packing);
    const ptrdiff_t pairs = size.width / 2;
    for (int y = 0; y < size.height; ++y) {
        const Rows<const uint8_t> blocks = source.at(0, Zoom * y);
        forEachSpan<kGroupsPerVector>(0, pairs, [&]<int Count>(Span<Count> span) {
            store<4 * Count>(pixels[y] + 2 * span.x, toRgb(reducePairs<Zoom, Reduction>(span, blocks)));
        });
        if (size.width % 2)
            store<2>(pixels[y] + 2 * pairs,
                     toRgb(reduceLonePixel<Zoom, Reduction>(blocks.at(kGroupBytes * Zoom * pairs, 0))));
    }
}

// By zoom (2, 4, 8), then by reduction.
constexpr auto kKernels =
    generateTable<6>([](auto slot) { return &ownResizeCCRotate_8u_C2R<2 << slot / 2, zynReduceDecimate + slot % 2>; });

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniResizeCCRotate_8u_C2R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize, uint16_t* pDst,
                                    int32_t dstStep, int32_t zoom, ZynReduction interpolation,
                                    ZynRgbPacking colorConversion, ZynRotation rotation) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roiSize.width < zoom || roiSize.height < zoom) return zynStatusSizeError;
    if (zoom != 2 && zoom != 4 && zoom != 8) return zynStatusResizeFactorError;
    if (outside(interpolation, zynReduceDecimate, zynReduceAverage)) return zynStatusInterpolationError;
    if (!isRotation(rotation)) return zynStatusBadArgument;

    const auto kernel = kKernels[zoom / 4 * 2 + interpolation - zynReduceDecimate];
    const Rows<const uint8_t> source{pSrc, srcStep};
    const ZynSize size = {roiSize.width / zoom, roiSize.height / zoom};
    TurnedPlane<uint16_t> picture(rowsOfSamples(pDst, dstStep / 2), size, rotation);
    forEachTile({(size.width + 1) / 2, size.height}, rotation, [&](ZynRect tile) {
        const ZynRect area = {2 * tile.x, tile.y, std::min(2 * tile.width, size.width - 2 * tile.x), tile.height};
        kernel(source.at(2 * ptrdiff_t{zoom} * area.x, zoom * area.y), picture.stage(area), {area.width, area.height},
               colorConversion);
        picture.commit(area);
    });
    return warnIfOdd(roiSize);
}
