// Reconstruction of 4:2:0 chroma of 16-bit samples, and of 4:2:2 chroma of 8-bit and 16-bit samples.
#include "h264/high/plane_record.h"
#include "h264/residual/intra_whole_block.h"

namespace zyn::h264 {
namespace {

// The heights of a macroblock's chroma.
constexpr int k420 = 8, k422 = 16;

// The level scales of 4:2:2 DC blocks.
struct DcScales {
    // Used for 4:2:2 only. The 4:2:0 branch of scaledDc() takes its scale from the plane, so its
    // callers leave these at zero.
    int32_t cb, cr;
};

// The DC levels of 4:2:2 are scaled at a QP of their own, offset from the plane's. The plane's
// levelScale[0] goes with the plain QP, which is why callers pass a separate DC scale for each
// plane.
ZYN_INLINE ScaleShifts shiftsOfDc422(uint32_t qp) { return {qp + kChroma422DcQpOffset, kUnitShiftDc}; }

// Transforms and scales a DC block.
template <int Height, class Record, size_t Count>
ZYN_INLINE Vectors<Count> scaledDc(const Vectors<Count>& levels, const Record& plane, int32_t dcScale) {
    // The four levels of a 2x2 block fit in one vector. The product is shifted up by QP / 6, which
    // is 4 for QP 28, before it is shifted down; the other order would lose low bits that belong
    // in the result.
    if constexpr (Height == k420) {
        const __m128i products = _mm_mullo_epi32(transformDc2x2<Wrapping32>(levels[0]), splat32(plane.levelScale[0]));
        return {_mm_srai_epi32(_mm_slli_epi32(products, int(uint32_t(plane.QP) / 6)), kUnitShiftDc2x2)};
    } else if constexpr (std::is_same_v<Record, ZynHighReconstructionPlane>) {
        // Levels of 32 bits: the eight of a 2x4 block stay at that width through transform and
        // scaling.
        return scaleDc32(transformDc2x4<Wrapping32>(levels), dcScale, shiftsOfDc422(plane.QP));
    } else {
        // Levels of 16 bits: all eight fit in one vector and are transformed at that width. The
        // scaling needs 32 bits, so they are widened into two vectors for it, then narrowed to the
        // single vector that the 16-bit residual path takes.
        const Halves wide = widen16s(transformDc2x4<Wrapping16>(levels)[0]);
        const Vectors<2> values = scaleDc32<2>({wide.low, wide.high}, dcScale, shiftsOfDc422(plane.QP));
        return {truncate16({values[0], values[1]})};
    }
}

// Both DC blocks come first, in case the planes share a cursor.
template <int Height, class Record>
[[gnu::noinline]] ZynStatus addChromaResidual(const Record& cb, const Record& cr, DcScales dcScales) {
    using Grid = BlockGrid<4, 8, Height>;
    // The range of cb serves both planes, so the two records must agree in sample depth.
    const auto range = rangeOf(cb);
    // With a shared cursor the coefficients are consumed as Cb DC, Cr DC, Cb blocks, Cr blocks.
    // Taking the Cr DC after the Cb blocks would read the wrong levels for both planes.
    auto* cbDc = takeDcBlock<Grid>(cb);
    auto* crDc = takeDcBlock<Grid>(cr);
    // The lambda turns the DC levels into the scaled values for the plane's 4x4 blocks. Its `auto`
    // parameter lets the number of vectors follow from the record type and the height.
    addPlaneResidual<Grid, Leaves::residual>(cb, cbDc, range,
                                             [&](const auto& dc) { return scaledDc<Height>(dc, cb, dcScales.cb); });
    addPlaneResidual<Grid, Leaves::residual>(cr, crDc, range,
                                             [&](const auto& dc) { return scaledDc<Height>(dc, cr, dcScales.cr); });
    return zynStatusOk;
}

template <class Record>
ZYN_INLINE ZynStatus checkPair(const Record* const* planes) {
    // The array itself must be tested before its two entries can be read; checkPlanes() then gets
    // the records along with the QP limit for chroma.
    return anyNull(planes) ? zynStatusNullPointer : checkPlanes(kLargestChromaQp, planes[0], planes[1]);
}

template <int Height, class Record>
ZYN_INLINE ZynStatus reconstructInter(const Record* const* planes, DcScales dcScales = {}) {
    // The planes already hold the prediction here, so once the records pass, only the residual is
    // left to add.
    if (const ZynStatus status = checkPair(planes)) return status;
    return addChromaResidual<Height>(*planes[0], *planes[1], dcScales);
}

template <int Height, class Record>
ZYN_INLINE ZynStatus predictAndAdd(const Record& cb, const Record& cr, uint32_t mode, uint32_t upperEdges,
                                   uint32_t lowerEdges, DcScales dcScales) {
    // Prediction overwrites the samples that the residual is then added to, so it has to come
    // first. Each half of the macroblock has its own edge flags, and the sample range is again
    // that of cb.
    const ZynStatus status =
        predictChromaPlanes<Height>(rowsOf(cb), rowsOf(cr), mode, upperEdges, lowerEdges, rangeOf(cb));
    // A failed prediction returns before any DC block is taken, so the coefficient cursors do not
    // move.
    return status ? status : addChromaResidual<Height>(cb, cr, dcScales);
}

template <int Height, class Record>
ZYN_INLINE ZynStatus reconstructIntra(const Record* const* planes, uint32_t mode, uint32_t edgeFlags,
                                      DcScales dcScales = {}) {
    if (const ZynStatus status = checkPair(planes)) return status;
    // Both halves see the same neighbours, so one set of flags is passed twice.
    return predictAndAdd<Height>(*planes[0], *planes[1], mode, edgeFlags, edgeFlags, dcScales);
}

template <int Height, class Record>
ZYN_INLINE ZynStatus reconstructHalves(const Record* const* planes, uint32_t mode, uint32_t upperEdges,
                                       uint32_t lowerEdges, DcScales dcScales = {}) {
    if (const ZynStatus status = checkPair(planes)) return status;
    // Some modes cannot be used with separate halves. They are refused before prediction starts,
    // whatever the edge flags say, and after the records have been checked.
    if (!isOfferedInHalves<Height>(mode)) return zynStatusNeighbourMissing;
    return predictAndAdd<Height>(*planes[0], *planes[1], mode, upperEdges, lowerEdges, dcScales);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

// In the functions for 4:2:0 the DC scale is levelScale[0] of each plane, so they take no scale
// arguments.
ZynStatus zyniReconstructChromaInter4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes) {
    return reconstructInter<k420>(ppPlanes);
}

ZynStatus zyniReconstructChromaIntra4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                             uint32_t chromaMode, uint32_t edgeFlags) {
    return reconstructIntra<k420>(ppPlanes, chromaMode, edgeFlags);
}

ZynStatus zyniReconstructChromaIntraHalf4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                                 uint32_t chromaMode, uint32_t edgeFlagsUpper,
                                                                 uint32_t edgeFlagsLower) {
    return reconstructHalves<k420>(ppPlanes, chromaMode, edgeFlagsUpper, edgeFlagsLower);
}

