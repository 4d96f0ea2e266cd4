// The brightness change of a sprite.
#include "core/spans.h"
#include "mpeg4/wrapping.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// `scale` counts 1024ths and fits 16 signed bits.
void scaleBrightness(Rows<uint8_t> plane, ZynSize size, int scale) {
    // The bias is added before the shift by 10, so the quotient rounds instead of truncating. With
    // scale 1536 a sample of 101 gives 155136 + 520, which shifts down to 152.
    constexpr int kBias = 520;
    // Each sample is paired with a constant 1, so that one multiply-add yields sample * scale +
    // kBias in 32 bits.
    const auto scaleWords = [weights = pairs16(scale, kBias)](__m128i samples) {
        const Halves pairs = interleave16(samples, splat16(1));
        return pack16s({_mm_srai_epi32(_mm_madd_epi16(pairs.low, weights), 10),
                        _mm_srai_epi32(_mm_madd_epi16(pairs.high, weights), 10)});
    };
    for (int y = 0; y < size.height; ++y) {
        for (ptrdiff_t x = 0; x < size.width; x += 16) {
            // What is left of the row, which may be more than 16; in the last step it may be
            // fewer.
            const int count = int(size.width - x);
            const Halves samples = widen(loadUpTo<16>(plane[y] + x, count));
            storeUpTo<16>(plane[y] + x, count, pack8u({scaleWords(samples.low), scaleWords(samples.high)}));
        }
    }
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniChangeSpriteBrightness_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t width, int32_t height,
                                                   int32_t brightnessChange) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(brightnessChange, -112, 1648)) return zynStatusOutOfRange;
    // A scale of 1024 would map every sample to itself, so the plane can stay untouched.
    if (brightnessChange == 0) return zynStatusOk;
    // A change of 50 gives 1024 + 512 = 1536. Near the lower limit the scale turns negative, and
    // pack8u then clamps the results to 0.
    const int scale = 1024 + WrappingInt32(brightnessChange * 1024).divideRounded(100).value;
    scaleBrightness({pSrcDst, srcDstStep}, {width, height}, scale);
    return zynStatusOk;
}
