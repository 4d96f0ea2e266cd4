// The classification of blocks for mosquito-noise removal. Its smoothing is serial within a window, so eight windows
// go at once, each in a 16-bit lane.
#include "core/memory.h"
#include "core/shuffle.h"
#include "core/transpose.h"
#include "postproc/bytes.h"
#include "postproc/denoise/mosquito.h"

namespace zyn::postproc {
namespace {

constexpr int kBlockSamples = kBlockSide * kBlockSide;
// Neighbouring windows start 8 samples apart and overlap by 4, so eight of them span 8 * 8 + 4 =
// 68 samples.
constexpr int kStripWidth = kBlockSide * kWindowsAtOnce + 2 * kWindowMargin;

using Column = Vectors<kWindowSide>;
using Windows = std::array<Column, kWindowSide>;

// The first eight samples of eight windows: vector i has their columns 2i and 2i + 1.
ZYN_INLINE Vectors<4> loadColumnPairs(const uint8_t* row) {
    // Each vector holds the first eight samples of two neighbouring windows. Merging its halves
    // pairs the same column of both, and the transposition then gathers each column from all eight
    // windows, in window order.
    Vectors<4> twoWindows = loadBlock<4>(row);
    ZYN_UNROLL
    for (__m128i& samples : twoWindows) samples = mergeHalves8(samples);
    return transpose16(twoWindows);
}

void loadWindows(Rows<const uint8_t> strip, Windows& windows) {
    for (int y = 0; y < kWindowSide; ++y) {
        // The second load starts 4 samples further on and so gives columns 4 to 11 of each window,
        // of which only the last two vectors, columns 8 to 11, are used. It ends at 4 + 64 = 68,
        // the width of the strip, so neither load reads past it.
        const Vectors<4> left = loadColumnPairs(strip[y]), right = loadColumnPairs(strip[y] + kWindowSide - 8);
        const Vectors<kWindowSide / 2> pairs = {left[0], left[1], left[2], left[3], right[2], right[3]};
        ZYN_UNROLL
        for (int i = 0; i < kWindowSide / 2; ++i) {
            windows[2 * i][y] = widenLow(pairs[i]);
            windows[2 * i + 1][y] = widenHigh(pairs[i]);
        }
    }
}

// a + 2b + c
ZYN_INLINE __m128i weigh121(__m128i a, __m128i b, __m128i c) {
    return _mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(b, c));
}

// The kernel 1 2 1 each way, in place and column by column: the samples above and to the left are already smoothed.
void smooth(Windows& windows) {
    // The outermost rows and columns stay as loaded, for want of neighbours. Gradients are taken
    // at 2 to 9 and reach only from 1 to 10, so they see nothing but smoothed samples.
    for (int x = 1; x < kWindowSide - 1; ++x) {
        Column& column = windows[x];
        const auto sides = [&](int y) { return _mm_add_epi16(windows[x - 1][y], windows[x + 1][y]); };
        const auto across = [&](int y) { return _mm_add_epi16(sides(y), _mm_add_epi16(column[y], column[y])); };
        __m128i above = across(0), middle = across(1);
        ZYN_UNROLL
        for (int y = 1; y < kWindowSide - 1; ++y) {
            const __m128i below = across(y + 1);
            // The weights add up to 16, so the sum is at most 16 * 255 = 4080, which fits a lane,
            // and the shift brings it back to the range of a sample.
            column[y] = _mm_srli_epi16(_mm_add_epi16(above, _mm_add_epi16(_mm_add_epi16(middle, middle), below)), 4);
            // This has to follow the store: the row below must see the smoothed sample, not the
            // one that `middle` was made from.
            above = across(y);
            middle = below;
        }
    }
}

// Every vector has one 16-bit lane for each window. The two counts reach at most 64.
struct Gradients {
    __m128i largest = zero(), flatSamples = zero(), edgeSamples = zero();
    Vectors<kBlockSide> edgeBits;  // for each row, bit x for column x
};

// Sobel's operator, as |horizontal| + |vertical|: at most 2040.
Gradients measureGradients(const Windows& windows, const ZynDenoiseMosquitoState& state) {
    const __m128i flatThreshold = splat16(state.flatGradThreshold), edgeThreshold = splat16(state.edgeGradThreshold);
    Gradients gradients;
    for (int row = 0; row < kBlockSide; ++row) {
        const int y = kWindowMargin + row;
        const auto sum = [&](int x) { return weigh121(windows[x][y - 1], windows[x][y], windows[x][y + 1]); };
        const auto difference = [&](int x) { return _mm_sub_epi16(windows[x][y + 1], windows[x][y - 1]); };
        __m128i bits = zero();
        ZYN_UNROLL
        for (int x = kWindowMargin + kBlockSide - 1; x >= kWindowMargin; --x) {
            const __m128i horizontal = _mm_sub_epi16(sum(x + 1), sum(x - 1));
            const __m128i vertical = weigh121(difference(x - 1), difference(x), difference(x + 1));
            const __m128i gradient = _mm_add_epi16(_mm_abs_epi16(horizontal), _mm_abs_epi16(vertical));
            const __m128i isEdge = _mm_cmpgt_epi16(gradient, edgeThreshold);
            gradients.largest = _mm_max_epi16(gradients.largest, gradient);
            gradients.flatSamples = _mm_sub_epi16(gradients.flatSamples, _mm_cmplt_epi16(gradient, flatThreshold));
            gradients.edgeSamples = _mm_sub_epi16(gradients.edgeSamples, isEdge);
            // A comparison that holds gives -1, so subtracting it sets the lowest bit after the
            // doubling. Going from right to left leaves the leftmost column in bit 0: edges in
            // block columns 0 and 3 give 1 + 8 = 9.
            bits = _mm_sub_epi16(_mm_add_epi16(bits, bits), isEdge);
        }
        gradients.edgeBits[row] = bits;
    }
    return gradients;
}

// Turns the bits of `count` blocks into cells of the map, two blocks at a time.
void mapEdges(const Vectors<kBlockSide>& edgeBits, int count, Rows<uint8_t> edges) {
    const __m128i bitOfColumn = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (int block = 0; block < count; block += 2) {
        // The eight bits of a row lie in the low byte of the block's lane, which is byte 2 *
        // block. It is repeated eight times, once for each column to test.
        const __m128i lanes = _mm_unpacklo_epi64(splat8(2 * block), splat8(2 * block + 2));
        for (int y = 0; y < kBlockSide; ++y) {
            const __m128i bits = _mm_and_si128(_mm_shuffle_epi8(edgeBits[y], lanes), bitOfColumn);
            const __m128i cells = _mm_cmpeq_epi8(bits, bitOfColumn);
            // With an odd count, the last pair has only one real block. The cells to its right
            // must stay as they were, because the filter reads one cell beyond a block and would
            // take edges of the padding for edges of the picture.
            if (block + 1 < count)
                store<16>(edges[y] + kBlockSide * block, cells);
            else
                store<8>(edges[y] + kBlockSide * block, cells);
        }
    }
}

// Compares the unsmoothed samples, two rows at a time. Each byte counts the unchanged samples at
// its place, at most 4, and the sum of all bytes is taken from 64.
ZYN_INLINE int countChanged(Rows<const uint8_t> current, Rows<const uint8_t> reference, const Below& isUnchanged) {
    __m128i unchanged = zero();
    ZYN_UNROLL
    for (int y = 0; y < kBlockSide; y += 2) {
        const __m128i difference = absDiff8u(loadPacked<8>(current.at(0, y)), loadPacked<8>(reference.at(0, y)));
        unchanged = _mm_sub_epi8(unchanged, isUnchanged(difference));
    }
    return kBlockSamples - sumHalves(_mm_sad_epu8(unchanged, zero()));
}

}  // namespace

