// Decoding MPEG-4, H.263 and H.261 blocks and dequantising each level as it is stored.
#include "mpeg4/block_reader.h"
#include "mpeg4/intra_dc.h"
#include "mpeg4/quantiser.h"
#include "mpeg4/scans.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// Alternate horizontal and zynScanNone both fall back to zigzag here, so scanTable() is given an
// index inside kScans whatever the caller passes.
constexpr ScanChoice kInterScans = {zynScanZigzag, zynScanAlternateVertical, zynScanZigzag};
// Takes the three real scans as they are; zynScanNone and unknown values become zigzag.
constexpr ScanChoice kAdvancedIntraScans = {zynScanZigzag, zynScanAlternateHorizontal, zynScanZigzag};

// `size` with the sign of `level`, limited to -highest - 1..highest.
ZYN_INLINE int16_t limitedLike(Level level, int32_t size, int32_t highest) {
    // With a sign of 0 or -1, the sum and the exclusive or negate without a branch, and a single
    // minimum limits both ends. For a highest of 2047, a negative size 5 gives 4 ^ -1 = -5, and a
    // negative size 3000 gives 2047 ^ -1 = -2048.
    return int16_t(std::min(size + level.sign, highest) ^ level.sign);
}

// Stores only the positions that are decoded, so the caller must have cleared the block. With
// `start` at kAfterDc, a DC that is already in place stays there.
template <class Syntax>
ZYN_INLINE ZynStatus reconstructUniform(ByteBitReader reader, Syntax syntax, int16_t* block, int32_t* lastIndex,
                                        int start, const Scan& order, int qp, int32_t highest) {
    // Level 3 becomes 3 * 10 + 5 = 35 at QP 5, and 3 * 12 + 5 = 41 at QP 6.
    const int step = 2 * qp, offset = oddQp(qp);
    return readBlock(reader, syntax, start, lastIndex, [&](ptrdiff_t position, Level level) {
        block[order[position]] = limitedLike(level, level.magnitude * step + offset, highest);
    });
}

// These two clear position 0 even when they start after it.
ZYN_INLINE ZynStatus ownReconstructCoeffs_H263_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex,
                                                     int start, int qp) {
    clearBlock(block);
    return reconstructUniform(ByteBitReader(cursor), H263Syntax<ownTcoefInter_MPEG4>{false}, block, lastIndex, start,
                              ownScanZigzag_8u, qp, kLargestCoefficient_H263);
}

ZynStatus ownReconstructCoeffsModQuant_H263_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex,
                                                  int start, int qp) {
    clearBlock(block);
    // A level of 0 has to bypass the formula, which would turn it into oddQp(QP), for instance 5
    // at QP 6.
    return readBlock(ByteBitReader(cursor), H263Syntax<ownTcoefInter_MPEG4>{true}, start, lastIndex,
                     [&](ptrdiff_t position, Level level) {
                         // An extended level can be 0.
                         const int32_t size = level.magnitude ? level.magnitude * 2 * qp + oddQp(qp) : 0;
                         block[ownScanZigzag_8u[position]] = int16_t(level.signedLike(size));
                     });
}

// The DC is decoded like the other levels, from kBeforeDc on. No odd offset is added, so level -3
// at QP 5 gives -30 and a level of 0 needs no special case.
ZynStatus ownReconstructCoeffsAdvIntra_H263_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex,
                                                  const Scan& order, int qp, bool modifiedQuantisation) {
    clearBlock(block);
    return readBlock(
        ByteBitReader(cursor), H263Syntax<ownTcoefAdvIntra_H263>{modifiedQuantisation}, kBeforeDc, lastIndex,
        [&](ptrdiff_t position, Level level) { block[order[position]] = int16_t(level.value() * 2 * qp); });
}

ZYN_INLINE ZynStatus ownReconstructCoeffsInter_MPEG4_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex,
                                                           const Scan& order, const ZynQuantInvSpec_MPEG4& spec,
                                                           int qp) {
    constexpr Mpeg4Syntax<ownTcoefInter_MPEG4> kSyntax;
    const ByteBitReader reader(cursor);
    // At 8 bits this is (1 << 11) - 1 = 2047. The depth is the table's index, so checkQuantiser()
    // must have accepted the spec first.
    const int32_t highest = clipRange(spec).highest[0];
    clearBlock(block);
    // Without a matrix the uniform rule applies, and no mismatch control follows it.
    if (!spec.matrixPresent)
        return reconstructUniform(reader, kSyntax, block, lastIndex, kBeforeDc, order, qp, highest);

    int parity = 0;
    const ZynStatus status = readBlock(reader, kSyntax, kBeforeDc, lastIndex, [&](ptrdiff_t position, Level level) {
        const size_t place = order[position];
        // Only the magnitude is divided and the sign comes afterwards, so quotients are cut
        // towards zero on both sides: level -1 at QP 4 and weight 17 gives 3 * 4 * 17 / 16 = 12,
        // stored as -12. The weight is found by its place in the block, not by the scan position.
        const uint32_t size = uint32_t(2 * level.magnitude + 1) * uint32_t(qp) * spec.matrix[place] / 16;
        block[place] = limitedLike(level, int32_t(size), highest);
        // Uses the value after limiting, since mismatch control concerns what is stored. Bit 0 of
        // the exclusive or equals bit 0 of the sum, for negative values too, and cleared positions
        // do not change it.
        parity ^= block[place];
    });
    // Stored values 35 and 13 have the even sum 48, so bit 0 of position 63 is flipped; 35 and -12
    // sum to 23 and leave it alone.
    if (status == zynStatusOk) controlMismatch(block, parity);
    return status;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniReconstructCoeffsInter_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                int32_t* pLastIndex, int32_t QP) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    // Pointers and QP are checked before the block is cleared, so a call refused for its arguments
    // leaves the coefficients as they were.
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    clearBlock(pCoef);
    return reconstructUniform(ByteBitReader(cursor), H261Syntax{}, pCoef, pLastIndex, kBeforeDc, ownScanZigzag_8u, QP,
                              kLargestCoefficient_H263);
}

