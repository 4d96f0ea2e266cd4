// The forms of the prediction-error kernels, which every build of them shares.
// Kernels return zynStatusOk, so that an export can end in a jump to one.
#pragma once

#include "mc/modes.h"

namespace zyn {

// Of one channel, the second output is the prediction itself and may be null. Of interleaved pairs, the outputs are the
// differences of the first and of the second channel.
using OneWayDiffKernel = ZynStatus(Rows<const uint8_t> reference, Rows<const uint8_t> current, Rows<int16_t> first,
                                   Rows<int16_t> second, ZynRoundingControl rounding);

using TwoWayDiffKernel = ZynStatus(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                   Rows<const uint8_t> current, Rows<int16_t> differences, ZynRoundingControl rounding);

using TwoWayPairsDiffKernel = ZynStatus(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                        Rows<const uint8_t> current, Rows<int16_t> differencesU,
                                        Rows<int16_t> differencesV, ZynRoundingControl rounding);

// A one-way table for one channel has four slots for each position; the second of them also writes the prediction.
ZYN_INLINE constexpr int oneWayDiffSlot(ZynMCPredictionType type, bool keepsPrediction) {
    return (type & zynMCHalfPelHorVer) + keepsPrediction;
}
constexpr ZynMCPredictionType typeOfOneWayDiffSlot(int slot) { return slot & zynMCHalfPelHorVer; }

}  // namespace zyn
