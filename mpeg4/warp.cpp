// Prediction from a sprite or a reference picture through a warp.
#include "mc/block_copy.h"
#include "mpeg4/bilinear.h"
#include "mpeg4/warp_spec.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

using Spec = ZynWarpSpec_MPEG4;

// One call's work: one plane is luma, two are chroma.
template <size_t Planes>
struct Warp {
    // Selects the rectangle, the units and the scale in the functions below at compile time.
    static constexpr bool kLuma = Planes == 1;

    const Spec& spec;
    std::array<Rows<const uint8_t>, Planes> sources;
    TargetPlanes<Planes> targets;
    ZynRect block;

    const ZynRect& sprite() const { return kLuma ? spec.spriteRect : spec.chromaSpriteRect; }
    SourcePlanes<Planes> sampler() const { return {sources, {sprite().width, sprite().height}, spec.roundingTerm}; }

    // The block's first sample relative to the VOP: in luma samples, or for chroma its centre in half luma samples.
    WrappingPoint start() const {
        // Chroma sample c has its centre at luma position 2c + 1/2, which is 4c + 1 in half
        // samples. With position 10 and a VOP at 16 this gives 40 - 32 + 1 = 9, or 4.5 luma
        // samples from the VOP's edge.
        const auto along = [](WrappingInt32 position, WrappingInt32 vop) {
            return kLuma ? position - vop : 4 * position - 2 * vop + 1;
        };
        return {along(block.x, spec.vopX), along(block.y, spec.vopY)};
    }
};

// Translation: 0 and 1 points

// A coordinate of the block's first sample in the sprite.
struct Offset {
    // In 64 bits, so that adding a row or column number to an extreme coordinate cannot overflow.
    int64_t whole;
    int sixteenths;

    // The displacement is in sixteenths. Shift and mask round down together, so the fraction is
    // 0..15 for negative values too: -5 becomes -1 whole and 11 sixteenths.
    Offset(WrappingInt32 position, int32_t displacement)
        : whole((position + (displacement >> 4)).value), sixteenths(displacement & 15) {}

    bool isHalf() const { return sixteenths == 8; }

    // Whether a half-sample copy of `length` samples reaches it without leaving the sprite.
    bool suitsCopy(int32_t length, int32_t spriteLength) const {
        // A half position also reads the sample after the last one. For 16 samples in a sprite of
        // 32, `whole` may go up to 16 at a whole position but only to 15 at a half.
        return sixteenths % 8 == 0 && whole >= 0 && whole + length + isHalf() <= spriteLength;
    }
};

// Goes down strips of eight columns, each of which has one window.
void translateClamped(Rows<const uint8_t> source, const ZynRect& sprite, Offset x, Offset y, int32_t roundingTerm,
                      Rows<uint8_t> target, ZynSize size) {
    // A sprite narrower than the window is loaded only as far as it reaches.
    const int windowWidth = std::min(sprite.width, RowWindow::kWidth);
    const __m128i lanes = _mm_add_epi16(_mm_setr_epi16(0, 16, 32, 48, 64, 80, 96, 112), splat16(x.sixteenths));
    for (ptrdiff_t u = 0; u < size.width; u += kPositionsPerRun) {
        // Beyond these limits the eight samples all lie on the repeated edge, so clamping does not
        // change the result. It keeps the lane positions below small enough for 16 bits.
        const int64_t first = std::clamp<int64_t>(x.whole + u, -kPositionsPerRun, sprite.width);
        // Moves the window back inside the sprite, and `positions` makes up for it. With a sprite
        // of 100 and a window of 16, a strip at 95 loads from 84 and its lanes start at 16 * 11.
        const int64_t left = std::clamp<int64_t>(first, 0, sprite.width - windowWidth);
        const __m128i positions = _mm_add_epi16(lanes, splat16(16 * int(first - left)));
        // Clamping to the window's first and last sample repeats the sprite's left and right
        // edges.
        const RowWindow window(clamp16s(positions, zero(), splat16(16 * (windowWidth - 1))));
        const auto row = [&](int v) {
            return window(
                loadUpTo<16>(source[std::clamp<int64_t>(y.whole + v, 0, sprite.height - 1)] + left, windowWidth));
        };
        // Each row is filtered horizontally once and serves twice, as the lower neighbour of one
        // output row and then as the upper neighbour of the next.
        __m128i lower = row(0);
        for (int v = 0; v < size.height; ++v) {
            const __m128i upper = std::exchange(lower, row(v + 1));
            storeUpTo<kPositionsPerRun>(target[v] + u, int(size.width - u),
                                        roundSums(blendSixteenths(upper, lower, splat16(y.sixteenths)), roundingTerm));
        }
    }
}

