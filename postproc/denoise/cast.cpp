// Content-adaptive spatio-temporal denoising. A row of blocks is judged first, which gives each column of bytes its
// treatment; the filters then run over whole vectors, whatever the size of the blocks and the channels in them.
#include "core/spans.h"
#include "postproc/denoise/means.h"
#include "zynvc/postproc.h"

static_assert(sizeof(ZynDenoiseCastParams) == 10 && offsetof(ZynDenoiseCastParams, diffThreshold) == 0 &&
              offsetof(ZynDenoiseCastParams, countThreshold) == 1 &&
              offsetof(ZynDenoiseCastParams, edgeThreshold) == 2 && offsetof(ZynDenoiseCastParams, blockWidth) == 3 &&
              offsetof(ZynDenoiseCastParams, blockHeight) == 4 && offsetof(ZynDenoiseCastParams, edgeWeight) == 5 &&
              offsetof(ZynDenoiseCastParams, flatWeight) == 6 && offsetof(ZynDenoiseCastParams, lumaRange) == 7 &&
              offsetof(ZynDenoiseCastParams, chromaRange) == 8 && offsetof(ZynDenoiseCastParams, startWeight) == 9);

namespace zyn::postproc {
namespace {

constexpr ZynDenoiseCastParams kDefaults = {16, 0, 8, 4, 4, 128, 16, 12, 6, 192};
constexpr int kLeastWeight = 128, kWeightGain = 4, kGreatestWeight = 200;

// The formats. A row is made of units of kUnit bytes, and blockWidth units hold a group of kUnit blocks.
// distance() is that from a byte to the next of its channel; position() is the byte of sample i of a row's nth block.

struct Planar {
    static constexpr int kUnit = 1;
    static constexpr int distance(int /*byte*/) { return 1; }
    static constexpr int position(int n, int i, int blockWidth) { return n * blockWidth + i; }
};

// The bytes are Y U Y V, and the blocks left luma, U, right luma, V.
struct Interleaved {
    static constexpr int kUnit = 4;
    static constexpr int distance(int byte) { return byte % 2 ? 4 : 2; }
    static constexpr int position(int n, int i, int blockWidth) {
        return n % 2 ? (n / 4 * blockWidth + i) * 4 + n % 4 : (n / 2 * blockWidth + i) * 2;
    }
};

struct Pictures {
    Rows<const uint8_t> current, previous, edges;
    Rows<uint8_t> destination;
};

// Whole groups of one row of blocks, few enough for the stack. `pictures` start at its top-left byte.
struct Strip {
    static constexpr int kMostBytes = 2048;

