// Decoding the levels of MPEG-4, H.263 and H.261 blocks.
#include "mpeg4/block_reader.h"
#include "mpeg4/intra_dc.h"
#include "mpeg4/scans.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// Turns the variable-length codes of one block into 64 coefficients. An entry point checks the
// pointers and the cursor, picks the code list, the scan and the position after which events may
// store, and passes them on with a syntax that knows how one event is coded. Forward decoding
// clears the block and then lets readBlock deliver scan positions and levels, which the scan table
// maps to places in the block. Backward decoding has a loop of its own and keeps the levels in
// scan order. Both work on a local ByteBitReader, so the caller's cursor moves only when the
// reader is saved.
constexpr ScanChoice kInterScans = {zynScanZigzag, zynScanAlternateVertical, zynScanNone};

// Report selects what readBlock tells the caller through lastIndex when the events run past the
// block: the MPEG-4 decoders ask for positionReached, the H.263 and H.261 ones for lastStored.
template <Overrun Report, class Syntax>
ZYN_INLINE ZynStatus decodeLevels(ByteBitReader reader, Syntax syntax, int16_t* block, int32_t* lastIndex, int start,
                                  ZynScanOrder scan) {
    const Scan& order = scanTable(scan);
    // Events name only the levels and the runs between them, so the positions that a run skips
    // must be zero beforehand.
    clearBlock(block, start);
    return readBlock<Report>(reader, syntax, start, lastIndex,
                             [&](ptrdiff_t position, Level level) { block[order[position]] = int16_t(level.value()); });
}

// The syntax is a type without state here, so each code list gets its own instance of the reading
// loop.
template <const EventCodeList& Codes>
ZYN_INLINE ZynStatus ownDecodeCoeffs_MPEG4_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex, int start,
                                                 ZynScanOrder scan) {
    return decodeLevels<Overrun::positionReached>(ByteBitReader(cursor), Mpeg4Syntax<Codes>{}, block, lastIndex, start,
                                                  scan);
}

// Reads the reversible codes forwards; ownDecodeCoeffsRVLCBack_MPEG4_1u16s takes the same lists
// from the other end.
template <const EventCodeList& Codes>
ZYN_INLINE ZynStatus ownDecodeCoeffsRVLC_MPEG4_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex,
                                                     int start, ZynScanOrder scan) {
    return decodeLevels<Overrun::positionReached>(ByteBitReader(cursor), ReversibleSyntax<Codes>{}, block, lastIndex,
                                                  start, scan);
}

// Unlike the MPEG-4 syntaxes this one carries a run-time flag, because modified quantisation
// changes how an escaped level is coded.
template <const EventCodeList& Codes>
ZynStatus ownDecodeCoeffs_H263_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex, int start,
                                     ZynScanOrder scan, bool modifiedQuantisation) {
    return decodeLevels<Overrun::lastStored>(ByteBitReader(cursor), H263Syntax<Codes>{modifiedQuantisation}, block,
                                             lastIndex, start, kAnyScanElseNone(scan));
}

ZynStatus ownDecodeCoeffs_H261_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex, int start,
                                     ZynScanOrder scan) {
    return decodeLevels<Overrun::lastStored>(ByteBitReader(cursor), H261Syntax{}, block, lastIndex, start,
                                             kNoneElseZigzag(scan));
}

// The event whose sign is bit 0 of `behind`.
template <const EventCodeList& Codes>
ZYN_INLINE Event eventEndingAt(uint64_t behind) {
    using Syntax = ReversibleSyntax<Codes, Direction::backward>;
    // The shift drops the sign, and the reversal brings the bit just before it to the top, where
    // find expects the first bit read. The backward table is filled with reversed codes to match:
    // a code 110 is looked up as 011.
    const CodeEntry& code = Syntax::Lookup::find(reverseBits(uint32_t(behind >> 1)));
    // An escape has a fixed length, so its bits can be moved to the top of the window and parsed
    // in forward order.
    if (code.length == 0) return Syntax::parseEscape({behind << (64 - Syntax::kEscapeLength), Syntax::kEscapeCode});
    // The length includes the sign bit, which becomes 0 or -1 for the level.
    return {code.length, code.last, code.run, {code.level, -int32_t(behind & 1)}};
}

