// Differences between a block and its motion-compensated prediction.
#include "me/get_diff.h"

#include "zynvc/me.h"

namespace zyn {
namespace {

// Shared body of the one-way exports for one channel. It rejects null inputs, picks the kernel for
// this block size from the type, and passes on that kernel's status. `prediction` is left out of
// the null check because null is a valid choice there: it means that the caller wants the
// differences alone.
template <int Width, int Height>
ZYN_INLINE ZynStatus oneWay(Rows<const uint8_t> current, Rows<const uint8_t> reference, Rows<int16_t> differences,
                            Rows<int16_t> prediction, ZynMCPredictionType type, ZynRoundingControl rounding) {
    if (anyNull(current.first, reference.first, differences.first)) return zynStatusNullPointer;
    // The slot carries two choices: the masked type gives the position and the added 0 or 1 says
    // whether the prediction is stored. A full-sample type gives slot 0 with a null prediction and
    // slot 1 otherwise.
    const int slot = oneWayDiffSlot(type, prediction.first != nullptr);
    // Kernels take the reference before the current block, the reverse of the exports. Both are
    // rows of the same type, so the compiler would accept them swapped and the differences would
    // change sign. Masking keeps `rounding` to the 0 or 1 that the kernels require.
    return ownGetDiffTable<Width, Height>[slot](reference, current, differences, prediction, rounding & 1);
}

// Shared body of the two-way exports for one channel. The slot arrives ready made, since it joins
// two types, and it depends on no pointer, so working it out before the null check does no harm.
// There is no optional output here, so null in any of the four pointers ends the call before a
// sample is read.
template <int Width, int Height>
ZYN_INLINE ZynStatus twoWay(Rows<const uint8_t> current, Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                            int slot, Rows<int16_t> differences, ZynRoundingControl rounding) {
    if (anyNull(current.first, forward.first, backward.first, differences.first)) return zynStatusNullPointer;
    // The table belongs to one block size and has a kernel for each pairing of a forward with a
    // backward position, 4 x 4 = 16 in all. The current block comes third, after both references.
    return ownGetDiffBTable<Width, Height>[slot](forward, backward, current, differences, rounding & 1);
}

// Shared body of the one-way exports for interleaved pairs. Only the height varies, as a row is
// always eight pairs, 16 bytes. Both outputs are required: `v` holds the differences of the second
// channel, whereas the fourth rows of oneWay() are a prediction that may be absent.
template <int Height>
ZYN_INLINE ZynStatus oneWayPairs(Rows<const uint8_t> current, Rows<const uint8_t> reference, Rows<int16_t> u,
                                 Rows<int16_t> v, ZynMCPredictionType type, ZynRoundingControl rounding) {
    if (anyNull(current.first, reference.first, u.first, v.first)) return zynStatusNullPointer;
    // This table has just four kernels, one for each position, so it is indexed by oneWaySlot()
    // and not by oneWayDiffSlot(), whose slots lie four apart.
    return ownGetDiff8xHC2P2Table<Height>[oneWaySlot(type)](reference, current, u, v, rounding & 1);
}

// Two-way counterpart of oneWayPairs(), with five pointers that must all be set. The slot is
// numbered as in twoWay(), but it indexes a table of kernels that part the two channels.
template <int Height>
ZYN_INLINE ZynStatus twoWayPairs(Rows<const uint8_t> current, Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                 int slot, Rows<int16_t> u, Rows<int16_t> v, ZynRoundingControl rounding) {
    if (anyNull(current.first, forward.first, backward.first, u.first, v.first)) return zynStatusNullPointer;
    return ownGetDiff8xHBC2P2Table<Height>[slot](forward, backward, current, u, v, rounding & 1);
}

}  // namespace
}  // namespace zyn

using namespace zyn;

// `pDstPredictor` may be null, and `dstPredictorStep` then has no effect. Otherwise the prediction
// is stored as 16-bit values beside the differences, and adding the two gives back the current
// samples.
ZynStatus zyniGetDiff16x16_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                    int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep, int16_t* pDstPredictor,
                                    int32_t dstPredictorStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    // Each pointer is braced together with its own step, so a step paired with the wrong pointer
    // would still compile.
    return oneWay<16, 16>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep},
                          {pDstPredictor, dstPredictorStep}, mcType, rounding);
}

// Each of the eight rows yields sixteen 16-bit differences, 32 bytes, which storeWords() writes as
// two vectors.
ZynStatus zyniGetDiff16x8_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                   int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep, int16_t* pDstPredictor,
                                   int32_t dstPredictorStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWay<16, 8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep},
                         {pDstPredictor, dstPredictorStep}, mcType, rounding);
}

// Width comes first in the template arguments, so this is eight samples across and sixteen rows
// down.
ZynStatus zyniGetDiff8x16_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                   int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep, int16_t* pDstPredictor,
                                   int32_t dstPredictorStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWay<8, 16>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep},
                         {pDstPredictor, dstPredictorStep}, mcType, rounding);
}

