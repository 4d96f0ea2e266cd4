// Decoding and dequantisation of a block in one pass: ISO/IEC 11172-2, 2.4.4, and ITU-T H.262, 7.2 to 7.4.
#include "core/simd.h"
#include "core/vlc.h"
#include "zynvc/mpeg2.h"

namespace zyn::mpeg2 {
namespace {

// Both are template arguments of the decoder, so the choice between syntaxes and kinds of block is
// settled at compile time and costs no branch per coefficient.
enum class Standard { mpeg1, mpeg2 };
enum class BlockKind { intra, nonIntra };

constexpr int kWindowBits = 33;  // the least that WordBitReader::window() gives

// Stands in for a null weight pointer in MPEG-2 non-intra blocks. A weight of 16 cancels against
// the division by 32: level 3 at scale 4 gives 16 * 4 * 7 / 32 = 14.
constexpr auto kFlatWeights = tabulate<int16_t, 64>([](int) { return 16; });

struct RunLevel {
    ptrdiff_t run, level;
};

// The pointers are borrowed for one call. `scan` turns an index in coding order into a position in
// the block, and `weights` is indexed by that position, not by the scan index.
struct Quantiser {
    const int32_t* scan;
    int32_t scale;
    const int16_t* weights;
};

// Both take the product of a weight, the scale and a level counted in half steps.

// An even value moves one towards zero.
ZYN_INLINE int16_t mpeg1Coefficient(int64_t product) {
    // `sign` is 0 or -1, so the xor and subtraction give the absolute value, and the shift then
    // rounds towards zero for both signs.
    const int64_t sign = product >> 63, magnitude = ((product ^ sign) - sign) >> 4;
    // Zero has to leave here, since (0 - 1) | 1 is -1 and would store a coefficient where there is
    // none.
    if (outside(magnitude, 1, 2048)) return int16_t(magnitude == 0 ? 0 : sign ? -2048 : 2047);
    // 28 becomes 27 | 1 = 27, while 27 becomes 26 | 1 = 27 and so stays. The sign is put back
    // last.
    return int16_t((((magnitude - 1) | 1) ^ sign) - sign);
}

// The division truncates towards zero, which a shift would not do: -48 / 32 is -1, but -48 >> 5 is
// -2. Parity is left to controlMismatch().
ZYN_INLINE int16_t mpeg2Coefficient(int64_t product) {
    const int64_t value = product / 32;
    if (outside(value, INT16_MIN, INT16_MAX)) return value < 0 ? INT16_MIN : INT16_MAX;
    return int16_t(value);
}

// One object decodes one block: the constructor clears it, then readDc() or readFirstCoefficient()
// sets the starting point, readToEndOfBlock() does the rest, and saveCursor() hands back the
// position in the stream. `index_` and `parity_` carry over between these steps, so their order is
// fixed.
template <Standard Syntax, BlockKind Kind>
class BlockDecoder {
public:
    ZYN_INLINE BlockDecoder(const uint32_t* word, int32_t offset, Quantiser quantiser, int16_t* block)
        : bits_(word, offset), quantiser_(quantiser), block_(block) {
        // Later steps write only the coefficients that are coded, and controlMismatch() reads
        // position 63 even if no code reached it, so the zeros must be there first.
        storeBlock(block, Vectors<8>{});
    }

    // The reader works on its own cursor, so the caller's word and offset stay as they were until
    // this call.
    ZYN_INLINE void saveCursor(uint32_t** word, int32_t* offset) const { bits_.save(word, offset); }

    // The steps below return false at a code error.

