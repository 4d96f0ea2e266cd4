// Bicubic interpolation of luma at quarter-sample positions.
#include "core/shuffle.h"
#include "mc/block_copy.h"
#include "vc1/interpolation.h"

namespace zyn::vc1 {
namespace {

// For the samples at -1, 0, 1 and 2, by fraction - 1.
constexpr int8_t kTaps[3][4] = {{-4, 53, 18, -3}, {-1, 9, 9, -1}, {-3, 18, 53, -4}};

// Samples are filtered with taps that add up to 64. The half position's are scaled by 4 for that, which moves no tie.
constexpr int kTapBits = 6;

// The same taps laid out for the multipliers, each entry filling 32 bits.
struct PackedTaps {
    int32_t leading, trailing;  // the scaled taps as byte pairs
    int32_t words[4];           // the taps as they are, for the second pass
};

constexpr auto kPackedTaps = tabulate<PackedTaps, 3>([](int slot) {
    const int8_t* taps = kTaps[slot];
    const int scale = (1 << kTapBits) / (taps[0] + taps[1] + taps[2] + taps[3]);
    const auto twice = [](int word) { return int32_t(uint16_t(word) * 0x10001u); };
    const auto pair = [&](int i) { return twice(uint8_t(scale * taps[i]) | uint8_t(scale * taps[i + 1]) << 8); };
    return PackedTaps{pair(0), pair(2), {twice(taps[0]), twice(taps[1]), twice(taps[2]), twice(taps[3])}};
});

// Filters eight runs of four samples, given as pairs. The sums lie within -8 * 255..72 * 255.
class SampleFilter {
public:
    ZYN_INLINE SampleFilter(int fraction, int shift, bool tiesDown)
        : leading_(loadSplat32(&kPackedTaps[fraction - 1].leading)),
          trailing_(loadSplat32(&kPackedTaps[fraction - 1].trailing)),
          rounding_(splat16((1 << (shift - 1)) - tiesDown)),
          shift_(shift) {}

    ZYN_INLINE __m128i operator()(__m128i leadingPairs, __m128i trailingPairs) const {
        const __m128i sums =
            _mm_add_epi16(_mm_maddubs_epi16(leadingPairs, leading_), _mm_maddubs_epi16(trailingPairs, trailing_));
        return _mm_srai_epi16(_mm_add_epi16(sums, rounding_), shift_);
    }

private:
    __m128i leading_, trailing_, rounding_;
    int shift_;
};

// Four rows of `Bytes` columns that move down the reference, so that each row is loaded and paired once.
template <int Bytes>
class VerticalWindow {
public:
    // `top` is the row above the block.
    ZYN_INLINE explicit VerticalWindow(Rows<const uint8_t> top)
        : last_(load<Bytes>(top[2])),
          upper_(interleave8(load<Bytes>(top[0]), load<Bytes>(top[1]))),
          middle_(interleave8(load<Bytes>(top[1]), last_)) {}

    // Takes in `row` and filters the one two above it.
    ZYN_INLINE Halves advance(const uint8_t* row, const SampleFilter& filter) {
        const __m128i samples = load<Bytes>(row);
        const Halves lower = interleave8(std::exchange(last_, samples), samples);
        const Halves upper = std::exchange(upper_, std::exchange(middle_, lower));
        const __m128i left = filter(upper.low, lower.low);
        return {left, Bytes == 16 ? filter(upper.high, lower.high) : left};
    }

private:
    __m128i last_;
    Halves upper_, middle_;
};

// The kernels loop over this many rows at a time: enough to hide the loop, few enough to stay small.
constexpr int kRowsPerPass = 4;

template <int Width, int Height>
ZynStatus ownInterpolateBicubicY_VC1_8u_C1R(const ZynInterpolationParamsVC1& params) {
    const SampleFilter filter(params.dy, kTapBits, !params.roundControl);
    Rows<const uint8_t> source{params.pSrc, params.srcStep};
    Rows<uint8_t> destination{params.pDst, params.dstStep};
    VerticalWindow<Width> window(source.at(0, -1));
    source = source.at(0, 2);
    for (int y = 0; y < Height; y += kRowsPerPass) {
        ZYN_UNROLL
        for (int i = 0; i < kRowsPerPass; ++i)
            store<Width>(destination.next(), pack8u(window.advance(source.next(), filter)));
    }
    return zynStatusOk;
}

// A row already holds the pairs of every second output, so even and odd outputs are made apart and merged as bytes.
template <int Width, int Height>
ZynStatus ownInterpolateBicubicX_VC1_8u_C1R(const ZynInterpolationParamsVC1& params) {
    constexpr int kRowsPerVector = 16 / Width;
    const SampleFilter filter(params.dx, kTapBits, params.roundControl);
    Rows<const uint8_t> source{params.pSrc, params.srcStep};
    Rows<uint8_t> destination{params.pDst, params.dstStep};
    for (int y = 0; y < Height; y += kRowsPerPass) {
        ZYN_UNROLL
        for (int i = 0; i < kRowsPerPass; i += kRowsPerVector) {
            const __m128i even = filter(loadPacked<Width>(source.at(-1, 0)), loadPacked<Width>(source.at(1, 0)));
            const __m128i odd = filter(loadPacked<Width>(source), loadPacked<Width>(source.at(2, 0)));
            storePacked<Width>(destination, mergeHalves8(pack8u({even, odd})));
            source = source.at(0, kRowsPerVector);
            destination = destination.at(0, kRowsPerVector);
        }
    }
    return zynStatusOk;
}

// Filters the first pass's values horizontally. The sums lie within -9180..41820, which fits signed lanes once it is
// centred on mid-grey; the results are therefore 128 too low.
class SecondPass {
public:
    static constexpr int kShift = 7;

