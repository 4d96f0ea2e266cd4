// CAVLC decoding of residual blocks (ITU-T H.264, 9.2).
#include <bit>

#include "core/vlc.h"
#include "h264/residual/cavlc.h"
#include "zynvc/h264/entropy.h"

namespace zyn::h264 {
namespace {

// The magnitude above which each suffixLength grows; 6 never does.
constexpr uint32_t ownCAVLCSuffixThresholds[] = {0, 3, 6, 12, 24, 48, UINT32_MAX};

// A 4:2:0 DC block that holds only a trailing one, by the three bits after its sign.
struct FastCode {
    // position is the raster index of the one within its block, and bits counts all that is
    // consumed: token, sign and total_zeros.
    uint8_t position, bits;
};
// The index is three bits, of which a short total_zeros code uses only the first, so its entry
// repeats. The code 01 fills 010 and 011, both {1, 4}: one bit of token, one of sign and two of
// total_zeros.
constexpr FastCode ownCAVLCChromaDcFastCodes[] = {{3, 5}, {2, 5}, {1, 4}, {1, 4}, {0, 3}, {0, 3}, {0, 3}, {0, 3}};

// With a longer level_prefix, levelCode would not fit 32 bits.
constexpr int kLongestPrefix = 34;

// Either reader below can return a pair that no block can have; decode() refuses it before writing
// anything.
struct CoeffToken {
    int totalCoeff, trailingOnes;
};

// Bits that start no code come back as a TotalCoeff of 240, which fits no block.
ZYN_INLINE CoeffToken readCoeffToken(WordBitReader& bits, const ZynVlcTable* table) {
    const VlcEntry entry = readCode(bits, table);
    return {entry.level() & 0xFF, entry.run()};
}

// From nC = 8 the token is six bits: TotalCoeff - 1, then TrailingOnes.
ZYN_INLINE CoeffToken readFixedCoeffToken(WordBitReader& bits) {
    // Read like the others, this code would be one coefficient with three trailing ones, which
    // cannot be, so it is free to mean an empty block.
    constexpr int kEmptyBlock = 0b000011;
    const int code = int(bits.read(6));
    // For example, 000101 is two coefficients with one trailing one.
    return code == kEmptyBlock ? CoeffToken{0, 0} : CoeffToken{(code >> 2) + 1, code & 3};
}

// levelCode of 9.2.2.1. False if the prefix is too long.
ZYN_INLINE bool readLevelCode(WordBitReader& bits, int suffixLength, uint32_t& levelCode) {
    const uint64_t window = bits.window();
    // A 1 among the top 14 bits means a prefix of 13 or less, for which the suffix is exactly
    // suffixLength bits long.
    if (window >> (64 - 14)) [[likely]] {
        // With the 1 that ends the prefix, the code reads as 2^suffixLength + level_suffix.
        const int prefix = std::countl_zero(window), length = prefix + 1 + suffixLength;
        // The leading 1 already adds 2^suffixLength, hence prefix - 1. For 0011 with suffixLength
        // 1, the prefix is 2 and the code reads as 3, so levelCode is 3 + (1 << 1) = 5. With
        // prefix 0 the unsigned term wraps, and the sum wraps back.
        levelCode = uint32_t(window >> (64 - length)) + (uint32_t(prefix - 1) << suffixLength);
        bits.skip(length);
        return true;
    }

    constexpr int kRest = kLongestPrefix + 1 - 14;
    bits.skip(14);
    // Fourteen zeros are already skipped, so the width of the next 21 bits gives the rest of the
    // prefix. A 1 at once is width 21 and prefix 14; 21 zeros are width 0 and prefix 35, which is
    // refused.
    const int prefix = kLongestPrefix + 1 - int(std::bit_width(bits.peek(kRest)));
    if (prefix > kLongestPrefix) return false;
    bits.skip(prefix + 1 - 14);
    // The ranges join up. From suffixLength 0, prefix 14 has a 4-bit suffix and covers 14 to 29,
    // prefix 15 has 12 bits and covers 30 to 4125, and prefix 16 starts at 30 + 8192 - 4096 =
    // 4126.
    if (prefix == 14)
        levelCode = (14 << suffixLength) + bits.read(suffixLength ? suffixLength : 4);
    else
        levelCode = (15 << std::max(suffixLength, 1)) + bits.read(prefix - 3) + (1u << (prefix - 3)) - 4096;
    return true;
}

// The non-zero coefficients, from the highest scan index down. False if a prefix is too long.
template <class Coeff>
ZYN_INLINE bool ownDecodeCAVLCLevels_H264(WordBitReader& bits, CoeffToken token, Coeff* levels) {
    // Three signs whatever their number, which is too hard to predict; the levels overwrite the surplus.
    const uint64_t signs = bits.window();
    // The shift spreads the sign bit into 0 or -1, and the OR turns that into 1 or -1. A block has
    // at least four values, so three fit even if fewer are coded.
    for (int i = 0; i < std::max(token.trailingOnes, kMaxTrailingOnes); ++i)
        levels[i] = Coeff(int64_t(signs << i) >> 63 | 1);
    // Only the real signs are consumed; the bits looked at beyond them belong to the next element.
    bits.skip(token.trailingOnes);

    // Unless three trailing ones came before it, the first level cannot be 1 or -1, and its code says 2 less.
    const bool fewOnes = token.trailingOnes < kMaxTrailingOnes;
    uint32_t bonus = fewOnes ? 2 : 0;
    int suffixLength = fewOnes && token.totalCoeff > 10;
    for (int i = token.trailingOnes; i < token.totalCoeff; ++i) {
        uint32_t levelCode = 0;
        if (!readLevelCode(bits, suffixLength, levelCode)) return false;
        // The exchange clears the bonus, so only the first level gets it. The cast keeps as many
        // low bits as Coeff has, so an oversized 16-bit level wraps.
        levelCode = std::make_unsigned_t<Coeff>(levelCode + std::exchange(bonus, 0));
        const uint32_t magnitude = (levelCode >> 1) + 1, negative = levelCode & 1;
        // Even codes are positive and odd ones negative: levelCode 4 is 3, and 5 is -3. The XOR
        // and the addition negate without a branch.
        levels[i] = Coeff((magnitude ^ -negative) + negative);
        // Leaving 0 comes first, so one level can raise the length twice: a first level of 4 takes
        // it from 0 to 1 and then, being above 3, to 2.
        suffixLength = std::max(suffixLength, 1);
        suffixLength += magnitude > ownCAVLCSuffixThresholds[suffixLength];
    }
    return true;
}

// The arguments that all decoders share.
template <class Coeff>
struct BlockDecoder {
    // word and offset are the caller's reading position. Only stopAt() moves them, so after a code
    // error they still stand before the block.
    uint32_t** word;
    int32_t* offset;
    int16_t* totalCoeff;
    // Where the next block goes. It advances by a whole block if there are coefficients, and an
    // empty block takes no room.
    Coeff** buffer;
    // Indexed by TotalCoeff. Entry 0 is never read, since an empty block ends before total_zeros.
    const ZynVlcTable** totalZerosTables;
    // Indexed by the zeros still to be placed, from 1 up.
    const ZynVlcTable** runBeforeTables;