    // MPEG-1 predicts the dequantised DC, MPEG-2 its level.
    ZYN_INLINE bool readDc(const ZynVlcTable* sizes, int16_t* predictor, int32_t shift) {
        const VlcEntry entry = walkTable(bits_, sizes);
        // An empty MPEG-1 entry gives no bits back, so the cursor reported after such an error can
        // differ from that of MPEG-2.
        if (kMpeg2 || !entry.isEmpty()) bits_.giveBack(entry.spareBits());
        const int size = entry.value();
        // Must come before `size` serves as a table index and a shift count.
        if (outside(size, 0, 32)) return false;
        const uint64_t window = bits_.window();
        bits_.skip(size);
        // All ones if the leading bit is 0, which marks a negative difference. With size 3, the
        // bits 101 give 5 and 010 gives 2 - 7 = -5.
        const auto negative = uint32_t(window >> 63) - 1;
        // The shift is split in two because size 0 would otherwise shift a 64-bit value by 64,
        // which is undefined.
        const uint32_t difference = uint32_t(window >> 32 >> (32 - size)) - (ownBitMaskTable_32u[size] & negative);
        // With a shift of 3 and a difference of -5, an MPEG-1 predictor goes from 1024 to 984. An
        // MPEG-2 predictor goes from 128 to 123, and only the stored coefficient is scaled, to
        // 984.
        const auto predicted = int16_t(*predictor + (kMpeg2 ? difference : difference << shift));
        *predictor = predicted;
        put(0, kMpeg2 ? int16_t(uint32_t(predicted) << (shift & 31)) : predicted);
        return true;
    }

    // A block cannot be empty, so its first code spends the bits of the end of block on run 0, level +1 or -1.
    ZYN_INLINE bool readFirstCoefficient(const ZynVlcTable* table) {
        const uint64_t ahead = bits_.window();
        RunLevel pair;
        if (ahead >> 63) {
            pair = {0, ahead >> 62 & 1 ? -1 : 1};
            bits_.skip(2);
        } else {
            // Element 0 of a table is the width of its first lookup in bits, and the entries
            // follow it.
            const VlcEntry entry{table[1 + (ahead >> (64 - table[0]))]};
            pair = completeCode(entry, table[0] - entry.spareBits(), table);
            // Escapes are resolved by now, so a run out of range is an end of block or no code,
            // and neither may come first.
            if (outside(pair.run, 0, 63)) return false;
        }
        // No coefficient comes before this one, so the run itself is the index, without the + 1 of
        // the later codes.
        index_ = pair.run;
        putLevel(pair.level);
        return true;
    }

    // One window mostly holds a code and all of the next lookup, which then need not wait for a load.
    ZYN_INLINE bool readToEndOfBlock(const ZynVlcTable* table, int32_t* lastIndex) {
        const int width = table[0], lookupShift = 64 - width;
        // A code up to this length leaves at least `width` valid bits in the window. For a width
        // of 9 that is 33 - 9 = 24 bits.
        const auto longestFollowed = unsigned(kWindowBits - width);
        for (uint64_t ahead = bits_.window();;) {
            const VlcEntry entry{table[1 + (ahead >> lookupShift)]};
            const auto length = unsigned(width - entry.spareBits());  // huge for a link
            RunLevel pair = pairOf(entry);
            // The runs that mark the end, the escape and bits that are no code all lead out of the block.
            if (length <= longestFollowed && index_ + pair.run < 63) [[likely]] {
                // Taken before the skip, so the next lookup uses bits already at hand. `ahead`
                // only picks the entry; completeCode() reads from `bits_`, which the skip keeps in
                // step.
                ahead = bits_.window() << length;
                bits_.skip(int(length));
            } else {
                pair = completeCode(entry, int(length), table);
                // Tested before the range, because the end marker is itself a run that leads out
                // of the block.
                if (pair.run == zynVlcRunEndOfBlock) break;
                // On this path `lastIndex` is not written, and the coefficients stored so far
                // remain in the block.
                if (index_ + pair.run >= 63) return false;
                ahead = bits_.window();
            }
            // The 1 counts the coefficient itself: from index 0, a run of 2 leads to index 3.
            index_ += pair.run + 1;
            putLevel(pair.level);
        }
        *lastIndex = int32_t(kMpeg2 && !kIntra ? std::max<ptrdiff_t>(index_, 1) : index_);
        // Has to follow the last put(). It may change position 63 without any effect on
        // `lastIndex`.
        if constexpr (kMpeg2) controlMismatch();
        return true;
    }

private:
    static constexpr bool kMpeg2 = Syntax == Standard::mpeg2, kIntra = Kind == BlockKind::intra;

