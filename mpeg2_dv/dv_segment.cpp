// Decoding of DV and DV100 video segments (IEC 61834-2, SMPTE 370M).
// A block whose codes overflow its area goes on in the bits that other blocks leave spare: first those of its
// macroblock, then those of the segment.
#include "core/scan.h"
#include "mpeg2_dv/dv_codes.h"
#include "zynvc/dv.h"

namespace zyn::dv {
namespace {

constexpr int kMacroblocks = 5, kDifBlockBytes = 80, kQuantNumberByte = 3, kFirstAreaByte = 4;
constexpr int kAreaHeaderBits = 12;  // the DC, the DCT mode and the class
constexpr int kWholeScan = 64;

constexpr Scan kScan248 = {0,  32, 1,  33, 8,  40, 2,  34, 9,  41, 16, 48, 24, 56, 17, 49, 10, 42, 3,  35, 4,  36,
                           11, 43, 18, 50, 25, 57, 26, 58, 19, 51, 12, 44, 5,  37, 6,  38, 13, 45, 20, 52, 27, 59,
                           28, 60, 21, 53, 14, 46, 7,  39, 15, 47, 22, 54, 29, 61, 30, 62, 23, 55, 31, 63};

struct Format {
    int blocks;
    std::array<uint8_t, 8> areaBytes;
    std::array<Scan, 2> scanOfMode;
};
constexpr Format kDv = {6, {14, 14, 14, 14, 10, 10}, {ownScanZigzag_8u, kScan248}};
constexpr Format kDv100 = {8, {10, 10, 10, 10, 10, 10, 8, 8}, {ownScanZigzag_8u, ownScanZigzag_8u}};

// The top 64 bits of high:low << shift, for a shift of 0..63.
ZYN_INLINE uint64_t funnelShift(uint64_t high, uint64_t low, int shift) {
    return uint64_t((__uint128_t{high} << 64 | low) << (shift & 63) >> 64);
}

// Up to 128 bits, from the top of `high` down. What follows the first `count` has no meaning.
struct Window {
    uint64_t high, low;
    int count;

    ZYN_INLINE void drop(int bits) {
        high = funnelShift(high, low, bits);
        low <<= bits;
        count -= bits;
    }
};

// An area of 8..15 bytes. The two loads overlap, so that they stay inside it.
ZYN_INLINE Window loadArea(const uint8_t* area, int bytes) {
    return {readBigEndian<uint64_t>(area), readBigEndian<uint64_t>(area + bytes - 8) << (-8 * bytes & 63), 8 * bytes};
}

// A queue of the bits that finished blocks have left over.
class SpareBits {
public:
    ZYN_INLINE int size() const { return end_ - begin_; }

    ZYN_INLINE void append(Window bits) {
        uint64_t* word = &words_[end_ >> 6];
        const int used = end_ & 63;
        const auto spill = [&](uint64_t part) { return part << 1 << (63 - used); };
        word[0] = (word[0] & ~(~uint64_t{0} >> used)) | bits.high >> used;
        word[1] = spill(bits.high) | bits.low >> used;
        word[2] = spill(bits.low);
        end_ += bits.count;
    }

    // Removes `most` bits, up to 128, or as many as there are. The queue is not empty.
    ZYN_INLINE Window take(int most) {
        const uint64_t* word = &words_[begin_ >> 6];
        const Window bits = {funnelShift(word[0], word[1], begin_), funnelShift(word[1], word[2], begin_),
                             std::min(most, size())};
        begin_ += bits.count;
        return bits;
    }