    Pictures pictures;
    int bytes, rows;  // as far as the picture goes
    bool atLeft, atRight, atTop, atBottom;
};

// For each column of a strip.
using Columns = std::array<uint8_t, Strip::kMostBytes>;

struct Treatment {
    Columns moving;   // all ones or zero
    Columns weights;  // of the previous picture
};

// Counts the moved samples of each column. Where the picture cuts a block, its last row and column stand in.
template <class Format>
void countMotion(const Strip& strip, const ZynDenoiseCastParams& params, int wholeBytes, Columns& counts) {
    const Rows<const uint8_t> current = strip.pictures.current, previous = strip.pictures.previous;
    const Below isStill(params.diffThreshold + 1);
    const int rows = strip.rows, blockHeight = params.blockHeight;
    forEachSpan(0, strip.bytes, [&](auto span) {
        __m128i count = splat8(blockHeight), still = zero();
        for (int y = 0; y < rows; ++y) {
            still = isStill(absDiff8u(span.load(current[y]), span.load(previous[y])));
            count = _mm_add_epi8(count, still);
        }
        span.store(counts.data(), _mm_sub_epi8(count, _mm_and_si128(still, splat8(blockHeight - rows))));
    });
    for (int x = strip.bytes; x < wholeBytes; ++x) counts[x] = counts[x - Format::distance(x)];
}

// Judges block n and updates its history, which may be null.
template <class Format>
void judgeBlock(int n, const Columns& counts, const ZynDenoiseCastParams& params, uint8_t* history,
                Treatment& treatment) {
    const int width = params.blockWidth, first = Format::position(n, 0, width), distance = Format::distance(first);
    int count = 0;
    for (int i = 0; i < width; ++i) count += counts[first + i * distance];
    const bool moving = count > params.countThreshold;
    uint8_t weight = params.startWeight;
    if (history) {
        const int last = history[n];
        weight = history[n] = uint8_t(last < kLeastWeight ? kLeastWeight
                                      : moving            ? last / 2
                                                          : std::min(last + kWeightGain, kGreatestWeight));
    }
    for (int i = 0; i < width; ++i) {
        treatment.moving[first + i * distance] = moving ? 0xFF : 0;
        treatment.weights[first + i * distance] = weight;
    }
}

// The same for the four blocks from n on, if they are four samples wide: a block to each 32-bit lane.
template <class Format>
ZYN_INLINE void judgeFourBlocks(int n, const Columns& counts, const ZynDenoiseCastParams& params, uint8_t* history,
                                Treatment& treatment) {
    static constexpr auto kGather = tabulate<uint8_t, 16>([](int i) { return Format::position(i / 4, i % 4, 4); });
    static constexpr auto kSpread = tabulate<uint8_t, 16>(
        [](int byte) { return (std::find(kGather.begin(), kGather.end(), byte) - kGather.begin()) / 4 * 4; });
    const __m128i columns = _mm_shuffle_epi8(load<16>(&counts[4 * n]), load<16>(kGather.data()));
    const __m128i count = _mm_madd_epi16(_mm_maddubs_epi16(columns, splat8(1)), splat16(1));
    const __m128i moving = _mm_cmpgt_epi32(count, splat32(params.countThreshold));
    __m128i weight = splat32(params.startWeight);
    if (history) {
        const __m128i last = _mm_cvtepu8_epi32(load<4>(history + n)), least = splat32(kLeastWeight);
        const __m128i grown = _mm_min_epi32(_mm_add_epi32(last, splat32(kWeightGain)), splat32(kGreatestWeight));
        weight = selectBytes(_mm_cmplt_epi32(last, least), least, selectBytes(moving, _mm_srli_epi32(last, 1), grown));
        store<4>(history + n, pack8u(pack16u({weight, weight})));
    }
    store<16>(&treatment.moving[4 * n], _mm_shuffle_epi8(moving, load<16>(kSpread.data())));
    store<16>(&treatment.weights[4 * n], _mm_shuffle_epi8(weight, load<16>(kSpread.data())));
}

template <class Format>
void judgeStrip(const Strip& strip, const ZynDenoiseCastParams params, int blocks, uint8_t* history,
                Treatment& treatment) {
    Columns counts;
    countMotion<Format>(strip, params, blocks * params.blockWidth, counts);
    int n = 0;
    if (params.blockWidth == 4)
        for (; n + 4 <= blocks; n += 4) judgeFourBlocks<Format>(n, counts, params, history, treatment);
    for (; n < blocks; ++n) judgeBlock<Format>(n, counts, params, history, treatment);
}

// (from * (256 - weight) + to * weight + 128) >> 8
ZYN_INLINE __m128i mix(Words from, Words to, Words weight) {
    const auto move = [](__m128i start, __m128i end, __m128i share) {
        return _mm_add_epi16(start, _mm_mulhrs_epi16(_mm_sub_epi16(end, start), _mm_slli_epi16(share, 7)));
    };
    return join({move(from.even, to.even, weight.even), move(from.odd, to.odd, weight.odd)});
}

// Each byte's neighbour in its channel, to the left (`Side` -1) or to the right (1). At the picture's border, a byte
// that has none stands for it.
template <class Format, int Side, int Count>
ZYN_INLINE __m128i neighbours(Span<Count> span, const uint8_t* row, bool atBorder) {
    static constexpr auto kClamped = tabulate<uint8_t, 16>([](int byte) {
        const int neighbour = byte + Side * Format::distance(byte);
        return neighbour < 0 || neighbour >= Count ? byte : neighbour;
    });
    if (atBorder) return _mm_shuffle_epi8(span.load(row), load<16>(kClamped.data()));
    const __m128i even = span.load(row + Side * Format::distance(0));
    if constexpr (Format::kUnit == 1) return even;
    return selectBytes(splat16(0xFF), even, span.load(row + Side * Format::distance(1)));
}

// The mean of the near samples of a 3x3 neighbourhood, mixed with its centre.
class SpatialFilter {
public:
    // A range of 0 leaves a sample as it is, and so does one of 1.
    SpatialFilter(const ZynDenoiseCastParams& params, int oddBytesRange)
        : tolerance_(pairs8(std::max(params.lumaRange - 1, 0), std::max(oddBytesRange - 1, 0))),
          isFlat_(params.edgeThreshold + 1),
          flatWeight_(splat8(params.flatWeight)),
          edgeWeight_(splat8(params.edgeWeight)) {}