    // Only MPEG-2 non-intra blocks use the level of the entry whole. The others take its low byte
    // as a signed number.
    ZYN_INLINE static RunLevel pairOf(VlcEntry entry) {
        return {entry.run(), kMpeg2 && !kIntra ? entry.level() : int8_t(entry.level())};
    }

    // Consumes the code whose first lookup gave `entry`, and the fields of an escape. A link has no `length`.
    ZYN_INLINE RunLevel completeCode(VlcEntry entry, int length, const ZynVlcTable* table) {
        // Nothing has been consumed yet, so readCode() can start again from the first bit of the
        // code.
        if (entry.isLink()) [[unlikely]]
            entry = readCode(bits_, table);
        else
            bits_.skip(length);
        if (entry.run() == zynVlcRunEscape) [[unlikely]]
            return readEscape();
        return pairOf(entry);
    }

    ZYN_INLINE RunLevel readEscape() {
        if constexpr (kMpeg2) {
            const uint32_t fields = bits_.read(6 + 12);
            // The shifts extend the sign of the 12-bit level: 0xFFF becomes -1.
            return {int(fields >> 12), int32_t(fields << 20) >> 20};
        } else {
            // The bytes 0 and -128 announce a second one, for levels beyond 127.
            const uint32_t fields = bits_.read(6 + 8);
            const int level = int8_t(fields);
            // After a byte of 0, a second byte of 200 means 200. After -128, a second byte of 56
            // means -256 + 56 = -200.
            return {int(fields >> 8), level % 128 ? level : 2 * level + int(bits_.read(8))};
        }
    }

    ZYN_INLINE void putLevel(int64_t level) {
        const ptrdiff_t position = quantiser_.scan[index_];
        // Non-intra levels move half a step away from zero: 3 becomes 7, -3 becomes -7, and 0
        // stays 0. Intra levels are just doubled.
        const int64_t halfSteps = 2 * level + (kIntra ? 0 : (level > 0) + (level >> 63));
        const int64_t product = int64_t{quantiser_.weights[position]} * quantiser_.scale * halfSteps;
        put(position, kMpeg2 ? mpeg2Coefficient(product) : mpeg1Coefficient(product));
    }

    // The parity holds only if no position is written twice. The index rises with each code, so a
    // scan without repeats ensures that.
    ZYN_INLINE void put(ptrdiff_t position, int16_t value) {
        writeUnaligned(block_ + position, value);
        parity_ ^= value;
    }

    // ITU-T H.262, 7.4.4: makes the sum of the coefficients odd.
    ZYN_INLINE void controlMismatch() {
        // With an even sum the lowest bit flips, so 0 becomes 1, 5 becomes 4 and -3 becomes -4.
        // With an odd sum the value is written back unchanged.
        writeUnaligned(block_ + 63, int16_t(readUnaligned<int16_t>(block_ + 63) ^ (~parity_ & 1)));
    }