    ZYN_INLINE void giveBack(int count) { begin_ -= count; }

private:
    // No bit of a segment enters twice, and both ends touch three words at a time.
    std::array<uint64_t, kMacroblocks * kDifBlockBytes / 8 + 2> words_{};
    int begin_ = 0, end_ = 0;
};

struct ZynDVBlockCursor {
    int16_t* coefficients;
    const uint8_t* scan;
    ZynDVBlockParam* parameters;
    ptrdiff_t position;
    uint64_t keptBits;  // the start of an unfinished code, from the top bit down
    int keptCount;      // below 16
};

// Applies codes until the block is finished (true) or `bits` holds no whole code (false).
// Whatever follows the valid bits cannot turn a part of a code into a whole one, since no code is a prefix of another.
ZYN_INLINE bool ownHuffmanDecodeBlock_DV(ZynDVBlockCursor& block, Window& bits, int limit) {
    const auto report = [&](bool sawEnd) {
        *block.parameters =
            (*block.parameters & ~zynDVParamLastIndexMask) | block.position << zynDVParamLastIndexShift | sawEnd;
    };
    for (;;) {
        AcCode code = shortCode(bits.high);
        if (code.length > bits.count) [[unlikely]] {
            if (code.length == AcCode::kNotInTable) code = longCode(bits.high);
            if (code.length > bits.count) break;
        }
        bits.drop(code.length);
        if (block.position + code.advance >= limit) [[unlikely]] {
            report(code.advance == AcCode::kEndOfBlock);
            return true;
        }
        block.position += code.advance;
        writeUnaligned(block.coefficients + block.scan[block.position], code.value);
    }
    report(false);
    block.keptBits = bits.high & ~(~uint64_t{0} >> bits.count);
    block.keptCount = bits.count;
    return false;
}

// Continues the blocks in turn while the supply lasts. Returns the first that is still unfinished.
ZynDVBlockCursor* ownHuffmanDecodeShared_DV(ZynDVBlockCursor* needy, const ZynDVBlockCursor* end, SpareBits& supply) {
    while (needy != end && supply.size() > 0) {
        ZynDVBlockCursor block = *needy;
        const int kept = block.keptCount;
        const Window fresh = supply.take(128 - kept);
        Window bits = {block.keptBits | fresh.high >> kept, fresh.high << 1 << (63 - kept) | fresh.low >> kept,
                       kept + fresh.count};
        if (ownHuffmanDecodeBlock_DV(block, bits, kWholeScan)) {
            // The first code used up the kept bits, so all that is left came from the supply.
            supply.giveBack(bits.count);
            ++needy;
        } else {
            *needy = block;
        }
    }
    return needy;
}

enum class Passes { first, all };

template <Passes Wanted>
ZynStatus decodeSegment(const Format& format, const uint8_t* stream, int16_t* coefficients, ZynDVBlockParam* parameters,
                        int limit) {
    if (anyNull(stream, coefficients, parameters)) return zynStatusNullPointer;
    // The unfinished blocks: those that their macroblocks could not help, then those of the current macroblock.
    std::array<ZynDVBlockCursor, kMacroblocks * kDv100.blocks> needy;
    ZynDVBlockCursor* needyEnd = needy.data();
    SpareBits macroblockSpare, segmentSpare;
    for (int m = 0; m < kMacroblocks; ++m, stream += kDifBlockBytes) {
        const uint32_t quantNumber = stream[kQuantNumberByte] << zynDVParamQuantNumberShift & zynDVParamQuantNumberMask;
        ZynDVBlockCursor* const firstNeedy = needyEnd;
        const uint8_t* area = stream + kFirstAreaByte;
        for (int k = 0; k < format.blocks; area += format.areaBytes[k++], coefficients += 64, ++parameters) {
            Window bits = loadArea(area, format.areaBytes[k]);
            const uint32_t header = bits.high >> 48;
            bits.drop(kAreaHeaderBits);
            writeUnaligned(coefficients, int16_t(header & 0xFF80));
            *parameters = quantNumber | (header & (zynDVParamFieldDCT | zynDVParamClassMask));
            ZynDVBlockCursor block = {
                coefficients, format.scanOfMode[(header & zynDVParamFieldDCT) != 0].data(), parameters, 0, 0, 0};
            const bool finished = ownHuffmanDecodeBlock_DV(block, bits, Wanted == Passes::all ? kWholeScan : limit);
            if constexpr (Wanted == Passes::first) continue;
            if (finished)
                macroblockSpare.append(bits);
            else
                *needyEnd++ = block;
        }
        if constexpr (Wanted == Passes::first) continue;
        const ZynDVBlockCursor* stillNeedy = ownHuffmanDecodeShared_DV(firstNeedy, needyEnd, macroblockSpare);
        const ZynDVBlockCursor* const end = std::exchange(needyEnd, firstNeedy);
        while (stillNeedy != end) *needyEnd++ = *stillNeedy++;
        while (macroblockSpare.size() > 0) segmentSpare.append(macroblockSpare.take(128));
    }
    ownHuffmanDecodeShared_DV(needy.data(), needyEnd, segmentSpare);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::dv

using namespace zyn::dv;

ZynStatus zyniHuffmanDecodeSegment_DV_8u16s(const uint8_t* pStream, const void* /*pReserved1*/,
                                            const void* /*pReserved2*/, int16_t* pCoeffs,
                                            ZynDVBlockParam* pBlockParam) {
    return decodeSegment<Passes::all>(kDv, pStream, pCoeffs, pBlockParam, kWholeScan);
}

ZynStatus zyniHuffmanDecodeSegment_DV100_8u16s(const uint8_t* pStream, const void* /*pReserved1*/,
                                               const void* /*pReserved2*/, int16_t* pCoeffs,
                                               ZynDVBlockParam* pBlockParam) {
    return decodeSegment<Passes::all>(kDv100, pStream, pCoeffs, pBlockParam, kWholeScan);
}

ZynStatus zyniHuffmanDecodeSegmentOnePass_DV_8u16s(const uint8_t* pStream, const void* /*pReserved1*/,
                                                   const void* /*pReserved2*/, int16_t* pCoeffs,
                                                   ZynDVBlockParam* pBlockParam, uint8_t scanLimit) {
    return decodeSegment<Passes::first>(kDv, pStream, pCoeffs, pBlockParam, std::clamp<int>(scanLimit, 1, kWholeScan));
}
