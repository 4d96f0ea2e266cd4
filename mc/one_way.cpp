// Motion compensation from one reference.
#include "mc/block_copy.h"
#include "mc/compensation.h"
#include "mc/modes.h"
#include "zynvc/mc.h"

namespace zyn {
namespace {

// By value where that means in registers: copying a record that was just written stalls on its stores.
template <class Value>
using Argument = std::conditional_t<sizeof(Value) <= 16, Value, const Value&>;

// Kernel for one format, height, position and rounding, all fixed at compile time so that the row
// loop has no branches on them. Each pass widens one predicted row to 16 bits, adds one residual
// row and stores the clamped bytes. Pointers are not checked here; compensate() does that first.
template <class Format, int Height, HalfPel Position, ZynRoundingControl Rounding>
ZynStatus ownMC_8u(Rows<const uint8_t> reference, Argument<typename Format::Residual> residualRows,
                   Rows<uint8_t> destination) {
    // nextRow() advances the row pointers, so the kernel needs a copy it may change. A
    // TwoPlaneResidual, two pointers and a step, takes 24 bytes with 64-bit pointers and therefore
    // arrives by const reference.
    auto residual = residualRows;
    HalfPelPredictor<Format::kWidth, Position, Format::kDistance> predictor(reference, Rounding);
    // The three calls may be evaluated in any order, as each moves only its own rows, but all
    // finish before storeSum() writes. A vertical position has then loaded the row below and kept
    // it, so the destination may be the reference itself when both have the same step.
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y)
        storeSum<Format::kWidth>(destination.next(), predictor.nextRowWidened(), residual.nextRow());
    return zynStatusOk;
}

// Slot 2 * oneWaySlot() + rounding.
template <class Format, int Height>
constexpr auto ownMCKernelTable = generateTable<8>([](auto slot) {
    // Prediction types number the positions differently from HalfPel: type 4 is vertical and 8
    // horizontal, while HalfPel has horizontal as 1 and vertical as 2. Slot 5 gives 5 / 2 = 2,
    // type 8, hence horizontal, with rounding 5 % 2 = 1. The type must pass through
    // halfPelOfType(); casting the slot number would swap the two directions.
    return &ownMC_8u<Format, Height, halfPelOfType(forwardTypeOfSlot(slot / 2)), roundingOfSlot(slot)>;
});

// Common path of the exports: check pointers, reduce the type to its position bits, send unusual
// roundings of narrow blocks to the scalar code, and otherwise jump to a kernel from the table.
// The status returned is the kernel's own.
template <class Format, int Height>
ZYN_INLINE ZynStatus compensate(Rows<const uint8_t> reference, typename Format::Residual residual,
                                Rows<uint8_t> destination, ZynMCPredictionType type, ZynRoundingControl rounding) {
    // For a two-plane residual, isNull() covers both the U and the V pointer.
    if (anyNull(reference.first, destination.first) || residual.isNull()) return zynStatusNullPointer;
    // Without the mask, a stray bit in the type would make the comparison with zynMCHalfPelHorVer
    // below fail for a four-sample position.
    type &= zynMCHalfPelHorVer;
    // True for planar widths 4 and 2. The test has to be made at compile time because
    // TwoPlaneResidual has no `rows` member, so this branch would not compile for it.
    if constexpr (Format::kSubtractsRounding) {
        if (outside(rounding, 0, 1))
            return compensateAnyRounding({reference, type}, std::nullopt, residual.rows, destination,
                                         {Format::kWidth, Height}, rounding);
    }
    // Two-sample positions look at the lowest bit of the rounding, while four-sample ones follow
    // the format. A rounding of 2 counts as 0 for Planar<16>, but as 1 for InterleavedFromPlanes
    // at the four-sample position. At a full-sample position either value reaches the same kernel.
    const int tiesDown = type == zynMCHalfPelHorVer ? Format::fourSampleRounding(rounding) : rounding & 1;
    return ownMCKernelTable<Format, Height>[2 * oneWaySlot(type) + tiesDown](reference, residual, destination);
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// At the four-sample position the kernel reads 17 columns and 17 rows of the reference, and the
// same margin of one applies to the other planar sizes.
ZynStatus zyniMC16x16_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                            uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                            ZynRoundingControl roundControl) {
    return compensate<Planar<16>, 16>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                      roundControl);
}

ZynStatus zyniMC16x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                           uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<16>, 8>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                     roundControl);
}

ZynStatus zyniMC8x16_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                           uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 16>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                     roundControl);
}

ZynStatus zyniMC8x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 8>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

ZynStatus zyniMC8x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 4>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

// For this and the other blocks 4 or 2 wide, a rounding outside 0..1 is subtracted as given, where
// wider blocks keep only its lowest bit.
ZynStatus zyniMC4x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 8>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

ZynStatus zyniMC4x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 4>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

ZynStatus zyniMC4x2_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 2>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

ZynStatus zyniMC2x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<2>, 4>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

ZynStatus zyniMC2x2_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                          uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType, ZynRoundingControl roundControl) {
    return compensate<Planar<2>, 2>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                    roundControl);
}

// Eight rows of eight sample pairs. The right neighbour is two bytes on, so each channel is
// averaged with itself, and a horizontal position reads 18 bytes a row.
ZynStatus zyniMC16x8UV_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                             uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                             ZynRoundingControl roundControl) {
    return compensate<Interleaved, 8>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                      roundControl);
}

// Handles interleaved pairs like the export above, although its name does not say so; plain
// 16-wide samples would be averaged with the wrong neighbour.
ZynStatus zyniMC16x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual, int32_t residualStep,
                           uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                           ZynRoundingControl roundControl) {
    return compensate<Interleaved, 4>({pSrcRef, srcStep}, {{pSrcResidual, residualStep}}, {pDst, dstStep}, mcType,
                                      roundControl);
}

// The size counts samples per channel: each row takes eight U and eight V residuals, interleaves
// them and writes 16 bytes.
ZynStatus zyniMC8x8_16s8u_P2C2R(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcU, const int16_t* pSrcV,
                                int32_t srcUVStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                ZynRoundingControl roundControl) {
    return compensate<InterleavedFromPlanes, 8>({pSrcRef, srcStep}, {pSrcU, pSrcV, srcUVStep}, {pDst, dstStep}, mcType,
                                                roundControl);
}

ZynStatus zyniMC8x4_16s8u_P2C2R(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcU, const int16_t* pSrcV,
                                int32_t srcUVStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                ZynRoundingControl roundControl) {
    return compensate<InterleavedFromPlanes, 4>({pSrcRef, srcStep}, {pSrcU, pSrcV, srcUVStep}, {pDst, dstStep}, mcType,
                                                roundControl);
}

// Takes the residual before the reference, the reverse of the exports above, and half-pel flags in
// place of a prediction type.
ZynStatus zyniAdd8x8HP_16s8u_C1RS(const int16_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                  uint8_t* pDst, int32_t dstStep, ZynHalfPelFlags acc, ZynRoundingControl rounding) {
    // Flag 1 is horizontal and becomes type 8; flag 2 is vertical, is halved to 1 and becomes type
    // 4; flags 3 give 12. Other bits of `acc` are dropped.
    const ZynMCPredictionType type =
        (acc & zynHalfPelHor) * zynMCHalfPelHor + (acc & zynHalfPelVer) / 2 * zynMCHalfPelVer;
    return compensate<Planar<8>, 8>({pRef, refStep}, {{pSrc, srcStep}}, {pDst, dstStep}, type, rounding);
}