// Picks the cheapest way that gives the position: a fixed-size half-sample copy, a plain copy, or
// the clamped bilinear filter. `rounding` steers the first and `roundingTerm` the last; a plain
// copy rounds nothing.
template <size_t Planes>
void translate(const Warp<Planes>& warp, Offset x, Offset y, ZynRoundingControl rounding, int32_t roundingTerm) {
    constexpr int kSide = Warp<Planes>::kLuma ? 16 : 8;
    const ZynSize size{warp.block.width, warp.block.height};
    const bool suitsCopy =
        x.suitsCopy(size.width, warp.sprite().width) && y.suitsCopy(size.height, warp.sprite().height);
    const ZynHalfPelFlags flags = x.isHalf() * zynHalfPelHor + y.isHalf() * zynHalfPelVer;
    for (size_t i = 0; i < Planes; ++i) {
        const Rows<const uint8_t> source = warp.sources[i];
        const Rows<uint8_t> target = warp.targets[i];
        // These kernels exist for one block size, 16x16 for luma and 8x8 for chroma. Other sizes
        // at half positions go to the clamped filter.
        if (suitsCopy && size.width == kSide && size.height == kSide)
            ownCopyHPTable<kSide, kSide>[halfPelSlot(flags, rounding)](source.at(x.whole, y.whole), target);
        else if (suitsCopy && flags == 0)
            ownCopy_8u_C1R(source[y.whole] + x.whole, int32_t(source.step), target.first, int32_t(target.step), size);
        else
            translateClamped(source, warp.sprite(), x, y, roundingTerm, target, size);
    }
}

template <size_t Planes>
void warpByTranslation(const Warp<Planes>& warp) {
    const Spec& spec = warp.spec;
    const WrappingInt32 x = WrappingInt32(warp.block.x) - warp.sprite().x,
                        y = WrappingInt32(warp.block.y) - warp.sprite().y;
    // Without points the block is taken from its own place in the sprite. The position is whole,
    // so the rounding arguments have no effect.
    if (spec.numWarpingPoints == 0) return translate(warp, {x, 0}, {y, 0}, zynRoundTiesUp, 0);
    constexpr int kSubsampling = Warp<Planes>::kLuma ? 1 : 2;
    // The displacement is already in sixteenths of a sample of the plane concerned, whereas the
    // VOP's corner is in luma samples and is halved for chroma.
    const int32_t* point = Warp<Planes>::kLuma ? spec.refPoint : spec.chromaRefPoint;
    translate(warp, {x - spec.vopX / kSubsampling, point[0]}, {y - spec.vopY / kSubsampling, point[1]},
              spec.roundingControl, spec.roundingTerm);
}

// Affine warp: 2 and 3 points

template <size_t Planes>
void warpAffine(const Warp<Planes>& warp) {
    constexpr bool kLuma = Warp<Planes>::kLuma;
    constexpr int kScale = kLuma ? 1 : 4;  // start() units to a sample
    const Spec& spec = warp.spec;
    // spec.shift would take a numerator to whole warp steps, and a step is 2^stepBits()
    // sixteenths, so the smaller shift gives sixteenths. Chroma numerators are four times as
    // large, hence the 2.
    const uint32_t shift = uint32_t(spec.shift) - spec.stepBits() + (kLuma ? 0 : 2);
    const WrappingPoint start = warp.start();
    const auto firstNumerator = [&](WrappingInt32 perColumn, WrappingInt32 perRow, WrappingInt32 point,
                                    WrappingInt32 origin) {
        // A luma position p in sixteenths lies at (p - 8) / 2 in the chroma plane, because chroma
        // centres sit half a luma sample further on. On the fourfold chroma scale that becomes (p
        // - 8) * 2. The terms in start.x and start.y need no factor, being in half luma samples
        // already.
        const WrappingInt32 base = kLuma ? point << shift : (point - 8) * 2 * spec.shiftBase;
        return perColumn * start.x + perRow * start.y + base + kScale * WrappingInt32(spec.halfShift) -
               (16 * origin << shift);
    };
    WrappingPoint first{firstNumerator(spec.colF, spec.rowF, spec.refPoint[0], warp.sprite().x),
                        firstNumerator(spec.colG, spec.rowG, spec.refPoint[1], warp.sprite().y)};
    const WrappingPoint perColumn{kScale * WrappingInt32(spec.colF), kScale * WrappingInt32(spec.colG)};
    const WrappingPoint perRow{kScale * WrappingInt32(spec.rowF), kScale * WrappingInt32(spec.rowG)};

    const SourcePlanes<Planes> source = warp.sampler();
    const TargetPlanes<Planes> targets = warp.targets;
    const int width = warp.block.width, height = warp.block.height;
    // Goes down strips of eight columns, so moving to the next run takes one addition of `perRow`.
    // After a strip, `first` moves on by eight columns.
    for (ptrdiff_t u = 0; u < width; u += kPositionsPerRun) {
        LinearPositions positions(first, perColumn, shift, spec.stepBits());
        for (int v = 0; v < height; ++v) storeRun(targets, u, v, width, source.sample(positions.next(perRow)));
        first = {first.x + kPositionsPerRun * perColumn.x, first.y + kPositionsPerRun * perColumn.y};
    }
}

