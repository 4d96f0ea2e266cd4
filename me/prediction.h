// Kernels that form the prediction which they compare a block with.
#pragma once

#include "mc/half_pel.h"
#include "mc/modes.h"

namespace zyn {

// The kernels `entry(position)` in the order of oneWaySlot().
template <class Entry>
constexpr auto oneWayTable(Entry entry) {
    return generateTable<4>([=](auto slot) { return entry(Constant<halfPelOfType(forwardTypeOfSlot(slot))>{}); });
}

// The kernels `entry(forward, backward)` in the order of twoWaySlot().
template <class Entry>
constexpr auto twoWayTable(Entry entry) {
    return generateTable<16>([=](auto slot) {
        return entry(Constant<halfPelOfType(forwardTypeOfSlot(slot))>{},
                     Constant<halfPelOfType(backwardTypeOfSlot(slot))>{});
    });
}

// Runs a kernel of a one-way table. A search tries full samples most, so that kernel is reached without a jump.
template <const auto& Kernels, class... Arguments>
ZYN_INLINE ZynStatus runAtPosition(ZynMCPredictionType type, Arguments... arguments) {
    constexpr auto kFullSample = Kernels[0];
    if (type & zynMCHalfPelHorVer) [[unlikely]]
        return Kernels[oneWaySlot(type)](arguments...);
    return kFullSample(arguments...);
}

// The whole of an export that finds one cost.
template <const auto& Kernels, class Sample>
ZYN_INLINE ZynStatus scoreAtPosition(const Sample* current, int32_t currentStep, const Sample* reference,
                                     int32_t referenceStep, int32_t* cost, ZynMCPredictionType type) {
    if (anyNull(current, reference, cost)) return zynStatusNullPointer;
    return runAtPosition<Kernels>(type, Rows<const Sample>{current, currentStep},
                                  Rows<const Sample>{reference, referenceStep}, cost);
}

}  // namespace zyn