// Where the events belong is known only once the earliest has been read: they are laid down from position 63, and moved
// when the last event of the block before turns up.
template <const EventCodeList& Codes>
ZynStatus ownDecodeCoeffsRVLCBack_MPEG4_1u16s(ZynByteBitCursor cursor, int16_t* block, int32_t* lastIndex, int start) {
    // start is the position just before the first that an event may fill.
    clearBlock(block, start);
    ByteBitReader reader(cursor);
    int position = 63;
    // The reader is not saved on this path, so the caller's cursor stays where it was. lastIndex
    // receives the provisional position, counted down from 63.
    const auto fail = [&] {
        *lastIndex = position;
        return zynStatusVlcError;
    };

    // Read backwards, the block's final event comes first, so it has to carry the last flag.
    Event event = eventEndingAt<Codes>(reader.windowBehind());
    if (!event.last) return fail();
    do {
        // Length 0 means that no valid event ends here. At position <= start there is no room for
        // another level.
        if (event.length == 0 || position <= start) return fail();
        // There is no scan table: the index is the scan position itself.
        block[position] = int16_t(event.level.value());
        // Steps over this level and over the zeros that its run puts before it.
        position -= event.run + 1;
        reader.skipBack(event.length);
        // An event with the last flag closes the block before this one. It ends the loop and is
        // not skipped, so the saved cursor rests on its final bit.
        event = eventEndingAt<Codes>(reader.windowBehind());
    } while (!event.last);
    // The event that ended the loop must itself be valid. position == start is allowed, as the
    // block is then exactly full.
    if (event.length == 0 || position < start) return fail();

    // Moves the levels down to start + 1 and clears what they leave behind. With start -1, a level
    // 5 of run 0 and before it a level 3 of run 2 lie at 63 and 62, and position ends at 59. The
    // shift by 60 gives 0 0 3 5 at positions 0 to 3, and lastIndex becomes 3.
    std::fill(std::shift_left(block + start + 1, block + 64, position - start), block + 64, 0);
    *lastIndex = 63 - (position - start);
    reader.save();
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn::mpeg4;

ZynStatus zyniDecodeCoeffsInter_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                            int32_t* pLastIndex, int32_t rvlcFlag, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    // The check has to come before any reader is made, since a reader dereferences both of the
    // cursor's pointers at once.
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    const ZynScanOrder order = kInterScans(scan);
    return rvlcFlag ? ownDecodeCoeffsRVLC_MPEG4_1u16s<ownRvlcInter_MPEG4>(cursor, pCoef, pLastIndex, kBeforeDc, order)
                    : ownDecodeCoeffs_MPEG4_1u16s<ownTcoefInter_MPEG4>(cursor, pCoef, pLastIndex, kBeforeDc, order);
}

ZynStatus zyniDecodeCoeffsIntra_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                            int32_t* pLastIndex, int32_t rvlcFlag, int32_t skipDCFlag,
                                            ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    // With skipDCFlag the events begin after the DC, which this call does not decode.
    const int start = skipDCFlag ? kAfterDc : kBeforeDc;
    const ZynScanOrder order = kAnyScanElseNone(scan);
    return rvlcFlag ? ownDecodeCoeffsRVLC_MPEG4_1u16s<ownRvlcIntra_MPEG4>(cursor, pCoef, pLastIndex, start, order)
                    : ownDecodeCoeffs_MPEG4_1u16s<ownTcoefIntra_MPEG4>(cursor, pCoef, pLastIndex, start, order);
}

// Takes no scan: the levels come out in scan order. On entry the cursor must stand on the last bit
// of the block's final event, not behind it.
ZynStatus zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                    int32_t* pLastIndex) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    return ownDecodeCoeffsRVLCBack_MPEG4_1u16s<ownRvlcInter_MPEG4>(cursor, pCoef, pLastIndex, kBeforeDc);
}

// Differs from the inter version in its code list and in that skipDCFlag can keep position 0 out
// of the range to be filled.
ZynStatus zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                    int32_t* pLastIndex, int32_t skipDCFlag) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    return ownDecodeCoeffsRVLCBack_MPEG4_1u16s<ownRvlcIntra_MPEG4>(cursor, pCoef, pLastIndex,
                                                                   skipDCFlag ? kAfterDc : kBeforeDc);
}

ZynStatus zyniDecodeCoeffsInter_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef, int32_t* pLastIndex,
                                           int32_t modQuantFlag, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    return ownDecodeCoeffs_H263_1u16s<ownTcoefInter_MPEG4>(cursor, pCoef, pLastIndex, kBeforeDc, scan, modQuantFlag);
}

ZynStatus zyniDecodeCoeffsIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef, int32_t* pLastIndex,
                                           int32_t advIntraFlag, int32_t modQuantFlag, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    // Advanced intra coding has a code list of its own and sends the DC as an ordinary event.
    // Otherwise intra blocks share the inter list, and their events start after the DC.
    if (advIntraFlag)
        return ownDecodeCoeffs_H263_1u16s<ownTcoefAdvIntra_H263>(cursor, pCoef, pLastIndex, kBeforeDc, scan,
                                                                 modQuantFlag);
    return ownDecodeCoeffs_H263_1u16s<ownTcoefInter_MPEG4>(cursor, pCoef, pLastIndex, kAfterDc, scan, modQuantFlag);
}

ZynStatus zyniDecodeCoeffsInter_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef, int32_t* pLastIndex,
                                           ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    return ownDecodeCoeffs_H261_1u16s(cursor, pCoef, pLastIndex, kBeforeDc, scan);
}

ZynStatus zyniDecodeCoeffsIntra_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef, int32_t* pLastIndex,
                                           ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pCoef, pLastIndex)) return status;
    ByteBitReader reader(cursor);
    // The DC has a code of its own, and kBadIntraDc marks one that is not valid. Refusing it here
    // leaves the caller's cursor unmoved.
    const int dc = readIntraDc(reader);
    if (dc == kBadIntraDc) return refuseIntraDc(pLastIndex);
    // The levels are read by a new reader that starts from the caller's variables. Without this
    // save it would read the DC's bits again as events.
    reader.save();
    pCoef[0] = int16_t(dc);
    return ownDecodeCoeffs_H261_1u16s(cursor, pCoef, pLastIndex, kAfterDc, scan);
}