// Perspective warp: 4 points

// The numerators of F and G and their denominator, or a change of them. Running sums of these define the result.
struct Fraction {
    __m128d numerators;
    double denominator;

    Fraction(double f, double g, double below) : numerators(_mm_setr_pd(f, g)), denominator(below) {}

    // Keep the order of these additions: in floating point, computing a position directly by
    // multiplication could round differently.
    void operator+=(const Fraction& change) {
        numerators = _mm_add_pd(numerators, change.numerators);
        denominator += change.denominator;
    }

    // F and G in the two low 32-bit lanes, halves rounded away from zero. A stream can make the denominator 0.
    __m128i rounded() const {
        // The excess over a half makes up for quotients that the reciprocal leaves just below a
        // tie: 2.4999999999999996 still becomes 3.
        constexpr double kJustOverHalf = 0.5000000001;
        __m128d quotients = _mm_mul_pd(numerators, _mm_set1_pd(1.0 / denominator));
        // A numerator of 0 over a denominator of 0 gives NaN, which compares as unordered and is
        // masked to 0. Other numerators give an infinity, which the limits below catch.
        quotients = _mm_and_pd(quotients, _mm_cmpord_pd(quotients, quotients));
        // Gives the half the quotient's sign, so truncation rounds away from zero: -2.5 becomes
        // -3.
        const __m128d half = _mm_or_pd(_mm_and_pd(quotients, _mm_set1_pd(-0.0)), _mm_set1_pd(kJustOverHalf));
        // The conversion returns INT32_MIN for anything out of range, so without the limits a
        // large positive quotient would turn negative.
        quotients = _mm_max_pd(_mm_add_pd(quotients, half), _mm_set1_pd(INT32_MIN));
        return _mm_cvttpd_epi32(_mm_min_pd(quotients, _mm_set1_pd(INT32_MAX)));
    }
};

// The fraction at the block's first sample, and what it gains per column and per row.
struct Projection {
    Fraction first, perColumn, perRow;
};

Projection lumaProjection(const Perspective& p, double x, double y) {
    return {{p.a * x + p.b * y + p.c, p.d * x + p.e * y + p.f, p.g * x + p.h * y + p.scale},
            {p.a, p.d, p.g},
            {p.b, p.e, p.h}};
}

// With x and y in half luma samples, this is (F - half a sample) / 2 for F and for G, with
// numerator and denominator multiplied by 4 to avoid fractions. One chroma sample is four units of
// x or y, hence the factors 8 and 16 in `change`.
Projection chromaProjection(const Perspective& p, double x, double y, double stepsPerSample) {
    // Half a luma sample in warp steps, brought to the common denominator.
    const double centring = (2 * p.scale + p.g * x + p.h * y) * stepsPerSample;
    const auto change = [&](double f, double g, double below) {
        return Fraction(8 * f - 4 * below * stepsPerSample, 8 * g - 4 * below * stepsPerSample, 16 * below);
    };
    return {{4 * p.c - centring + 2 * p.a * x + 2 * p.b * y, 2 * p.d * x + 2 * p.e * y + 4 * p.f - centring,
             4 * (p.g * x + p.h * y) + 8 * p.scale},
            change(p.a, p.d, p.g),
            change(p.b, p.e, p.h)};
}

