// Copies of fixed-size blocks from full- and half-sample positions, for every codec that needs one.
#pragma once

#include "mc/half_pel.h"

namespace zyn {

// Kernels return zynStatusOk, so that an export can end in a jump to one.
template <int Width, int Height, HalfPel Position = HalfPel::none, ZynRoundingControl Rounding = zynRoundTiesUp>
ZYN_INLINE ZynStatus ownCopyHP_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination) {
    HalfPelPredictor<Width, Position> predictor(source, Rounding);
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) store<Width>(destination.next(), predictor.nextRow());
    return zynStatusOk;
}

// The slots of a table of eight kernels: each position under both rounding controls.
ZYN_INLINE constexpr int halfPelSlot(ZynHalfPelFlags flags, ZynRoundingControl rounding) {
    return 2 * (flags & 3) + (rounding & 1);
}
constexpr HalfPel positionOfSlot(int slot) { return halfPelOfFlags(slot / 2); }

// A full-sample position does not round, so its two slots share a kernel.
constexpr ZynRoundingControl roundingOfSlot(int slot) { return slot < 2 ? zynRoundTiesUp : slot % 2; }

template <int Width, int Height>
inline constexpr auto ownCopyHPTable = generateTable<8>([](auto slot) {
    return &ownCopyHP_8u_C1R<Width, Height, positionOfSlot(slot), roundingOfSlot(slot)>;
});

}  // namespace zyn
