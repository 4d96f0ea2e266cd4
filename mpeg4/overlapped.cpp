// Overlapped block motion compensation (ITU-T H.263, Annex F.3).
#include "mc/block_copy.h"
#include "mpeg4/quarter_sample.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// At every place the three add up to 8.
using Weights = uint8_t[8][8];
// The sum of 8 lets the blend normalise with a shift by 3 and leaves a sample unchanged where all
// predictions agree. A change to one table must be balanced in another: the top left corner has 4
// + 2 + 2.
constexpr Weights ownOBMCWeightCur_MPEG4 = {
    {4, 5, 5, 5, 5, 5, 5, 4}, {5, 5, 5, 5, 5, 5, 5, 5}, {5, 5, 6, 6, 6, 6, 5, 5}, {5, 5, 6, 6, 6, 6, 5, 5},
    {5, 5, 6, 6, 6, 6, 5, 5}, {5, 5, 6, 6, 6, 6, 5, 5}, {5, 5, 5, 5, 5, 5, 5, 5}, {4, 5, 5, 5, 5, 5, 5, 4}};
constexpr Weights ownOBMCWeightTopBottom_MPEG4 = {
    {2, 2, 2, 2, 2, 2, 2, 2}, {1, 1, 2, 2, 2, 2, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 2, 2, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}};
// Not the transpose of the table above: at row 1, column 1 this one holds 2 and the other 1.
constexpr Weights ownOBMCWeightLeftRight_MPEG4 = {
    {2, 1, 1, 1, 1, 1, 1, 2}, {2, 2, 1, 1, 1, 1, 2, 2}, {2, 2, 1, 1, 1, 1, 2, 2}, {2, 2, 1, 1, 1, 1, 2, 2},
    {2, 2, 1, 1, 1, 1, 2, 2}, {2, 2, 1, 1, 1, 1, 2, 2}, {2, 2, 1, 1, 1, 1, 2, 2}, {2, 1, 1, 1, 1, 1, 1, 2}};

// The weight of a block's sample, counted row by row. In a macroblock each weight serves 2x2 samples.
template <int Side>
constexpr int weightOf(const Weights& weights, int sample) {
    // Scales row and column to the 8x8 table. With Side 16, sample 37 is row 2, column 5, and
    // takes the weight at row 1, column 2.
    return weights[sample / Side * 8 / Side][sample % Side * 8 / Side];
}

template <int Side>
constexpr auto kOwnWeights = tabulate<int16_t, Side * Side>([](int i) {
    return weightOf<Side>(ownOBMCWeightCur_MPEG4, i);
});

// Weights for left or right and for above or below alternate, in the order in which blend
// interleaves the samples. They are signed bytes because _mm_maddubs_epi16 takes its second
// operand as signed.
template <int Side>
constexpr auto kNeighbourWeights = tabulate<int8_t, 2 * Side * Side>([](int i) {
    return weightOf<Side>(i % 2 ? ownOBMCWeightTopBottom_MPEG4 : ownOBMCWeightLeftRight_MPEG4, i / 2);
});

// Each predictor makes at least the `Width` x `Height` samples from (x, y) of a block, in their place.

struct HalfSamplePredictor {
    Rows<const uint8_t> reference;
    ZynRoundingControl rounding;

    template <int Width, int Height>
    void predict(ZynMotionVector vector, Rows<uint8_t> block, int x, int y) const {
        // The low bit of each component picks the interpolation, and the arithmetic shift rounds
        // down to match: dx = -3 becomes column -2 plus one half, which is -1.5.
        const int slot = halfPelSlot((vector.dx & 1) + 2 * (vector.dy & 1), rounding);
        ownCopyHPTable<Width, Height>[slot](reference.at(x + (vector.dx >> 1), y + (vector.dy >> 1)), block.at(x, y));
    }
};

// The filter mirrors at the block's edges, so a half can only be had from the whole.
struct QuarterSamplePredictor {
    Rows<const uint8_t> reference;
    ZynRoundingControl rounding;

    // Ignores the requested part and writes all 8x8 samples from the block's origin, so it suits
    // only Side 8 and needs a buffer for the whole block. A dx of -5 splits into column -2 plus
    // three quarters.
    template <int Width, int Height>
    void predict(ZynMotionVector vector, Rows<uint8_t> block, int /*x*/, int /*y*/) const {
        ownCopyQP_MPEG4_8u_C1R<8, 8>(reference.at(vector.dx >> 2, vector.dy >> 2), block,
                                     (vector.dx & 3) + 4 * (vector.dy & 3), rounding);
    }
};

// Blocks without gaps between their rows. Of a neighbour's prediction only the half on its side counts.
struct Predictions {
    // Each pointer is to the origin of a whole block, even where only half of it was predicted.
    // Several may point to the same block.
    const uint8_t *own, *left, *right, *above, *below;
};