// Eight differences fill one vector, so a row of output is a single 16-byte store.
ZynStatus zyniGetDiff8x8_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep, int16_t* pDstPredictor,
                                  int32_t dstPredictorStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWay<8, 8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep},
                        {pDstPredictor, dstPredictorStep}, mcType, rounding);
}

// The four rows equal the unroll factor of the kernel's loop.
ZynStatus zyniGetDiff8x4_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                  int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep, int16_t* pDstPredictor,
                                  int32_t dstPredictorStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWay<8, 4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiff, dstDiffStep},
                        {pDstPredictor, dstPredictorStep}, mcType, rounding);
}

// Each reference has its own step and type, so one may lie at a full-sample position while the
// other is interpolated. The prediction itself cannot be requested.
ZynStatus zyniGetDiff16x16B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                     int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                     int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                     int32_t dstDiffStep, ZynRoundingControl rounding) {
    return twoWay<16, 16>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                          twoWaySlot(mcTypeF, mcTypeB), {pDstDiff, dstDiffStep}, rounding);
}

// `mcTypeF` must stay the first argument of twoWaySlot(), because the table is built with the
// forward position first.
ZynStatus zyniGetDiff16x8B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                    int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                    int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                    int32_t dstDiffStep, ZynRoundingControl rounding) {
    return twoWay<16, 8>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                         twoWaySlot(mcTypeF, mcTypeB), {pDstDiff, dstDiffStep}, rounding);
}

// The same sixteen pairings of positions as for the other sizes, compiled for eight columns and
// sixteen rows.
ZynStatus zyniGetDiff8x16B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                    int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                    int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                    int32_t dstDiffStep, ZynRoundingControl rounding) {
    return twoWay<8, 16>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                         twoWaySlot(mcTypeF, mcTypeB), {pDstDiff, dstDiffStep}, rounding);
}

// One `rounding` serves the whole two-way prediction; there is no separate one for each reference.
ZynStatus zyniGetDiff8x8B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                   int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                   int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                   int32_t dstDiffStep, ZynRoundingControl rounding) {
    return twoWay<8, 8>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                        twoWaySlot(mcTypeF, mcTypeB), {pDstDiff, dstDiffStep}, rounding);
}

// The smallest two-way block of one channel: 32 differences, each from -255 to 255.
ZynStatus zyniGetDiff8x4B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                   int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                   int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                   int32_t dstDiffStep, ZynRoundingControl rounding) {
    return twoWay<8, 4>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                        twoWaySlot(mcTypeF, mcTypeB), {pDstDiff, dstDiffStep}, rounding);
}

// The 8 in the width counts pairs: a row reads 16 interleaved bytes and writes eight differences
// to each of the two outputs.
ZynStatus zyniGetDiff8x8_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                    int32_t srcRefStep, int16_t* pDstDiffU, int32_t dstDiffUStep, int16_t* pDstDiffV,
                                    int32_t dstDiffVStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWayPairs<8>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiffU, dstDiffUStep},
                          {pDstDiffV, dstDiffVStep}, mcType, rounding);
}

// Four rows of eight pairs, so 32 differences go to each channel's output.
ZynStatus zyniGetDiff8x4_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                    int32_t srcRefStep, int16_t* pDstDiffU, int32_t dstDiffUStep, int16_t* pDstDiffV,
                                    int32_t dstDiffVStep, ZynMCPredictionType mcType, ZynRoundingControl rounding) {
    return oneWayPairs<4>({pSrcCur, srcCurStep}, {pSrcRef, srcRefStep}, {pDstDiffU, dstDiffUStep},
                          {pDstDiffV, dstDiffVStep}, mcType, rounding);
}

// Both references are interleaved like the current block, while the outputs are separate, each
// with a step of its own.
ZynStatus zyniGetDiff8x8B_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                     int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                     int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiffU,
                                     int32_t dstDiffUStep, int16_t* pDstDiffV, int32_t dstDiffVStep,
                                     ZynRoundingControl rounding) {
    return twoWayPairs<8>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                          twoWaySlot(mcTypeF, mcTypeB), {pDstDiffU, dstDiffUStep}, {pDstDiffV, dstDiffVStep}, rounding);
}

// The template argument is the height alone, here four rows, since the pairs kernels fix the
// width.
ZynStatus zyniGetDiff8x4B_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                     int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                     int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiffU,
                                     int32_t dstDiffUStep, int16_t* pDstDiffV, int32_t dstDiffVStep,
                                     ZynRoundingControl rounding) {
    return twoWayPairs<4>({pSrcCur, srcCurStep}, {pSrcRefF, srcRefFStep}, {pSrcRefB, srcRefBStep},
                          twoWaySlot(mcTypeF, mcTypeB), {pDstDiffU, dstDiffUStep}, {pDstDiffV, dstDiffVStep}, rounding);
}