// The next four positions, in warp steps: x in `low` and y in `high`.
ZYN_INLINE Halves nextFourPoints(Fraction& at, const Fraction& perColumn) {
    // Leaves `at` four columns further on, ready for the next call.
    Vectors<4> points;
    ZYN_UNROLL
    for (__m128i& point : points) {
        point = at.rounded();
        at += perColumn;
    }
    // Turns four pairs of F and G into F0 F1 F2 F3 and G0 G1 G2 G3.
    return interleave64(interleave32(points[0], points[1]).low, interleave32(points[2], points[3]).low);
}

template <size_t Planes>
void warpPerspective(const Warp<Planes>& warp) {
    const Spec& spec = warp.spec;
    const double x = warp.start().x.value, y = warp.start().y.value;
    Projection projection = Warp<Planes>::kLuma ? lumaProjection(spec.perspective, x, y)
                                                : chromaProjection(spec.perspective, x, y, spec.stepsPerSample());
    const auto inSprite = [&](__m128i steps, WrappingInt32 origin) {
        // Brings warp steps to sixteenths, then makes them relative to the sprite's corner.
        return _mm_sub_epi32(_mm_slli_epi32(steps, spec.stepBits()), splat32((16 * origin).value));
    };
    const SourcePlanes<Planes> source = warp.sampler();
    const ZynRect sprite = warp.sprite();
    for (int v = 0; v < warp.block.height; ++v, projection.first += projection.perRow) {
        // Each row starts again from `first`, so the steps past the block's right edge in the last
        // run do not reach the next row.
        Fraction at = projection.first;
        for (ptrdiff_t u = 0; u < warp.block.width; u += kPositionsPerRun) {
            // The two calls must stay in this order, since both advance `at`.
            const Halves left = nextFourPoints(at, projection.perColumn);
            const Halves right = nextFourPoints(at, projection.perColumn);
            const Positions positions{{inSprite(left.low, sprite.x), inSprite(right.low, sprite.x)},
                                      {inSprite(left.high, sprite.y), inSprite(right.high, sprite.y)}};
            storeRun(warp.targets, u, v, warp.block.width, source.sample(positions));
        }
    }
}

template <size_t Planes>
ZynStatus warpBlock(const std::array<Rows<const uint8_t>, Planes>& sources, const TargetPlanes<Planes>& targets,
                    const ZynRect& block, const uint8_t* specBuffer) {
    const Spec* spec = findRecord<Spec>(specBuffer, kWarpTag);
    if (!spec) return zynStatusContextMismatch;
    // An empty block counts as success, but only after the tag has been checked.
    if (block.width < 1 || block.height < 1) return zynStatusOk;
    const Warp<Planes> warp{*spec, sources, targets, block};
    switch (spec->numWarpingPoints) {
        case 0:
        case 1: warpByTranslation(warp); break;
        case 2:
        case 3: warpAffine(warp); break;
        case kPerspectivePoints: warpPerspective(warp); break;
        default: break;
    }
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniWarpLuma_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                    const ZynRect* pDstRect, const uint8_t* pSpec) {
    if (anyNull(pSpec, pSrc, pDst, pDstRect)) return zynStatusNullPointer;
    return warpBlock<1>({{{pSrc, srcStep}}}, {{{pDst, dstStep}}}, *pDstRect, pSpec);
}

ZynStatus zyniWarpChroma_MPEG4_8u_P2R(const uint8_t* pSrcCb, int32_t srcStepCb, const uint8_t* pSrcCr,
                                      int32_t srcStepCr, uint8_t* pDstCb, int32_t dstStepCb, uint8_t* pDstCr,
                                      int32_t dstStepCr, const ZynRect* pDstRect, const uint8_t* pSpec) {
    // The rectangle is in chroma samples and serves both planes.
    if (anyNull(pSpec, pSrcCb, pDstCb, pSrcCr, pDstCr, pDstRect)) return zynStatusNullPointer;
    return warpBlock<2>({{{pSrcCb, srcStepCb}, {pSrcCr, srcStepCr}}}, {{{pDstCb, dstStepCb}, {pDstCr, dstStepCr}}},
                        *pDstRect, pSpec);
}
