// Motion compensation from a forward and a backward reference.
#include "mc/compensation.h"
#include "mc/modes.h"
#include "zynvc/mc.h"

namespace zyn {
namespace {

// What a kernel needs besides the references. Height and four-sample rounding are run-time fields
// and not template arguments, so blocks of one format share a kernel table whatever their height:
// 8x16, 8x8 and 8x4 all use that of Planar<8>.
template <class Format>
struct TwoWayBlock {
    typename Format::Residual residual;
    Rows<uint8_t> destination;
    // The kernel counts this down by two and stops only at exactly zero, so an odd height or a
    // height of 0 would step past zero and run on beyond the block.
    int height;                             // even
    // Holds 0 or 1, already reduced by the format. It only changes the factor that quarter()
    // multiplies by, whereas a two-sample rounding adds instructions to every row unless it is a
    // constant; that one is therefore a template argument.
    ZynRoundingControl fourSampleRounding;  // costs nothing as a variable
};

// True for a purely horizontal or purely vertical position. A full-sample position averages
// nothing, and the diagonal one averages four samples.
constexpr bool averagesTwo(HalfPel position) { return isHorizontal(position) != isVertical(position); }

// Each row is predicted before it is stored, so the destination may be one of the references.
template <class Format, HalfPel Forward, HalfPel Backward, ZynRoundingControl TwoSampleRounding>
ZynStatus ownMCB_8u(Rows<const uint8_t> forwardRows, Rows<const uint8_t> backwardRows,
                    const TwoWayBlock<Format>& arguments) {
    // The kernel advances the residual and destination rows and counts the height down, so it
    // works on its own copy of the caller's record.
    TwoWayBlock<Format> block = arguments;
    // Chooses the rounding for each reference separately, since one may average two samples while
    // the other averages four. A full-sample position receives the four-sample value too, but its
    // predictor never uses it.
    const auto rounding = [&](HalfPel position) {
        return averagesTwo(position) ? TwoSampleRounding : block.fourSampleRounding;
    };
    // Rounding acts inside each prediction, while the average of the two always rounds up. Forward
    // samples 10 and 11 with rounding 1 give 10, and with a full-sample backward 12 the result is
    // (10 + 12 + 1) >> 1 = 11; with rounding 0 the forward value is 11 and the result 12.
    TwoWayPredictor<Format::kWidth, Forward, Backward, Format::kDistance> predictor(forwardRows, rounding(Forward),
                                                                                    backwardRows, rounding(Backward));
    // The body runs before the height is tested, which suits the smallest blocks: a height of 2
    // takes one pass, and a height of 8 takes four.
    do {
        // Two rows a pass is the largest step that all heights in use, from 2 to 16, can share. In
        // each row the average of both predictions is formed first, then the residual is added and
        // the sum clamped to 0..255.
        ZYN_UNROLL
        for (int row = 0; row < 2; ++row)
            storeSum<Format::kWidth>(block.destination.next(), predictor.nextRowWidened(), block.residual.nextRow());
    } while (block.height -= 2);
    return zynStatusOk;
}

// Slot 2 * twoWaySlot() + rounding. Two slots with no two-sample average share a kernel.
template <class Format>
constexpr auto ownMCBKernelTable = generateTable<32>([](auto slot) {
    // Undoes the slot formula. Slot 19 holds position pair 19 / 2 = 9: forward 9 % 4 = 1 is type
    // 4, vertical; backward 9 / 4 = 2 is type 8, horizontal; and the rounding is 19 % 2 = 1. This
    // must stay the exact inverse of the index computed in compensate().
    constexpr HalfPel kForward = halfPelOfType(forwardTypeOfSlot(slot / 2));
    constexpr HalfPel kBackward = halfPelOfType(backwardTypeOfSlot(slot / 2));
    // If each position is full-sample or four-sample, the template rounding would go unused, so it
    // is fixed at 0. That holds for 4 of the 16 position pairs, leaving 28 distinct kernels for 32
    // slots. The four-sample rounding is not lost, as it arrives in the block record.
    constexpr ZynRoundingControl kRounding = averagesTwo(kForward) || averagesTwo(kBackward) ? slot % 2 : 0;
    return &ownMCB_8u<Format, kForward, kBackward, kRounding>;
});

// Checks the pointers, sends unusual roundings of narrow blocks to the scalar code, and otherwise
// picks a kernel by both positions and the two-sample rounding. The height, a template argument
// here, becomes a run-time field of the record. The types need no masking first, because
// twoWaySlot() and halfPelOfType() each ignore unrelated bits.
template <class Format, int Height>
ZYN_INLINE ZynStatus compensate(Rows<const uint8_t> forward, ZynMCPredictionType forwardType,
                                Rows<const uint8_t> backward, ZynMCPredictionType backwardType,
                                typename Format::Residual residual, Rows<uint8_t> destination,
                                ZynRoundingControl rounding) {
    if (anyNull(forward.first, backward.first, destination.first) || residual.isNull()) return zynStatusNullPointer;
    // Applies to planar widths 4 and 2, whose residual has the `rows` member used here. A rounding
    // of 3 is subtracted in full from both predictions: horizontal samples 10 and 11 give (1 - 3 +
    // 21) / 2 = 9, a value that the kernels cannot produce.
    if constexpr (Format::kSubtractsRounding) {
        if (outside(rounding, 0, 1))
            return compensateAnyRounding({forward, forwardType}, Reference{backward, backwardType}, residual.rows,
                                         destination, {Format::kWidth, Height}, rounding);
    }
    // The slot carries the rounding for two-sample averages and the record the one for four-sample
    // averages. They can differ: a rounding of 2 selects an even slot, yet InterleavedFromPlanes
    // turns it into a four-sample rounding of 1.
    const int slot = 2 * twoWaySlot(forwardType, backwardType) + (rounding & 1);
    return ownMCBKernelTable<Format>[slot](forward, backward,
                                           {residual, destination, Height, Format::fourSampleRounding(rounding)});
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// Each reference has its own step and type, so the margins read differ as well: a four-sample
// position reads 17x17 samples, a full-sample one 16x16.
ZynStatus zyniMC16x16B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                             const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                             const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                             ZynRoundingControl roundControl) {
    return compensate<Planar<16>, 16>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                      {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC16x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                            const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                            const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                            ZynRoundingControl roundControl) {
    return compensate<Planar<16>, 8>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                     {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC8x16B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                            const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                            const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                            ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 16>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                     {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC8x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 8>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC8x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<8>, 4>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

// From this width down, a rounding outside 0..1 takes the scalar path; the wider exports reduce it
// to one bit.
ZynStatus zyniMC4x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 8>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC4x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 4>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

// The smallest height there is, handled by a single pass of the kernel loop.
ZynStatus zyniMC4x2B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<4>, 2>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC2x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<2>, 4>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC2x2B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                           const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                           const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                           ZynRoundingControl roundControl) {
    return compensate<Planar<2>, 2>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                    {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

// Each row is eight interleaved pairs, and horizontal averages use the sample two bytes on, which
// belongs to the same channel.
ZynStatus zyniMC16x8BUV_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                              const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                              const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                              ZynRoundingControl roundControl) {
    return compensate<Interleaved, 8>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                      {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

// Also expects interleaved pairs, like the export above, though the name lacks the UV.
ZynStatus zyniMC16x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                            const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                            const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                            ZynRoundingControl roundControl) {
    return compensate<Interleaved, 4>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                      {{pSrcResidual, residualStep}}, {pDst, dstStep}, roundControl);
}

// References and destination are interleaved, and only the residual comes as separate planes,
// which share one step. Each row joins eight U and eight V values to match the 16 destination
// bytes.
ZynStatus zyniMC8x8B_16s8u_P2C2R(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                 const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                 const int16_t* pSrcU, const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst,
                                 int32_t dstStep, ZynRoundingControl roundControl) {
    return compensate<InterleavedFromPlanes, 8>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                                {pSrcU, pSrcV, srcUVStep}, {pDst, dstStep}, roundControl);
}

ZynStatus zyniMC8x4B_16s8u_P2C2R(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                 const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                 const int16_t* pSrcU, const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst,
                                 int32_t dstStep, ZynRoundingControl roundControl) {
    return compensate<InterleavedFromPlanes, 4>({pSrcRefF, srcStepF}, mcTypeF, {pSrcRefB, srcStepB}, mcTypeB,
                                                {pSrcU, pSrcV, srcUVStep}, {pDst, dstStep}, roundControl);
}
