// Encoding the levels of MPEG-4, H.263 and H.261 blocks. A syntax writes one event; one walk serves them all.
#include <bit>

#include "mpeg4/code_lists.h"
#include "mpeg4/intra_dc.h"
#include "mpeg4/scans.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// Turns the levels of a block into variable-length codes at the caller's bit position. An entry
// point checks the arguments and picks a syntax, a code list and a scan. Events then finds the
// levels through a 64-bit mask of scan positions and walks it from the lowest bit, handing each
// run and level to the syntax. The syntax takes the code from a CodeBook or builds an escape, and
// puts it into a ByteBitWriter. The writer has to be saved at the end, after at least one bit, or
// the caller's cursor does not move.
constexpr ScanChoice kInterScans = {zynScanNone, zynScanAlternateVertical, zynScanZigzag};
constexpr ScanChoice kIntraScans = {zynScanNone, zynScanAlternateHorizontal, zynScanZigzag};

// The codes of a list by their events.
template <const EventCodeList& Codes>
class CodeBook {
public:
    // The codes of one run are taken to cover every level from 1 up to the largest, so a single
    // comparison decides. A listed event is the expected case.
    ZYN_INLINE static bool has(bool last, size_t run, int magnitude) {
        return __builtin_expect(magnitude <= ownLmax_MPEG4<Codes>[last][run], true);
    }

    // The code and its sign bit.
    ZYN_INLINE static Field field(bool last, size_t run, int magnitude, bool negative) {
        // Valid only if has() is true for the event: a larger magnitude would land among the codes
        // of another run.
        const Entry entry = kTables.entries[kTables.beforeRun[last][run] + size_t(magnitude)];
        return {uint32_t(entry.bits | negative), entry.length};
    }

private:
    // The bits leave bit 0 free for the sign, and the length already counts it.
    struct Entry {
        uint16_t bits, length;
    };

    // Counted at compile time to give the table its size.
    static constexpr int kCodes = [] {
        int count = 0;
        Codes.forEach([&](EventCode) { ++count; });
        return count;
    }();

    // Entry 0 stays empty, because the first code goes to entry 1.
    struct Tables {
        std::array<std::array<uint8_t, 64>, 2> beforeRun;  // the entry before that of level 1
        std::array<Entry, kCodes + 1> entries;
    };

    static constexpr Tables kTables = [] {
        Tables tables{};
        uint8_t count = 0;
        Codes.forEach([&](EventCode code) {
            // Relies on the order of the list: the codes of one run must follow one another with
            // levels 1, 2, 3 and so on. If 12 codes come before run 1, beforeRun is 12 and its
            // level 2 is found at entry 14.
            if (code.level == 1) tables.beforeRun[code.last][code.run] = count;
            tables.entries[++count] = {uint16_t(code.bits << 1), uint16_t(code.length + 1)};
        });
        return tables;
    }();
};

ZYN_INLINE void put(ByteBitWriter& writer, Field field) { writer.write(field.bits, field.length); }

// ISO/IEC 14496-2, 7.4.1.3: the first of a listed code, one with a level offset, one with a run offset, a full event.
template <const EventCodeList& Codes>
struct Mpeg4Syntax {
    using Book = CodeBook<Codes>;

    // Called only for events without a code, so magnitude is above levelOffset. The forms are
    // tried in the order given above.
    ZYN_INLINE static Field escape(bool last, int run, int level) {
        const int magnitude = std::abs(level), levelOffset = ownLmax_MPEG4<Codes>[last][run];
        // The remainder must itself have a code, that is, lie in 1..levelOffset. If the largest
        // level is 12, a level of -15 goes as the code of -3. A run without codes has offset 0 and
        // never passes.
        if (magnitude <= 2 * levelOffset)
            return kEscape.then(0b0, 1).then(Book::field(last, run, magnitude - levelOffset, level < 0));
        // A level that has no code even at run 0 has none at all, so this test comes before the
        // lookup by magnitude.
        if (Book::has(last, 0, magnitude)) {
            const int runOffset = ownRmax_MPEG4<Codes>[last][magnitude] + 1;
            // The reduced run must again be one with a code. If the longest run is 26, the offset
            // is 27, and run 30 goes as run 3.
            if (run < 2 * runOffset)
                return kEscape.then(0b10, 2).then(Book::field(last, run - runOffset, magnitude, level < 0));
        }
        // Spells everything out: last, run and a signed level of 12 bits, with a 1 as marker on
        // either side of the level.
        return kEscape.then(0b11, 2).then(last, 1).then(run, 6).then(1, 1).then(level, 12).then(1, 1);
    }

