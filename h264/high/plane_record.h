// The plane records of the High-profile exports, and their checks.
#pragma once

#include "h264/residual/block_walk.h"
#include "h264/residual/macroblock_arguments.h"
#include "zynvc/h264/high.h"

namespace zyn::h264 {

// Gives the residual code one way to read the two plane record types. Templates take either
// record, while overloads of rangeOf and largestQp settle what differs: the sample type, and
// whether the bit depth is read at all. checkPlanes has to come before the other helpers, because
// they follow pointers that it tests for null. A caller takes the DC block itself and hands it to
// addPlaneResidual, which adds it together with the 4x4 blocks the mask names.
template <class Record>
constexpr bool hasPublishedLayout() {
    // These offsets need pointers of 8 bytes; with smaller ones pSrcDst would not lie at 8 and the
    // assertion below would stop the build.
    return sizeof(Record) == 48 && offsetof(Record, ppCoeffs) == 0 && offsetof(Record, pSrcDst) == 8 &&
           offsetof(Record, srcDstStep) == 16 && offsetof(Record, codedBlockMask) == 20 && offsetof(Record, QP) == 24 &&
           offsetof(Record, levelScale) == 32 && offsetof(Record, transformBypass) == 40 &&
           offsetof(Record, bitDepth) == 44;
}
// One layout serves both records, so the 8-bit one has a bitDepth as well, though rangeOf and
// largestQp leave it unread.
static_assert(hasPublishedLayout<ZynHighReconstructionPlane>() && hasPublishedLayout<ZynHighReconstructionPlane8u>());

template <class Record>
ZYN_INLINE auto rowsOf(const Record& plane) {
    return rowsOfSamples(plane.pSrcDst, plane.srcDstStep);
}

template <class Record>
ZYN_INLINE bool isBypassed(const Record& plane) {
    // Calls the overload that takes a flag and a QP, so this is no recursion.
    return isBypassed(plane.transformBypass, plane.QP);
}

ZYN_INLINE SampleRange<uint16_t> rangeOf(const ZynHighReconstructionPlane& plane) {
    return SampleRange<uint16_t>(plane.bitDepth);
}
ZYN_INLINE SampleRange<uint8_t> rangeOf(const ZynHighReconstructionPlane8u&) { return {}; }

// Each bit beyond eight brings six more QPs.
ZYN_INLINE int32_t largestQp(const ZynHighReconstructionPlane& plane, int32_t at8Bits) {
    // With a limit of 51 at 8 bits, a 10-bit plane may go up to 51 + 6 * 2 = 63.
    return int32_t(at8Bits + 6 * (plane.bitDepth - 8));
}
ZYN_INLINE int32_t largestQp(const ZynHighReconstructionPlane8u&, int32_t at8Bits) { return at8Bits; }

// The depth of the first plane holds for all.
template <class Record, class... Others>
ZYN_INLINE ZynStatus checkPlanes(int32_t largestAt8Bits, const Record* first, const Others*... others) {
    // Stops at the first plane that fails. With no other planes the fold is false, so a single
    // plane works too.
    const auto any = [&](auto fails) { return fails(*first) || (fails(*others) || ...); };
    // The record pointers are tested first, since `any` dereferences them.
    if (anyNull(first, others...) ||
        any([](const Record& plane) { return anyNullWithCursor(plane.ppCoeffs, plane.pSrcDst, plane.levelScale); }))
        return zynStatusNullPointer;
    if (any([](const Record& plane) { return outside(plane.srcDstStep, 1, INT32_MAX); })) return zynStatusStepError;
    const int32_t largest = largestQp(*first, largestAt8Bits);
    if (any([&](const Record& plane) { return outside(plane.QP, 0, largest); })) return zynStatusOutOfRange;
    return zynStatusOk;
}

// Bit 0 of a plane's mask is its DC block, and its 4x4 blocks follow.
template <class Grid, class Record>
ZYN_INLINE auto* takeDcBlock(const Record& plane) {
    // A clear bit gives null and leaves the coefficient pointer untouched.
    return plane.codedBlockMask & 1 ? takeBlock<Grid::kCount>(*plane.ppCoeffs) : nullptr;
}

template <class Grid, class Record>
ZYN_INLINE uint32_t coded4x4(const Record& plane) {
    // The shift binds tighter than the mask. A mask of binary 1011 becomes 101: 4x4 blocks 0 and 2
    // are coded, and the DC bit is gone.
    return plane.codedBlockMask >> 1 & Grid::kAll;
}

// Adds the residual of a plane that has a DC block of its own.
template <class Grid, Leaves Left, class Record, class Coeff, class Sample, class ScaleDc>
ZYN_INLINE void addPlaneResidual(const Record& plane, Coeff* dc, SampleRange<Sample> range, ScaleDc scaleDc) {
    using Lanes = WrappingOf<Coeff>;
    const uint32_t coded = coded4x4<Grid>(plane);
    if (isBypassed(plane))
        addBypassedWithDc<Grid, Leaves::levelsAndDc>(plane.ppCoeffs, rowsOf(plane), dc, coded, range);
    else
        addResidualWithDc<Grid, TransformedResidual<Lanes, 4, Left>>(plane.ppCoeffs, rowsOf(plane), dc, coded, range,
                                                                     scaleDc, plane.levelScale, plane.QP);
}

}  // namespace zyn::h264