    ZYN_INLINE bool lacksPointer() const {
        // The second test dereferences word and buffer, so it must follow the first. Single tables
        // are tested where they are used, as a block may not need them.
        return anyNull(word, offset, totalCoeff, buffer, totalZerosTables, runBeforeTables) || anyNull(*word, *buffer);
    }

    ZYN_INLINE ZynStatus stopAt(const WordBitReader& bits, ZynStatus status) const {
        bits.save(word, offset);
        return status;
    }

    // What follows coeff_token, in a block of `Size` values of which scan[0..maxCoeff - 1] are coded.
    template <int Size>
    ZYN_INLINE ZynStatus decode(WordBitReader bits, CoeffToken token, const int32_t* scan, int maxCoeff) const {
        // The six-bit token 000010, for one, reads as a single coefficient with two trailing ones
        // and is refused here.
        if (token.totalCoeff > maxCoeff || token.trailingOnes > token.totalCoeff) return zynStatusCodeError;
        *totalCoeff = int16_t(token.totalCoeff);
        if (token.totalCoeff == 0) return stopAt(bits, zynStatusOk);

        Coeff* const block = *buffer;
        // Only non-zero coefficients are stored below, so all other places must be cleared first.
        std::memset(block, 0, Size * sizeof(Coeff));
        Coeff levels[Size];
        if (!ownDecodeCAVLCLevels_H264(bits, token, levels)) return zynStatusCodeError;

        uint32_t zerosLeft = 0;
        // A full block has no room for zeros, so total_zeros is not in the stream.
        if (token.totalCoeff < maxCoeff) {
            const ZynVlcTable* table = totalZerosTables[token.totalCoeff];
            if (anyNull(table)) return stopAt(bits, zynStatusNullPointer);
            zerosLeft = uint32_t(readCode(bits, table).value());  // zynVlcNoCode fits no block
            // This keeps the highest index used below, totalCoeff - 1 + zerosLeft, within maxCoeff
            // - 1.
            if (outside(zerosLeft, 0, maxCoeff - token.totalCoeff)) return zynStatusCodeError;
        }

        const Coeff* level = levels;
        // A coefficient's scan index is the number of coefficients below it plus the number of
        // zeros below it. With three coefficients and two zeros, the first goes to 2 + 2 = 4; a
        // run of 1 leaves one zero, so the second goes to 1 + 1 = 2; after a run of 0 the last
        // goes to 0 + 1 = 1.
        for (uint32_t coeffsBelow = token.totalCoeff - 1; coeffsBelow > 0; --coeffsBelow) {
            uint32_t run = 0;
            if (zerosLeft > 0) {
                const ZynVlcTable* table = runBeforeTables[zerosLeft];
                if (anyNull(table)) return stopAt(bits, zynStatusNullPointer);
                const VlcEntry entry = readCode(bits, table);
                if (entry.isEmpty()) return zynStatusCodeError;
                // A longer run is cut, or the unsigned zerosLeft would wrap and index far outside
                // the scan.
                run = std::min(uint32_t(entry.value()), zerosLeft);
            }
            block[scan[coeffsBelow + zerosLeft]] = *level++;
            zerosLeft -= run;
        }
        // The lowest coefficient has no run_before: whatever zeros remain lie below it.
        block[scan[zerosLeft]] = *level;
        *buffer = block + Size;
        return stopAt(bits, zynStatusOk);
    }
};

template <class Coeff>
ZYN_INLINE ZynStatus decode4x4(BlockDecoder<Coeff> decoder, int32_t nC, int maxCoeff, const ZynVlcTable** tokenTables,
                               const int32_t* scan) {
    if (decoder.lacksPointer() || anyNull(tokenTables, scan)) return zynStatusNullPointer;
    if (outside(maxCoeff, 15, 16) || nC < 0) return zynStatusOutOfRange;
    WordBitReader bits(*decoder.word, *decoder.offset);
    CoeffToken token{};
    if (nC < 8) {
        // nC 0 and 1 take table 0, 2 and 3 table 1, and 4 to 7 table 2.
        const ZynVlcTable* table = tokenTables[std::min(nC >> 1, 2)];
        if (anyNull(table)) return zynStatusNullPointer;
        token = readCoeffToken(bits, table);
    } else {
        token = readFixedCoeffToken(bits);
    }
    // With 15 coefficients the scan starts at its second entry, so the place named by scan[0]
    // stays zero, while the buffer still moves by 16.
    return decoder.template decode<16>(bits, token, scan + (16 - maxCoeff), maxCoeff);
}

template <class Coeff, size_t Size>
ZYN_INLINE ZynStatus decodeChromaDc(BlockDecoder<Coeff> decoder, const ZynVlcTable* tokenTable,
                                    const std::array<int32_t, Size>& scan) {
    if (decoder.lacksPointer() || anyNull(tokenTable)) return zynStatusNullPointer;
    WordBitReader bits(*decoder.word, *decoder.offset);
    const CoeffToken token = readCoeffToken(bits, tokenTable);
    return decoder.template decode<Size>(bits, token, scan.data(), Size);
}

// The tokens 1 (a single trailing one) and 01 (no coefficient) need no table.
ZYN_INLINE ZynStatus decodeChromaDcWithShortcut(BlockDecoder<int16_t> decoder, const ZynVlcTable* tokenTable) {
    // Buffer and tables are not tested yet: an empty block coded as 01 needs neither and succeeds
    // without them.
    if (anyNull(decoder.word, decoder.offset, decoder.totalCoeff) || anyNull(*decoder.word))
        return zynStatusNullPointer;
    WordBitReader bits(*decoder.word, *decoder.offset);
    const uint32_t next = bits.peek(5);
    if (next & 0b10000) {
        if (anyNull(decoder.buffer) || anyNull(*decoder.buffer)) return zynStatusNullPointer;
        const FastCode code = ownCAVLCChromaDcFastCodes[next & 0b111];
        const uint64_t level = next & 0b1000 ? 0xFFFF : 1;
        // One 64-bit store writes all four values, the lowest 16 bits being the first. For 11011,
        // level is 0xFFFF and position 1, which gives 0, -1, 0, 0 and consumes 4 bits.
        writeUnaligned(*decoder.buffer, level << 16 * code.position);
        *decoder.buffer += 4;
        *decoder.totalCoeff = 1;
        bits.skip(code.bits);
    } else if (next & 0b1000) {
        *decoder.totalCoeff = 0;
        bits.skip(2);
    } else {
        // Nothing has been saved yet, so this reads the same token again from the caller's
        // position.
        return decodeChromaDc(decoder, tokenTable, kChroma420DcScan);
    }
    return decoder.stopAt(bits, zynStatusOk);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn::h264;

ZynStatus zyniDecodeCAVLCCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                           int16_t** ppCoeffs, int32_t nC, int16_t maxNumCoeff,
                                           const ZynVlcTable** ppTblCoeffToken, const ZynVlcTable** ppTblTotalZeros,
                                           const ZynVlcTable** ppTblRunBefore, const int32_t* pScan) {
    return decode4x4<int16_t>({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore}, nC,
                              maxNumCoeff, ppTblCoeffToken, pScan);
}

ZynStatus zyniDecodeCAVLCCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                           int32_t** ppCoeffs, int32_t nC, int16_t maxNumCoeff,
                                           const ZynVlcTable** ppTblCoeffToken, const ZynVlcTable** ppTblTotalZeros,
                                           const ZynVlcTable** ppTblRunBefore, const int32_t* pScan) {
    return decode4x4<int32_t>({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore}, nC,
                              maxNumCoeff, ppTblCoeffToken, pScan);
}

ZynStatus zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                   int16_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                   const ZynVlcTable** ppTblTotalZeros,
                                                   const ZynVlcTable** ppTblRunBefore) {
    return decodeChromaDcWithShortcut({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore},
                                      pTblCoeffToken);
}

// There is no shortcut for 32-bit values, so every pointer must be set even if the block proves
// empty.
ZynStatus zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                   int32_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                   const ZynVlcTable** ppTblTotalZeros,
                                                   const ZynVlcTable** ppTblRunBefore) {
    return decodeChromaDc<int32_t>({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore},
                                   pTblCoeffToken, kChroma420DcScan);
}

// The scan matters here, unlike in 4:2:0 where it is the identity: scan index 1 goes to raster
// position 2, and index 2 to position 1.
ZynStatus zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                      int16_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                      const ZynVlcTable** ppTblTotalZeros,
                                                      const ZynVlcTable** ppTblRunBefore) {
    return decodeChromaDc<int16_t>({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore},
                                   pTblCoeffToken, ownH264Chroma422DcScan);
}

ZynStatus zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                      int32_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                      const ZynVlcTable** ppTblTotalZeros,
                                                      const ZynVlcTable** ppTblRunBefore) {
    return decodeChromaDc<int32_t>({ppBitStream, pOffset, pNumCoeff, ppCoeffs, ppTblTotalZeros, ppTblRunBefore},
                                   pTblCoeffToken, ownH264Chroma422DcScan);
}