    ZYN_INLINE static void write(ByteBitWriter& writer, bool last, int run, int level) {
        const int magnitude = std::abs(level);
        put(writer,
            Book::has(last, run, magnitude) ? Book::field(last, run, magnitude, level < 0) : escape(last, run, level));
    }
};

template <const EventCodeList& Codes>
struct ReversibleSyntax {
    using Book = CodeBook<Codes>;

    ZYN_INLINE static void write(ByteBitWriter& writer, bool last, int run, int level) {
        const int magnitude = std::abs(level);
        if (Book::has(last, run, magnitude)) return put(writer, Book::field(last, run, magnitude, level < 0));
        // Unlike the full event of Mpeg4Syntax this one carries the magnitude, in 11 bits. The
        // sign follows at the very end, where the listed codes have it too, so that a reader
        // coming from behind meets it first.
        const Field event = kReversibleEscape.then(last, 1).then(run, 6).then(1, 1).then(magnitude, 11).then(1, 1);
        put(writer, event.then(0, 4).then(level < 0, 1));
    }
};

template <const EventCodeList& Codes>
struct H263Syntax {
    using Book = CodeBook<Codes>;
    // Allows levels that do not fit the eight bits of the escape.
    bool modifiedQuantisation;

    ZYN_INLINE void write(ByteBitWriter& writer, bool last, int run, int level) const {
        const int magnitude = std::abs(level);
        if (Book::has(last, run, magnitude)) return put(writer, Book::field(last, run, magnitude, level < 0));
        // kExtendedLevel is negative, and its magnitude is the first that needs the longer form.
        // It takes the place of the level in the 8-bit field to announce that form.
        const bool extended = modifiedQuantisation && magnitude >= -kExtendedLevel;
        put(writer, kEscape.then(last, 1).then(run, 6).then(extended ? kExtendedLevel : level, 8));
        // The low five bits come first, then the upper six: 200 goes as 8 and then 6, since 200 =
        // 6 * 32 + 8.
        if (extended) put(writer, Field{}.then(level, 5).then(level >> 5, 6));
    }
};

struct H261Syntax {
    using Book = CodeBook<ownTcoef_H261>;

    // Levels 6 and 7 of run 1 and level 5 of run 2 go as escapes, although they have codes.
    static constexpr auto kLargestLevel = tabulate<uint8_t, 64>([](int run) {
        return run == 1 ? 5 : run == 2 ? 4 : ownLmax_MPEG4<ownTcoef_H261>[0][run];
    });

    // The last flag has no place in this syntax, as a block is closed by a code of its own.
    ZYN_INLINE static void write(ByteBitWriter& writer, bool /*last*/, int run, int level) {
        const int magnitude = std::abs(level);
        // Compares with kLargestLevel rather than with has(), so that the exceptions above go as
        // escapes.
        put(writer, magnitude <= kLargestLevel[run] ? Book::field(false, run, magnitude, level < 0)
                                                    : kH261Escape.then(run, 6).then(level, 8));
    }
};

// Bit p is set where scan position p holds a level.
uint64_t levelMask(const int16_t* block, ZynScanOrder scan) {
    // The levels are narrowed with saturation, which keeps every nonzero level nonzero: 256
    // becomes 127, where dropping the upper byte would make it 0. The bytes can then be shuffled
    // into scan order four vectors at a time. Without a matching scan they keep the order of the
    // block.
    const Vectors<8> words = loadBlock<8>(block);
    Vectors<4> bytes;
    ZYN_UNROLL
    for (size_t i = 0; i < 4; ++i) bytes[i] = _mm_packs_epi16(words[2 * i], words[2 * i + 1]);
    if (scan == zynScanZigzag) [[likely]]
        bytes = reorder<ownScanZigzag_8u>(bytes);
    else if (scan == zynScanAlternateVertical)
        bytes = reorder<ownScanAltVertical_8u>(bytes);
    else if (scan == zynScanAlternateHorizontal)
        bytes = reorder<ownScanAltHorizontal_8u>(bytes);
    uint64_t zeros = 0;
    ZYN_UNROLL
    for (size_t i = 0; i < 4; ++i) zeros |= zeroMask8(bytes[i]) << 16 * i;
    // zeroMask8 marks the zeros, 16 positions for each vector, so the complement marks the levels.
    return ~zeros;
}