    // Each row is its left neighbours, its samples and its right neighbours.
    ZYN_INLINE __m128i operator()(const Vectors<3>& above, const Vectors<3>& row, const Vectors<3>& below,
                                  __m128i edges) const {
        // 32768 / count, rounded up: for sums of up to nine bytes, the rounded product is the rounded quotient.
        static constexpr WordTable<9> kReciprocals([](int gaps) { return std::min(32767 / (9 - gaps) + 1, 32767); });
        const FarFrom isFar(row[1], tolerance_);
        ByteSum sum;
        sum.add(row[1]);
        ZYN_UNROLL
        for (const __m128i other :
             Vectors<8>{above[0], above[1], above[2], row[0], row[2], below[0], below[1], below[2]})
            sum.addUnless(isFar(other), other);
        const Words total = sum.total(), reciprocal = kReciprocals[sum.gaps()];
        const Words mean = {_mm_mulhrs_epi16(total.even, reciprocal.even), _mm_mulhrs_epi16(total.odd, reciprocal.odd)};
        return mix(mean, split(row[1]), split(selectBytes(isFlat_(edges), flatWeight_, edgeWeight_)));
    }

private:
    __m128i tolerance_;
    Below isFlat_;
    __m128i flatWeight_, edgeWeight_;
};

template <int Count>
ZYN_INLINE void filterInTime(Span<Count> span, const Strip& strip, __m128i weights) {
    const Pictures& pictures = strip.pictures;
    for (int y = 0; y < strip.rows; ++y)
        span.store(pictures.destination[y],
                   mix(split(span.load(pictures.current[y])), split(span.load(pictures.previous[y])), split(weights)));
}

// Changes only the columns that are `moving`.
template <class Format, int Count>
ZYN_INLINE void filterInSpace(Span<Count> span, const Strip& strip, const SpatialFilter& filter, __m128i moving,
                              bool allMoving) {
    const Pictures& pictures = strip.pictures;
    const bool atLeft = strip.atLeft && span.x == 0, atRight = strip.atRight && span.x + Count == strip.bytes;
    const auto loadRow = [&](int y) {
        const uint8_t* row = pictures.current[y];
        return Vectors<3>{neighbours<Format, -1>(span, row, atLeft), span.load(row),
                          neighbours<Format, 1>(span, row, atRight)};
    };
    const int lastRow = strip.atBottom ? strip.rows - 1 : strip.rows;
    Vectors<3> above = loadRow(strip.atTop ? 0 : -1), row = loadRow(0);
    for (int y = 0; y < strip.rows; ++y) {
        const Vectors<3> below = loadRow(std::min(y + 1, lastRow));
        const __m128i filtered = filter(above, row, below, span.load(pictures.edges[y]));
        uint8_t* out = pictures.destination[y];
        span.store(out, allMoving ? filtered : selectBytes(moving, filtered, span.load(out)));
        above = std::exchange(row, below);
    }
}

template <class Format>
void filterStrip(const Strip strip, const Treatment& treatment, const SpatialFilter& filter, bool skipStatic) {
    forEachSpan<16, Format::kUnit>(0, strip.bytes, [&]<int Count>(Span<Count> span) {
        const __m128i moving = span.load(treatment.moving.data());
        const int movingColumns = _mm_movemask_epi8(moving);
        const bool allMoving = movingColumns == (1 << Count) - 1;
        if (!allMoving && !skipStatic) filterInTime(span, strip, span.load(treatment.weights.data()));
        if (movingColumns) filterInSpace<Format>(span, strip, filter, moving, allMoving);
    });
}

// The width counts units.
template <class Format>
ZynStatus denoise(const Pictures& pictures, ZynSize size, uint8_t* history, const ZynDenoiseCastParams* given) {
    if (anyNull(pictures.current.first, pictures.edges.first, pictures.destination.first)) return zynStatusNullPointer;
    const ZynDenoiseCastParams params = given ? *given : kDefaults;
    if (size.width < 1 || size.height < 1 || params.blockWidth == 0 || params.blockHeight == 0)
        return zynStatusSizeError;

    const bool hasPrevious = pictures.previous.first != nullptr, skipStatic = !history && params.startWeight == 0;
    const Rows<const uint8_t> previous = hasPrevious ? pictures.previous : pictures.current;
    const SpatialFilter filter(params, Format::kUnit == 1 ? params.lumaRange : params.chromaRange);
    const int groupBytes = Format::kUnit * params.blockWidth, stripBytes = Strip::kMostBytes / groupBytes * groupBytes;
    const ptrdiff_t rowBytes = ptrdiff_t{Format::kUnit} * size.width;
    Treatment treatment;
    if (!hasPrevious) treatment.moving.fill(0xFF);

    for (ptrdiff_t y = 0; y < size.height; y += params.blockHeight) {
        for (ptrdiff_t x = 0; x < rowBytes; x += stripBytes) {
            const Strip strip{.pictures = {pictures.current.at(x, y), previous.at(x, y), pictures.edges.at(x, y),
                                           pictures.destination.at(x, y)},
                              .bytes = int(std::min<ptrdiff_t>(stripBytes, rowBytes - x)),
                              .rows = int(std::min<ptrdiff_t>(params.blockHeight, size.height - y)),
                              .atLeft = x == 0,
                              .atRight = x + stripBytes >= rowBytes,
                              .atTop = y == 0,
                              .atBottom = y + params.blockHeight >= size.height};
            const int blocks = (strip.bytes + groupBytes - 1) / groupBytes * Format::kUnit;
            if (hasPrevious)
                judgeStrip<Format>(strip, params, blocks, history, treatment);
            else if (history)
                std::fill_n(history, blocks, params.startWeight);
            if (history) history += blocks;
            filterStrip<Format>(strip, treatment, filter, skipStatic);
        }
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniFilterDenoiseCASTInit(ZynDenoiseCastParams* pParams) {
    if (anyNull(pParams)) return zynStatusNullPointer;
    *pParams = kDefaults;
    return zynStatusOk;
}

ZynStatus zyniFilterDenoiseCAST_8u_C1R(const uint8_t* pSrc, const uint8_t* pSrcPrev, int32_t srcStep,
                                       const uint8_t* pEdgeMap, int32_t edgeStep, ZynSize roiSize, uint8_t* pDst,
                                       int32_t dstStep, uint8_t* pHistory, const ZynDenoiseCastParams* pParams) {
    return denoise<Planar>({{pSrc, srcStep}, {pSrcPrev, srcStep}, {pEdgeMap, edgeStep}, {pDst, dstStep}}, roiSize,
                           pHistory, pParams);
}

ZynStatus zyniFilterDenoiseCASTYUV422_8u_C2R(const uint8_t* pSrc, const uint8_t* pSrcPrev, int32_t srcStep,
                                             const uint8_t* pEdgeMap, int32_t edgeStep, ZynSize roiSize, uint8_t* pDst,
                                             int32_t dstStep, uint8_t* pHistory, const ZynDenoiseCastParams* pParams) {
    // An odd width is no whole number of units, and is refused like none.
    const ZynSize units = {roiSize.width % 2 ? 0 : roiSize.width / 2, roiSize.height};
    return denoise<Interleaved>({{pSrc, srcStep}, {pSrcPrev, srcStep}, {pEdgeMap, edgeStep}, {pDst, dstStep}}, units,
                                pHistory, pParams);
}
