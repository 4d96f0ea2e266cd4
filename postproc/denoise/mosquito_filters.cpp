// The filters of mosquito-noise removal, each for a whole block.
#include "postproc/denoise/means.h"
#include "postproc/denoise/mosquito.h"

namespace zyn::postproc {
namespace {

// Two rows to a vector.
using Block = Vectors<kBlockSide / 2>;

// One row to a vector.
using Window = Vectors<kWindowSide>;

// A value for each position of a block and of the ring around it, one row to a vector.
struct Surround {
    // Row 0 and byte 0 belong to the ring, so the block starts at row 1, byte 1. Bytes from 10 on
    // have no meaning.
    Vectors<kBlockSide + 2> rows;

    // The values at (dx, dy) from the samples of vector i of a Block.
    ZYN_INLINE __m128i operator()(int i, int dx, int dy) const {
        // Treats the vectors as a small picture with a step of 16 bytes, so that a shifted
        // neighbour is just another unaligned load. Offsets must stay within -1 to 1: with i = 3
        // and dy = 1 it reads rows 8 and 9, the last ones.
        const Rows<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(rows.data()), sizeof rows[0]};
        return loadPacked<8>(bytes.at(1 + dx, 1 + dy + 2 * i));
    }
};

// Calls `make` with 0 to 3, where i stands for rows 2i and 2i + 1. The result is complete before
// it is returned, so a block may be assigned from a function that reads its old value.
template <class Make>
ZYN_INLINE Block makeBlock(Make make) {
    Block block;
    ZYN_UNROLL
    for (int i = 0; i < kBlockSide / 2; ++i) block[i] = make(i);
    return block;
}

// Loads 8 and then 4 samples of each row, so that nothing to the right of the window is read.
ZYN_INLINE Window loadWindow(Rows<const uint8_t> rows) {
    Window window;
    ZYN_UNROLL
    for (int y = 0; y < kWindowSide; ++y)
        window[y] = _mm_insert_epi32(load<8>(rows[y]), readUnaligned<int32_t>(rows[y] + 8), 2);
    return window;
}

// Three values for each byte position, with low <= middle <= high. The median below relies on this
// order.
struct Sorted {
    __m128i low, middle, high;
};

ZYN_INLINE Sorted sort(__m128i a, __m128i b, __m128i c) { return {min8u(a, b, c), median8u(a, b, c), max8u(a, b, c)}; }

// For (1, 5, 9), (2, 3, 4) and (6, 7, 8), the largest low is 6, the median of the middles 5 and
// the smallest high 4. Their median, 5, is that of all nine.
ZYN_INLINE __m128i medianOfNine(const Sorted& a, const Sorted& b, const Sorted& c) {
    return median8u(max8u(a.low, b.low, c.low), median8u(a.middle, b.middle, c.middle), min8u(a.high, b.high, c.high));
}

// Moves the values of column x + Columns to position x, which lines up neighbouring columns
// without sorting them again.
template <int Columns>
ZYN_INLINE Sorted toTheRight(const Sorted& sorted) {
    return {_mm_srli_si128(sorted.low, Columns), _mm_srli_si128(sorted.middle, Columns),
            _mm_srli_si128(sorted.high, Columns)};
}

// The median of each 3x3 neighbourhood.
Surround localMedians(const Window& window) {
    // Entry (x, y) is centred on window sample (x + 1, y + 1), so entry 0 belongs to the ring, one
    // sample before the block. Each sorted column serves three neighbourhoods.
    Surround medians;
    for (size_t y = 0; y < medians.rows.size(); ++y) {
        const Sorted columns = sort(window[y], window[y + 1], window[y + 2]);
        medians.rows[y] = medianOfNine(columns, toTheRight<1>(columns), toTheRight<2>(columns));
    }
    return medians;
}

// The truncated mean of each 3x3 neighbourhood without its lower-right sample.
Surround localMeans(const Window& window) {
    // Even and odd positions are summed in separate vectors of 16-bit words, since a sum of eight
    // samples can reach 2040.
    const auto add = [](Words a, Words b) { return Words{_mm_add_epi16(a.even, b.even), _mm_add_epi16(a.odd, b.odd)}; };
    const auto sumsOfTwo = [&](int y) {
        return Words{_mm_maddubs_epi16(window[y], splat8(1)),
                     _mm_maddubs_epi16(_mm_srli_si128(window[y], 1), splat8(1))};
    };
    const auto sumsOfThree = [&](int y) { return add(sumsOfTwo(y), split(_mm_srli_si128(window[y], 2))); };
    Surround means;
    ZYN_UNROLL
    for (int y = 0; y < kBlockSide + 2; ++y) {
        // Three samples from each of the first two rows and two from the third make eight, so a
        // shift by 3 divides exactly by their number.
        const Words sum = add(add(sumsOfThree(y), sumsOfThree(y + 1)), sumsOfTwo(y + 2));
        means.rows[y] = join({_mm_srli_epi16(sum.even, 3), _mm_srli_epi16(sum.odd, 3)});
    }
    return means;
}

// The centre weighs as much as its eight neighbours together.
ZYN_INLINE Block ownMosquitoWeightedMean_8u(Rows<const uint8_t> block) {
    const auto across = [&](int y) {
        return _mm_add_epi16(_mm_add_epi16(loadWidened<8>(block[y] - 1), loadWidened<8>(block[y] + 1)),
                             loadWidened<8>(block[y]));
    };
    const auto mean = [&](int y) {
        // The box already holds the centre once, and 7 more make its weight 8 of 16. A centre of
        // 100 among neighbours of 20 gives (800 + 160) / 16 = 60, halfway between them.
        const __m128i box = _mm_add_epi16(_mm_add_epi16(across(y - 1), across(y)), across(y + 1));
        return _mm_srli_epi16(_mm_add_epi16(box, _mm_mullo_epi16(loadWidened<8>(block[y]), splat16(7))), 4);
    };
    return makeBlock([&](int i) { return pack8u({mean(2 * i), mean(2 * i + 1)}); });
}

// Takes the median of nine local medians, so each result depends on 5x5 samples. This uses up the
// window's margin of 2.
Block ownMosquitoSpatialMedian_8u(const Window& current) {
    const Surround now = localMedians(current);
    return makeBlock([&](int i) {
        const auto row = [&](int dy) { return sort(now(i, -1, dy), now(i, 0, dy), now(i, 1, dy)); };
        return medianOfNine(row(-1), row(0), row(1));
    });
}

// Five of the nine local medians come from the current frame, the centre and its diagonal
// neighbours, and four from the reference: the centre, the two upper corners and the left.
Block ownMosquitoTemporalMedian9_8u(const Window& current, const Window& reference) {
    const Surround now = localMedians(current), then = localMedians(reference);
    return makeBlock([&](int i) {
        return medianOfNine(sort(now(i, -1, -1), now(i, 1, -1), now(i, 0, 0)),
                            sort(now(i, -1, 1), now(i, 1, 1), then(i, 0, 0)),
                            sort(then(i, -1, -1), then(i, 1, -1), then(i, -1, 0)));
    });
}

// With 0 and 255, the seven values are nine with the same median.
Block ownMosquitoTemporalMedian7_8u(const Window& current, const Window& reference) {
    const Surround now = localMeans(current), then = localMeans(reference);
    return makeBlock([&](int i) {
        // The third triple needs no sorting, since 0 and 255 enclose any value.
        return medianOfNine(sort(now(i, -1, -1), now(i, 1, -1), now(i, 0, 0)),
                            sort(now(i, -1, 1), now(i, 1, 1), then(i, 0, 0)), {zero(), then(i, -1, 0), splat8(255)});
    });
}

// The differences from the reference of a sample and its four direct neighbours, added up to at most 255.
ZYN_INLINE Block temporalActivity(const Window& current, const Window& reference) {
    // Saturating sums keep large changes at 255 instead of wrapping round to a small activity.
    // Five differences of 2 add up to 10, so a slight change over an area counts for more than a
    // single one of 5.
    const auto difference = [&](int y) { return absDiff8u(current[y], reference[y]); };
    const auto activity = [&](int y) {
        const __m128i row = difference(y),
                      column = _mm_adds_epu8(_mm_adds_epu8(difference(y - 1), difference(y + 1)), row);
        // The column sum already includes the sample itself. Shifting by 1 and by 3 instead of 2
        // brings its left and right neighbours to its place.
        const __m128i sides =
            _mm_adds_epu8(_mm_srli_si128(row, kWindowMargin - 1), _mm_srli_si128(row, kWindowMargin + 1));
        return _mm_adds_epu8(_mm_srli_si128(column, kWindowMargin), sides);
    };
    return makeBlock([&](int i) {
        return _mm_unpacklo_epi64(activity(kWindowMargin + 2 * i), activity(kWindowMargin + 2 * i + 1));
    });
}

// In a flat block, samples that changed a little get a median instead, and those that changed much are kept.
ZYN_INLINE void followActivity(const MosquitoWindow& window, const ZynMosquitoBlockInfo& block,
                               const ZynDenoiseMosquitoState& state, Block& filtered, Block& kept) {
    const Window current = loadWindow(window.current), reference = loadWindow(window.reference);
    const Block activity = temporalActivity(current, reference);
    const Below isCalm(state.weakDiffThreshold + 1), isModerate(state.strongDiffThreshold + 1);
    // Adds to the edge samples that are kept already. The comparison with zero inverts the mask,
    // so it is set where the activity exceeds the strong threshold.
    kept = makeBlock([&](int i) { return _mm_or_si128(kept[i], _mm_cmpeq_epi8(isModerate(activity[i]), zero())); });
    // Settled samples need no median: they are either kept or calm enough for the weighted mean.
    // If that holds for all 64, the costly medians are skipped.
    const Block settled = makeBlock([&](int i) { return _mm_or_si128(kept[i], isCalm(activity[i])); });
    if (_mm_test_all_ones(_mm_and_si128(min8u(settled[0], settled[1], settled[2]), settled[3]))) return;

    // Only flat blocks get here, but they may be edge blocks as well. For a moving edge block the
    // reference is left out, as its samples may show something else.
    const Block median = !block.edge    ? ownMosquitoTemporalMedian7_8u(current, reference)
                         : block.moving ? ownMosquitoSpatialMedian_8u(current)
                                        : ownMosquitoTemporalMedian9_8u(current, reference);
    // With the default thresholds, an activity of up to 6 leaves the weighted mean and 7 to 20
    // takes the median. Above 20 the value chosen here does not matter, because the caller puts
    // the source sample back.
    filtered = makeBlock([&](int i) { return selectBytes(settled[i], filtered[i], median[i]); });
}

}  // namespace

void ownFilterDenoiseMosquito_8u_C1R(const MosquitoWindow& window, const ZynMosquitoBlockInfo& block,
                                     const ZynDenoiseMosquitoState& state, Rows<uint8_t> destination) {
    const Rows<const uint8_t> samples = window.current.at(kWindowMargin, kWindowMargin);
    Block filtered = ownMosquitoWeightedMean_8u(samples);
    // Keeps a sample if it, its right or its lower neighbour is an edge sample. At the block's
    // last column and row these cells belong to the next blocks, so the whole region must be
    // analysed before any block is filtered.
    Block kept = makeBlock([&](int i) {
        const auto edges = [&](int dx, int dy) { return loadPacked<8>(window.edges.at(dx, 2 * i + dy)); };
        return max8u(edges(0, 0), edges(1, 0), edges(0, 1));
    });
    if (block.flat) followActivity(window, block, state, filtered, kept);
    ZYN_UNROLL
    for (int i = 0; i < kBlockSide / 2; ++i)
        storePacked<8>(destination.at(0, 2 * i),
                       selectBytes(kept[i], loadPacked<8>(samples.at(0, 2 * i)), filtered[i]));
}

}  // namespace zyn::postproc