ZynStatus zyniReconstructCoeffsIntra_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                int32_t* pLastIndex, int32_t QP) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    clearBlock(pCoef);
    // One reader takes the DC and then goes on to the levels. The clearing comes before the DC is
    // stored, and the levels start after it, so nothing overwrites it.
    ByteBitReader reader(cursor);
    const int dc = readIntraDc(reader);
    if (dc == kBadIntraDc) return refuseIntraDc(pLastIndex);
    pCoef[0] = int16_t(dc * kIntraDcStep);
    return reconstructUniform(reader, H261Syntax{}, pCoef, pLastIndex, kAfterDc, ownScanZigzag_8u, QP,
                              kLargestCoefficient_H263);
}

ZynStatus zyniReconstructCoeffsInter_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                int32_t* pLastIndex, int32_t QP, int32_t modQuantFlag) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    return modQuantFlag ? ownReconstructCoeffsModQuant_H263_1u16s(cursor, pCoef, pLastIndex, kBeforeDc, QP)
                        : ownReconstructCoeffs_H263_1u16s(cursor, pCoef, pLastIndex, kBeforeDc, QP);
}

ZynStatus zyniReconstructCoeffsIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                int32_t* pLastIndex, int32_t codedFlag, int32_t QP,
                                                int32_t advIntraFlag, ZynScanOrder scan, int32_t modQuantFlag) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    // In this mode the DC is among the levels, so readIntraDc() must not run first.
    if (advIntraFlag)
        return ownReconstructCoeffsAdvIntra_H263_1u16s(cursor, pCoef, pLastIndex, scanTable(kAdvancedIntraScans(scan)),
                                                       QP, modQuantFlag);

    ByteBitReader reader(cursor);
    const int dc = readIntraDc(reader);
    // The block is still untouched at this point, because the helpers below do the clearing.
    if (dc == kBadIntraDc) return refuseIntraDc(pLastIndex);
    // The helpers build their own reader from the cursor, so the position after the DC has to be
    // written back first, or they would take the DC's bits for levels.
    reader.save();
    ZynStatus status = zynStatusOk;
    // No helper runs on this path, so position 0 is the only coefficient written.
    if (!codedFlag)
        *pLastIndex = kAfterDc;
    else if (modQuantFlag)
        status = ownReconstructCoeffsModQuant_H263_1u16s(cursor, pCoef, pLastIndex, kAfterDc, QP);
    else
        status = ownReconstructCoeffs_H263_1u16s(cursor, pCoef, pLastIndex, kAfterDc, QP);
    // Has to come after the helpers, which clear position 0. The DC is stored even if the levels
    // after it failed to decode.
    pCoef[0] = int16_t(dc * kIntraDcStep);
    return status;
}

ZynStatus zyniReconstructCoeffsInter_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                 int32_t* pLastIndex, int32_t rvlcFlag, ZynScanOrder scan,
                                                 const uint8_t* pSpec, int32_t QP) {
    const ZynScanOrder order = kInterScans(scan);
    if (rvlcFlag) {
        // Reversible codes take two passes: the levels are decoded into the block, then
        // dequantised in place. The spec and QP go to the second pass only, so the stream has been
        // read before they are looked at.
        const ZynStatus status =
            zyniDecodeCoeffsInter_MPEG4_1u16s(ppBitStream, pBitPos, pCoef, pLastIndex, rvlcFlag, order);
        return status == zynStatusOk ? zyniQuantInvInter_MPEG4_16s_C1I(pCoef, 63, pSpec, QP) : status;
    }
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    // Must precede findRecord(), which reads the tag through this pointer.
    if (anyNull(pSpec)) return zynStatusNullPointer;
    const auto* spec = findRecord<ZynQuantInvSpec_MPEG4>(pSpec, kInverseInterTag);
    // Also turns the null that findRecord() returns for a foreign tag into a context mismatch, so
    // `*spec` below is valid.
    if (const ZynStatus status = checkQuantiser(spec, QP)) return status;
    return ownReconstructCoeffsInter_MPEG4_1u16s(cursor, pCoef, pLastIndex, scanTable(order), *spec, QP);
}