    ZYN_INLINE SecondPass(int fraction, int roundControl)
        : rounding_(splat16((1 << (kShift - 1)) - roundControl - (128 << kShift))) {
        ZYN_UNROLL
        for (int i = 0; i < 4; ++i) taps_[i] = loadSplat32(&kPackedTaps[fraction - 1].words[i]);
    }

    // `values` start one column left of the outputs, and `next` continues them.
    ZYN_INLINE __m128i operator()(__m128i values, __m128i next) const {
        const __m128i sums = _mm_add_epi16(_mm_add_epi16(term<0>(values, next), term<1>(values, next)),
                                           _mm_add_epi16(term<2>(values, next), term<3>(values, next)));
        return _mm_srai_epi16(_mm_add_epi16(sums, rounding_), kShift);
    }

    ZYN_INLINE static __m128i toSamples(__m128i left, __m128i right) { return flipSign8(_mm_packs_epi16(left, right)); }

private:
    template <int Tap>
    ZYN_INLINE __m128i term(__m128i values, __m128i next) const {
        return _mm_mullo_epi16(Tap == 0 ? values : _mm_alignr_epi8(next, values, 2 * Tap), taps_[Tap]);
    }

    __m128i rounding_;
    Vectors<4> taps_;
};

template <int Width, int Height>
ZynStatus ownInterpolateBicubicXY_VC1_8u_C1R(const ZynInterpolationParamsVC1& params) {
    // The two shifts together divide by both sums of taps.
    const int horizontalBits = params.dx == 2 ? 4 : kTapBits;
    const SampleFilter vertical(params.dy, kTapBits + horizontalBits - SecondPass::kShift, !params.roundControl);
    const SecondPass horizontal(params.dx, params.roundControl);
    Rows<const uint8_t> source{params.pSrc, params.srcStep};
    Rows<uint8_t> destination{params.pDst, params.dstStep};

    // Of the Width + 3 columns, the last three come with a load that repeats the one before them.
    constexpr int kTail = Width - 2;
    VerticalWindow<Width> bodyWindow(source.at(-1, -1));
    VerticalWindow<4> tailWindow(source.at(kTail, -1));
    source = source.at(0, 2);
    for (int y = 0; y < Height; y += kRowsPerPass) {
        ZYN_UNROLL
        for (int i = 0; i < kRowsPerPass; ++i) {
            const uint8_t* row = source.next();
            const Halves body = bodyWindow.advance(row - 1, vertical);
            const __m128i tail = _mm_srli_epi64(tailWindow.advance(row + kTail, vertical).low, 16);
            const __m128i right = horizontal(body.high, tail);
            store<Width>(destination.next(),
                         SecondPass::toSamples(Width == 16 ? horizontal(body.low, body.high) : right, right));
        }
    }
    return zynStatusOk;
}

template <int Width, int Height>
ZYN_INLINE ZynStatus interpolateBicubic(const ZynInterpolationParamsVC1& params) {
    if (params.dx && params.dy) return ownInterpolateBicubicXY_VC1_8u_C1R<Width, Height>(params);
    if (params.dx) return ownInterpolateBicubicX_VC1_8u_C1R<Width, Height>(params);
    if (params.dy) return ownInterpolateBicubicY_VC1_8u_C1R<Width, Height>(params);
    return ownCopyHP_8u_C1R<Width, Height>({params.pSrc, params.srcStep}, {params.pDst, params.dstStep});
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn::vc1;

ZynStatus zyniInterpolateQPBicubic_VC1_8u_C1R(const ZynInterpolationParamsVC1* pParams) {
    if (anyNullIn(pParams)) return zynStatusNullPointer;
    const ZynSize size = pParams->roiSize;
    if (const ZynStatus status = checkBicubic(size, pParams->dx, pParams->dy, pParams->roundControl)) return status;
    if (size.width == 8) return interpolateBicubic<8, 8>(*pParams);
    return size.height == 8 ? interpolateBicubic<16, 8>(*pParams) : interpolateBicubic<16, 16>(*pParams);
}