// The first `count` levels of a block from scan position `first` on, or as many as there are.
class Events {
public:
    // The two shifts clear the positions below first, and next_ starts there too, so a DC that is
    // left out does not lengthen the first run.
    ZYN_INLINE Events(const int16_t* block, ZynScanOrder scan, int first, int count)
        : block_(block), order_(scanTable(scan)), next_(first), positions_(levelMask(block, scan) >> first << first) {
        // Drops levels from the end of the scan until count remain: 10110 in binary with a count
        // of 2 loses its top bit and becomes 00110. With fewer levels than count nothing is
        // dropped.
        for (int surplus = std::popcount(positions_) - count; surplus > 0; --surplus)
            positions_ ^= std::bit_floor(positions_);
    }

    ZYN_INLINE int size() const { return std::popcount(positions_); }

    // Writes all but the final `spared` events, none of them marked as the last.
    template <class Syntax>
    ZYN_INLINE void writeAllBut(int spared, ByteBitWriter& writer, Syntax syntax) {
        // If there are no more than `spared` events, nothing is written.
        for (int count = size() - spared; count > 0; --count) writeNext(false, writer, syntax);
    }

    template <class Syntax>
    ZYN_INLINE void writeNext(bool last, ByteBitWriter& writer, Syntax syntax) {
        // Needs at least one event left, because the count of trailing zeros is undefined for 0.
        const int position = __builtin_ctzll(positions_);
        syntax.write(writer, last, position - next_, block_[order_[position]]);
        // Clears the lowest set bit, the event just written.
        positions_ &= positions_ - 1;
        next_ = position + 1;
    }

private:
    // Borrowed from the caller: the levels are read only when their events are written.
    const int16_t* block_;
    const Scan& order_;
    int next_;  // the scan position from which the next run counts
    // The events still to be written, one bit for each scan position.
    uint64_t positions_;
};

// Events comes by value, so the walk uses up a copy.
template <class Syntax>
ZYN_INLINE ZynStatus writeBlock(ZynByteBitCursor cursor, Syntax syntax, Events events, bool markLast) {
    // A block without levels leaves the stream and the cursor alone. Both writeNext and the save
    // below need at least one event.
    if (events.size() == 0) return zynStatusOk;
    ByteBitWriter writer(cursor);
    events.writeAllBut(1, writer, syntax);
    events.writeNext(markLast, writer, syntax);
    writer.save();
    return zynStatusOk;
}

template <class Syntax>
ZynStatus ownEncodeCoeffs_MPEG4_16s1u(const int16_t* block, ZynByteBitCursor cursor, int count, int first,
                                      ZynScanOrder scan) {
    const Events events(block, scan, first, count);
    // The final event is marked as last only if the block holds at least `count` levels from
    // `first` on. With fewer it goes out unmarked.
    return writeBlock(cursor, Syntax{}, events, events.size() == count);
}

// Marks the final event as last whether or not `count` levels were found.
template <const EventCodeList& Codes>
ZynStatus ownEncodeCoeffs_H263_16s1u(const int16_t* block, ZynByteBitCursor cursor, int count, int first,
                                     ZynScanOrder scan, bool modifiedQuantisation) {
    return writeBlock(cursor, H263Syntax<Codes>{modifiedQuantisation},
                      Events(block, kAnyScanElseNone(scan), first, count), true);
}

