// How prediction types number the slots of kernel tables.
#pragma once

#include "core/basics.h"

namespace zyn {

// A table of four has a slot for each position.
ZYN_INLINE constexpr int oneWaySlot(ZynMCPredictionType type) { return (type & zynMCHalfPelHorVer) >> 2; }

// In a table of sixteen the forward position varies fastest.
ZYN_INLINE constexpr int twoWaySlot(ZynMCPredictionType forward, ZynMCPredictionType backward) {
    return oneWaySlot(forward) + 4 * oneWaySlot(backward);
}

constexpr ZynMCPredictionType forwardTypeOfSlot(int slot) { return slot % 4 * 4; }
constexpr ZynMCPredictionType backwardTypeOfSlot(int slot) { return slot / 4 % 4 * 4; }

}  // namespace zyn