    WordBitReader bits_;
    Quantiser quantiser_;
    int16_t* block_;
    ptrdiff_t index_ = 0;  // in the scan, of the last coefficient stored
    int parity_ = 0;       // in bit 0, of the sum of the coefficients
};

template <Standard Syntax>
ZYN_INLINE ZynStatus decodeIntra(uint32_t** word, int32_t* offset, const ZynVlcTable* dcSizes, const ZynVlcTable* pairs,
                                 Quantiser quantiser, int16_t* predictor, int32_t dcShift, int16_t* block,
                                 int32_t* lastIndex) {
    // `word` itself is tested in the first call, and the || keeps `*word` from being read if it is
    // null.
    if (anyNull(word, offset, dcSizes, pairs, quantiser.scan, quantiser.weights, predictor, block, lastIndex) ||
        anyNull(*word))
        return zynStatusNullPointer;
    BlockDecoder<Syntax, BlockKind::intra> decoder(*word, *offset, quantiser, block);
    // A DC error stops the decoding before any coefficient is read. If the error comes later, the
    // predictor has already been updated.
    const bool complete = decoder.readDc(dcSizes, predictor, dcShift) && decoder.readToEndOfBlock(pairs, lastIndex);
    // Also done after a code error, so the caller's cursor moves in that case too.
    decoder.saveCursor(word, offset);
    return complete ? zynStatusOk : zynStatusCodeError;
}

template <Standard Syntax>
ZYN_INLINE ZynStatus decodeNonIntra(uint32_t** word, int32_t* offset, const ZynVlcTable* firstPairs,
                                    const ZynVlcTable* pairs, Quantiser quantiser, int16_t* block, int32_t* lastIndex) {
    // Null weights are an error at this point; a caller that allows them has to replace them
    // beforehand.
    if (anyNull(word, offset, firstPairs, pairs, quantiser.scan, quantiser.weights, block, lastIndex) || anyNull(*word))
        return zynStatusNullPointer;
    BlockDecoder<Syntax, BlockKind::nonIntra> decoder(*word, *offset, quantiser, block);
    const bool complete = decoder.readFirstCoefficient(firstPairs) && decoder.readToEndOfBlock(pairs, lastIndex);
    decoder.saveCursor(word, offset);
    return complete ? zynStatusOk : zynStatusCodeError;
}

}  // namespace
}  // namespace zyn::mpeg2

using namespace zyn::mpeg2;

ZynStatus zyniReconstructDCTBlockIntra_MPEG1_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                 const ZynVlcTable* pDcSizeTable, const ZynVlcTable* pCoeffTable,
                                                 const int32_t* pScan, int32_t QP, const int16_t* pWeights,
                                                 int16_t* pDcPredictor, int16_t* pBlock, int32_t* pLastIndex) {
    // MPEG-1 has a fixed DC step of 8, whereas the MPEG-2 function takes the shift from its
    // caller.
    constexpr int kDcShift = 3;
    return decodeIntra<Standard::mpeg1>(ppBitStream, pOffset, pDcSizeTable, pCoeffTable, {pScan, QP, pWeights},
                                        pDcPredictor, kDcShift, pBlock, pLastIndex);
}

ZynStatus zyniReconstructDCTBlockIntra_MPEG2_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                 const ZynVlcTable* pDcSizeTable, const ZynVlcTable* pCoeffTable,
                                                 const int32_t* pScan, int32_t QP, const int16_t* pWeights,
                                                 int16_t* pDcPredictor, int32_t dcShift, int16_t* pBlock,
                                                 int32_t* pLastIndex) {
    return decodeIntra<Standard::mpeg2>(ppBitStream, pOffset, pDcSizeTable, pCoeffTable, {pScan, QP, pWeights},
                                        pDcPredictor, dcShift, pBlock, pLastIndex);
}

ZynStatus zyniReconstructDCTBlock_MPEG1_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                            const ZynVlcTable* pFirstCoeffTable, const ZynVlcTable* pCoeffTable,
                                            const int32_t* pScan, int32_t QP, const int16_t* pWeights, int16_t* pBlock,
                                            int32_t* pLastIndex) {
    return decodeNonIntra<Standard::mpeg1>(ppBitStream, pOffset, pFirstCoeffTable, pCoeffTable, {pScan, QP, pWeights},
                                           pBlock, pLastIndex);
}

ZynStatus zyniReconstructDCTBlock_MPEG2_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                            const ZynVlcTable* pFirstCoeffTable, const ZynVlcTable* pCoeffTable,
                                            const int32_t* pScan, int32_t QP, const int16_t* pWeights, int16_t* pBlock,
                                            int32_t* pLastIndex) {
    return decodeNonIntra<Standard::mpeg2>(ppBitStream, pOffset, pFirstCoeffTable, pCoeffTable,
                                           {pScan, QP, pWeights ? pWeights : kFlatWeights.data()}, pBlock, pLastIndex);
}
