// Weighted prediction: ((sample * scale + 16) >> 5) + offset, clipped.
#include "core/simd.h"
#include "zynvc/avs.h"

namespace zyn::avs {
namespace {

struct Weight {
    int32_t scale, offset;
};

// A scale that fits a signed byte: one instruction forms sample * scale + 32 * offset, and saturates only where the
// result clips anyway.
class SmallWeigher {
public:
    // The largest signed byte, as the multiply takes the samples as unsigned bytes and the factors
    // as signed ones.
    static constexpr uint32_t kLargestScale = 127;

    ZYN_INLINE explicit SmallWeigher(Weight weight) : factors_(pairs8(weight.scale, weight.offset)) {}

    ZYN_INLINE __m128i apply(__m128i samples) const {
        // Each sample is paired with 32, so that the offset passes through the same shift by 5.
        // Sample 100 with scale 35 and offset -3 gives 3500 - 96 = 3404, and (3404 + 16) >> 5 =
        // 106, the same as 109 - 3.
        const Halves pairs = interleave8(samples, splat8(32));
        return pack8u({roundShift16<5>(_mm_maddubs_epi16(pairs.low, factors_)),
                       roundShift16<5>(_mm_maddubs_epi16(pairs.high, factors_))});
    }

private:
    __m128i factors_;
};

// Any scale: the rounded high half of 8 * sample times 128 * scale drops just the five bits.
class AnyWeigher {
public:
    ZYN_INLINE explicit AnyWeigher(Weight weight)
        : scale_(_mm_slli_epi16(splat16(weight.scale), 7)), offset_(splat16(weight.offset)) {}

    ZYN_INLINE __m128i apply(__m128i samples) const {
        const Halves words = widen(samples);
        return pack8u({applyToWords(words.low), applyToWords(words.high)});
    }

private:
    ZYN_INLINE __m128i applyToWords(__m128i words) const {
        // The multiply yields (a * b + 2^14) >> 15, and the factors 8 and 128 supply 2^10 of that,
        // which leaves a rounded shift by 5. Sample 100 with scale 200 gives 800 * 25600, hence
        // 625, before the offset is added. Clipping waits until the caller packs to bytes.
        return _mm_add_epi16(_mm_mulhrs_epi16(_mm_slli_epi16(words, 3), scale_), offset_);
    }

    __m128i scale_, offset_;
};

// `height` is a positive multiple of 4.
template <int Width, class Weigher>
ZYN_INLINE ZynStatus ownWeightPrediction_AVS_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination,
                                                    int32_t height, Weight weight) {
    // One vector holds 16 bytes: one row of 16, two of 8 or four of 4. Every width therefore
    // finishes four rows per pass of the outer loop.
    constexpr int kRows = 16 / Width;
    const Weigher weigher(weight);
    // The body runs before the height is tested, so a height of 0 would still write four rows.
    do {
        ZYN_UNROLL
        for (int y = 0; y < 4; y += kRows) {
            storePacked<Width>(destination, weigher.apply(loadPacked<Width>(source)));
            source = source.at(0, kRows);
            destination = destination.at(0, kRows);
        }
    } while ((height -= 4) > 0);
    return zynStatusOk;
}

// A column for each bit of the width.
[[gnu::noinline]] ZynStatus weighAnyBlock(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size,
                                          Weight weight) {
    const auto weighColumn = [&](auto width) {
        // Keeps the bits of the width above this one, which is where the wider columns end. A
        // width of 28 puts the columns of 16, 8 and 4 at x = 0, 16 and 24; a width of 12 has no
        // column of 16 and puts the others at 0 and 8.
        const int x = size.width & -2 * width;
        if (size.width & width)
            ownWeightPrediction_AVS_8u_C1R<width, AnyWeigher>(source.at(x, 0), destination.at(x, 0), size.height,
                                                              weight);
    };
    weighColumn(Constant<16>{});
    weighColumn(Constant<8>{});
    weighColumn(Constant<4>{});
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniWeightPrediction_AVS_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                          int32_t scale, int32_t offset, ZynSize roiSize) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roiSize.height <= 0 || roiSize.height % 4 != 0) return zynStatusSizeError;
    const Rows<const uint8_t> source{pSrc, srcStep};
    const Rows<uint8_t> destination{pDst, dstStep};
    const Weight weight{scale, offset};
    // The cast turns a negative scale into a huge number, so one comparison sends both negative
    // scales and those above 127 to the general path.
    if (uint32_t(scale) <= SmallWeigher::kLargestScale) [[likely]] {
        if (roiSize.width == 8)
            return ownWeightPrediction_AVS_8u_C1R<8, SmallWeigher>(source, destination, roiSize.height, weight);
        if (roiSize.width == 16)
            return ownWeightPrediction_AVS_8u_C1R<16, SmallWeigher>(source, destination, roiSize.height, weight);
    }
    // Widths of 8 and 16 also arrive here when their scale is not small. The upper limit is 16 + 8
    // + 4, the most that one column of each width can cover.
    if (outside(roiSize.width, 4, 28) || roiSize.width % 4 != 0) return zynStatusSizeError;
    return weighAnyBlock(source, destination, roiSize, weight);
}