// Position 0 counts as a level, and is not sent as an event, in an intra block and when it has the short first code.
ZynStatus ownEncodeCoeffs_H261_16s1u(const int16_t* block, ZynByteBitCursor cursor, int count, ZynScanOrder scan,
                                     bool intra) {
    // The count passed in includes position 0 when that is sent separately, so it is taken off
    // before the events are chosen. An intra DC counts even if it is 0.
    const int first = intra || std::abs(block[0]) == 1;
    Events events(block, kNoneElseZigzag(scan), first, count - first);
    ByteBitWriter writer(cursor);
    if (intra)
        writeIntraDc(writer, block[0]);
    else if (first == 1)
        put(writer, Field{1, 1}.then(block[0] < 0, 1));
    events.writeAllBut(0, writer, H261Syntax{});
    // Sent even when there are no events, so the writer always has a bit to save and no test for
    // an empty block is needed.
    put(writer, kH261EndOfBlock);
    writer.save();
    return zynStatusOk;
}

// The count must be at least 1, so a caller has to leave out blocks without levels. largestCount
// is smaller where the DC is not among them.
ZYN_INLINE ZynStatus checkArguments(const int16_t* block, ZynByteBitCursor cursor, int count, int largestCount = 64) {
    if (const ZynStatus status = cursor.check(block)) return status;
    return outside(count, 1, largestCount) ? zynStatusOutOfRange : zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn::mpeg4;

ZynStatus zyniEncodeCoeffsInter_MPEG4_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                            int32_t nonZeroCount, int32_t rvlcFlag, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount)) return status;
    // Both instances have the same signature, so the choice comes down to a function pointer and
    // one common call.
    const auto encode = rvlcFlag ? ownEncodeCoeffs_MPEG4_16s1u<ReversibleSyntax<ownRvlcInter_MPEG4>>
                                 : ownEncodeCoeffs_MPEG4_16s1u<Mpeg4Syntax<ownTcoefInter_MPEG4>>;
    return encode(pCoef, cursor, nonZeroCount, 0, kInterScans(scan));
}

ZynStatus zyniEncodeCoeffsIntra_MPEG4_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                            int32_t nonZeroCount, int32_t rvlcFlag, int32_t skipDCFlag,
                                            ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    const int first = skipDCFlag != 0;
    // Without the DC only 63 positions remain, and nonZeroCount must not include it.
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount, 64 - first)) return status;
    const auto encode = rvlcFlag ? ownEncodeCoeffs_MPEG4_16s1u<ReversibleSyntax<ownRvlcIntra_MPEG4>>
                                 : ownEncodeCoeffs_MPEG4_16s1u<Mpeg4Syntax<ownTcoefIntra_MPEG4>>;
    return encode(pCoef, cursor, nonZeroCount, first, kIntraScans(scan));
}

ZynStatus zyniEncodeCoeffsInter_H263_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                           int32_t nonZeroCount, int32_t modQuantFlag, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount)) return status;
    return ownEncodeCoeffs_H263_16s1u<ownTcoefInter_MPEG4>(pCoef, cursor, nonZeroCount, 0, scan, modQuantFlag);
}

ZynStatus zyniEncodeCoeffsIntra_H263_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                           int32_t nonZeroCount, int32_t advIntraFlag, int32_t modQuantFlag,
                                           ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount)) return status;
    // Advanced intra coding sends the DC as an event from its own list. Otherwise the events start
    // at position 1 with the inter list, and this call does not write the DC.
    if (advIntraFlag)
        return ownEncodeCoeffs_H263_16s1u<ownTcoefAdvIntra_H263>(pCoef, cursor, nonZeroCount, 0, scan, modQuantFlag);
    return ownEncodeCoeffs_H263_16s1u<ownTcoefInter_MPEG4>(pCoef, cursor, nonZeroCount, 1, scan, modQuantFlag);
}

ZynStatus zyniEncodeCoeffsInter_H261_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                           int32_t nonZeroCount, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount)) return status;
    // For an inter block position 0 gets special treatment only when its level is 1 or -1.
    return ownEncodeCoeffs_H261_16s1u(pCoef, cursor, nonZeroCount, scan, false);
}

ZynStatus zyniEncodeCoeffsIntra_H261_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                           int32_t nonZeroCount, ZynScanOrder scan) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = checkArguments(pCoef, cursor, nonZeroCount)) return status;
    // nonZeroCount includes the DC here, so a block with nothing but its DC passes 1.
    return ownEncodeCoeffs_H261_16s1u(pCoef, cursor, nonZeroCount, scan, true);
}