template <int Side>
void blend(const Predictions& from, Rows<uint8_t> destination) {
    // Each mask bit selects two samples. 0xF0 takes the right 8 of one 16-sample row, while 0xCC
    // takes the right 4 in each of the two 8-sample rows that share a vector.
    constexpr int kRightHalves = Side == 16 ? 0xF0 : 0xCC, kRowsPerVector = 16 / Side;
    for (int i = 0; i < Side * Side; i += 16, destination = destination.at(0, kRowsPerVector)) {
        const __m128i sideways = _mm_blend_epi16(load<16>(from.left + i), load<16>(from.right + i), kRightHalves);
        const __m128i upright = load<16>((i < Side * Side / 2 ? from.above : from.below) + i);
        const Halves own = widen(load<16>(from.own + i)), neighbours = interleave8(sideways, upright);
        // Weighs eight samples. With own 100, left 60 and above 20 in the top left corner, the sum
        // is 400 + 120 + 40 = 560, and the result 70. Sums reach at most 8 * 255 = 2040, so 16
        // bits suffice.
        const auto weigh = [](__m128i samples, __m128i pairs, int first) {
            return roundShift16<3>(
                _mm_add_epi16(_mm_mullo_epi16(samples, load<16>(&kOwnWeights<Side>[first])),
                              _mm_maddubs_epi16(pairs, load<16>(&kNeighbourWeights<Side>[2 * first]))));
        };
        storePacked<Side>(destination,
                          pack8u({weigh(own.low, neighbours.low, i), weigh(own.high, neighbours.high, i + 8)}));
    }
}

template <int Side, class Predictor>
ZynStatus predictOverlapped(Predictor predictor, Rows<uint8_t> destination, const ZynMotionVector* own,
                            const ZynMotionVector* left, const ZynMotionVector* right, const ZynMotionVector* above,
                            const ZynMotionVector* below) {
    if (anyNull(predictor.reference.first, destination.first, own, left, right, above, below))
        return zynStatusNullPointer;
    constexpr int kHalf = Side / 2;
    // The half of a neighbour's block that was not predicted may stay uninitialised. The blend can
    // load it, but its masks and its choice of rows discard it.
    alignas(16) uint8_t blocks[5][Side * Side];
    // This must come before the neighbours, which may be given this block in place of their own.
    predictor.template predict<Side, Side>(*own, {blocks[0], Side}, 0, 0);
    const auto half = [&](auto width, ZynMotionVector vector, uint8_t* block, int x, int y) -> const uint8_t* {
        // An equal vector would predict the same samples again, so the finished block is shared.
        if (vector.dx == own->dx && vector.dy == own->dy) return blocks[0];
        // The height follows from the width, as either half has Side * kHalf samples: for Side 16,
        // 8x16 at the sides and 16x8 above and below.
        predictor.template predict<width, Side * kHalf / width>(vector, {block, Side}, x, y);
        return block;
    };
    constexpr Constant<kHalf> kNarrow;
    constexpr Constant<Side> kWide;
    blend<Side>({blocks[0], half(kNarrow, *left, blocks[1], 0, 0), half(kNarrow, *right, blocks[2], kHalf, 0),
                 half(kWide, *above, blocks[3], 0, 0), half(kWide, *below, blocks[4], 0, kHalf)},
                destination);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

// Vectors count half samples, and pSrc is where a zero vector points in the reference. All five
// vectors are required, and a null one is refused before anything is written.
ZynStatus zyniOBMC8x8HP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                     const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                     const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                     const ZynMotionVector* pMVBelow, ZynRoundingControl rounding) {
    return predictOverlapped<8>(HalfSamplePredictor{{pSrc, srcStep}, rounding}, {pDst, dstStep}, pMVCur, pMVLeft,
                                pMVRight, pMVAbove, pMVBelow);
}

// Vectors count quarter samples here. The rounding control goes to the interpolation only and does
// not alter the blend.
ZynStatus zyniOBMC8x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                     const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                     const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                     const ZynMotionVector* pMVBelow, ZynRoundingControl rounding) {
    return predictOverlapped<8>(QuarterSamplePredictor{{pSrc, srcStep}, rounding}, {pDst, dstStep}, pMVCur, pMVLeft,
                                pMVRight, pMVAbove, pMVBelow);
}

// One vector per side serves the full 16 samples of that edge, and the 8x8 weights are stretched
// to fit.
ZynStatus zyniOBMC16x16HP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                       const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                       const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                       const ZynMotionVector* pMVBelow, ZynRoundingControl rounding) {
    return predictOverlapped<16>(HalfSamplePredictor{{pSrc, srcStep}, rounding}, {pDst, dstStep}, pMVCur, pMVLeft,
                                 pMVRight, pMVAbove, pMVBelow);
}