// The first record is Cb and goes with levelScaleDcU; the second is Cr and goes with
// levelScaleDcV.
ZynStatus zyniReconstructChroma422Inter4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                                int32_t levelScaleDcU, int32_t levelScaleDcV) {
    return reconstructInter<k422>(ppPlanes, {levelScaleDcU, levelScaleDcV});
}

ZynStatus zyniReconstructChroma422Intra4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                                uint32_t chromaMode, uint32_t edgeFlags,
                                                                int32_t levelScaleDcU, int32_t levelScaleDcV) {
    return reconstructIntra<k422>(ppPlanes, chromaMode, edgeFlags, {levelScaleDcU, levelScaleDcV});
}

ZynStatus zyniReconstructChroma422IntraHalf4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                                    uint32_t chromaMode, uint32_t edgeFlagsUpper,
                                                                    uint32_t edgeFlagsLower, int32_t levelScaleDcU,
                                                                    int32_t levelScaleDcV) {
    return reconstructHalves<k422>(ppPlanes, chromaMode, edgeFlagsUpper, edgeFlagsLower,
                                   {levelScaleDcU, levelScaleDcV});
}

// The record type alone selects the 8-bit path: it is deduced from ppPlanes and leads scaledDc()
// to the branch that transforms at 16 bits.
ZynStatus zyniReconstructChroma422Inter4x4_H264High_16s8u_IP2R(const ZynHighReconstructionPlane8u* const* ppPlanes,
                                                               int32_t levelScaleDcU, int32_t levelScaleDcV) {
    return reconstructInter<k422>(ppPlanes, {levelScaleDcU, levelScaleDcV});
}

ZynStatus zyniReconstructChroma422Intra4x4_H264High_16s8u_IP2R(const ZynHighReconstructionPlane8u* const* ppPlanes,
                                                               uint32_t chromaMode, uint32_t edgeFlags,
                                                               int32_t levelScaleDcU, int32_t levelScaleDcV) {
    return reconstructIntra<k422>(ppPlanes, chromaMode, edgeFlags, {levelScaleDcU, levelScaleDcV});
}

ZynStatus zyniReconstructChroma422IntraHalf4x4_H264High_16s8u_IP2R(const ZynHighReconstructionPlane8u* const* ppPlanes,
                                                                   uint32_t chromaMode, uint32_t edgeFlagsUpper,
                                                                   uint32_t edgeFlagsLower, int32_t levelScaleDcU,
                                                                   int32_t levelScaleDcV) {
    // The flags stay in the order upper, lower down to predictChromaPlanes(). Both are plain
    // uint32_t, so the compiler would not notice a swap.
    return reconstructHalves<k422>(ppPlanes, chromaMode, edgeFlagsUpper, edgeFlagsLower,
                                   {levelScaleDcU, levelScaleDcV});
}