void ownFilterDenoiseMosquitoBlocks_8u_C1R(const MosquitoWindow& first, int count, const ZynDenoiseMosquitoState& state,
                                           ZynMosquitoBlockInfo* blocks) {
    Windows windows;
    if (count == kWindowsAtOnce) {
        loadWindows(first.current, windows);
    } else {
        // Eight windows are loaded whatever the count, so fewer are first copied into a zeroed
        // strip, which keeps the loads within the samples that belong to them. Three windows, for
        // example, need 8 * 3 + 4 = 28 columns.
        uint8_t padded[kStripWidth * kWindowSide] = {};
        ownCopy_8u_C1R(first.current.first, int32_t(first.current.step), padded, kStripWidth,
                       {kBlockSide * count + 2 * kWindowMargin, kWindowSide});
        loadWindows({padded, kStripWidth}, windows);
    }
    smooth(windows);
    const Gradients gradients = measureGradients(windows, state);
    mapEdges(gradients.edgeBits, count, first.edges);

    using PerWindow = std::array<int16_t, kWindowsAtOnce>;
    const auto largest = readUnaligned<PerWindow>(&gradients.largest),
               flat = readUnaligned<PerWindow>(&gradients.flatSamples),
               edge = readUnaligned<PerWindow>(&gradients.edgeSamples);
    // The threshold itself still counts as unchanged: with 16, a difference of 16 is unchanged and
    // one of 17 is changed.
    const Below isUnchanged(state.motionDiffThreshold + 1);
    for (int i = 0; i < count; ++i) {
        const int x = kBlockSide * i + kWindowMargin, neither = kBlockSamples - edge[i] - flat[i];
        const int changed =
            countChanged(first.current.at(x, kWindowMargin), first.reference.at(x, kWindowMargin), isUnchanged);
        // With the default thresholds, 40 flat and 4 edge samples leave 20 that are neither, and
        // 40 > max(1 * 20, 32) makes the block flat. Flat and edge do not exclude each other: 50
        // flat and 10 edge samples set both.
        blocks[i] = {.moving = changed > state.motionCountThreshold,
                     .flat = flat[i] > std::max(state.flatRatio * neither, state.flatCountThreshold),
                     .edge = edge[i] > state.edgeCountThreshold,
                     .textured = largest[i] > state.textureGradThreshold,
                     .neighbourCount = 0};
    }
}

}  // namespace zyn::postproc
