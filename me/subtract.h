// The residual of an 8x8 block together with its cost.
#pragma once

#include "me/differences.h"

namespace zyn {

// Writes source - reference and returns the sum of its magnitudes.
ZYN_INLINE uint32_t ownSubSAD8x8_8u16s_C1R(Rows<const uint8_t> source, Rows<const uint8_t> reference,
                                           Rows<int16_t> differences) {
    __m128i sum = zero();
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) {
        const __m128i samples = load<8>(source.next()), predicted = load<8>(reference.next());
        store<16>(differences.next(), subtractBytes(samples, predicted).low);
        sum = addSad(sum, samples, predicted);
    }
    return uint32_t(_mm_cvtsi128_si32(sum));
}

}  // namespace zyn
