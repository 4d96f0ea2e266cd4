// Decoding of 8x8 coefficient blocks with the context-adaptive 2D-VLC.
#include <bit>

#include "avs/code_tables.h"
#include "core/scan.h"
#include "core/word_bits.h"
#include "zynvc/avs.h"

namespace zyn::avs {
namespace {

constexpr Scan kFieldScan = {0,  8,  16, 1,  24, 32, 9,  17, 40, 48, 25, 2,  10, 56, 33, 18, 3,  41, 49, 26, 11, 19,
                             4,  57, 34, 12, 42, 27, 20, 50, 35, 28, 5,  13, 58, 43, 36, 21, 6,  29, 51, 44, 14, 22,
                             37, 59, 52, 30, 45, 60, 38, 53, 46, 61, 54, 7,  62, 15, 23, 31, 39, 47, 55, 63};

// A count that sends a block through the whole inverse transform, as a field scan's early positions need.
constexpr int32_t kFieldCount = 63;

constexpr size_t kFirstEscape = 59;

// Holds the rest of the current word in a register, and takes the next word only when a code reaches into it.
class ExpGolombReader {
public:
    // What read() returns when a code has more than 32 bits after its zeros.
    static constexpr uint64_t kTooLong = UINT64_MAX;

    ZYN_INLINE ExpGolombReader(const uint32_t* word, int32_t offset) : words_(word, offset) { fetch(offset + 1); }

    ZYN_INLINE void save(uint32_t** word, int32_t* offset) {
        words_.giveBack(held_);
        words_.save(word, offset);
    }

    ZYN_INLINE uint64_t read(int order) {
        int zeros = leadingZeros();
        if (2 * zeros + order >= held_) [[unlikely]] {
            if (std::min(zeros, held_) + order >= 32) return kTooLong;
            fetch(32);
            zeros = leadingZeros();
            if (zeros + order >= 32) return kTooLong;
            if (2 * zeros + order >= held_) [[unlikely]] {
                skip(zeros);
                fetch(32);
                return take(zeros + order + 1) - (1u << order);
            }
        }
        return take(2 * zeros + order + 1) - (1u << order);
    }

private:
    ZYN_INLINE int leadingZeros() const { return std::countl_zero(window_ | 1); }

    ZYN_INLINE void fetch(int count) {
        held_ += count;
        window_ |= uint64_t{words_.read(count)} << (64 - held_);
    }

    ZYN_INLINE void skip(int count) {
        window_ <<= count;
        held_ -= count;
    }

    ZYN_INLINE uint64_t take(int count) {
        const uint64_t bits = window_ >> (64 - count);
        skip(count);
        return bits;
    }

    WordBitReader words_;
    uint64_t window_ = 0;  // `held_` bits from the top down, then zeros
    int held_ = 0;         // at most 32 between codes
};

// A table's code, with the context that follows it.
struct Entry {
    uint8_t run;
    int8_t level;
    uint8_t context, order;
};

struct Lookup {
    std::array<Entry, kFirstEscape> entries;
    std::array<uint8_t, 64> firstEscapedLevel;  // by run
};

template <const auto& Contexts>
ZYN_INLINE constexpr uint8_t contextAfter(size_t context, uint64_t magnitude) {
    while (context + 1 < std::size(Contexts) && magnitude >= uint64_t(Contexts[context + 1].fromLevel)) ++context;
    return uint8_t(context);
}

template <const auto& Contexts>
constexpr auto kLookups = tabulate<Lookup, std::size(Contexts)>([](int context) {
    Lookup lookup{};
    lookup.firstEscapedLevel.fill(1);
    size_t code = 0;
    for (const CodeItem item : Contexts[context].items) {
        const uint8_t next = contextAfter<Contexts>(context, item.level), order = Contexts[next].order;
        lookup.entries[code++] = {item.run, int8_t(item.level), next, order};
        if (item.run == kEnd.run) continue;
        lookup.entries[code++] = {item.run, int8_t(-item.level), next, order};
        lookup.firstEscapedLevel[item.run] = std::max<uint8_t>(lookup.firstEscapedLevel[item.run], item.level + 1);
    }
    return lookup;
});

// Where all contexts share an order, the next code need not wait for the lookup of this one.
template <const auto& Contexts>
constexpr bool kHasOneOrder = std::all_of(std::begin(Contexts), std::end(Contexts), [](const CodeContext& context) {
    return context.order == Contexts[0].order;
});

// Levels arrive from the end of the scan backwards, so their places are known only when the block has ended.
struct PendingLevel {
    int16_t level;
    uint16_t fromLast;  // in scan positions
};

template <const auto& Contexts, int EscapeOrder>
ZYN_INLINE ZynStatus decodeBlock(uint32_t** word, int32_t* offset, int32_t* count, int16_t* block, int32_t scanType) {
    if (anyNull(word) || anyNull(*word, offset, count, block)) return zynStatusNullPointer;
    ExpGolombReader bits(*word, *offset & 31);
    PendingLevel pending[64];
    size_t levels = 0, used = 0, context = 0;
    for (int order = Contexts[0].order;;) {
        const uint64_t code = bits.read(kHasOneOrder<Contexts> ? Contexts[0].order : order);
        const Lookup& lookup = kLookups<Contexts>[context];
        size_t run = 0;
        int16_t level = 0;
        if (code < kFirstEscape) [[likely]] {
            const Entry& entry = lookup.entries[code];
            run = entry.run;
            if (used + run > 63) break;
            level = entry.level;
            context = entry.context;
            order = entry.order;
        } else {
            if (code == ExpGolombReader::kTooLong) return zynStatusCodeError;
            const uint64_t excess = bits.read(EscapeOrder);
            if (excess == ExpGolombReader::kTooLong) return zynStatusCodeError;
            run = (code - kFirstEscape) / 2;
            if (used + run > 63) break;
            const uint64_t magnitude = lookup.firstEscapedLevel[run] + excess;
            level = int16_t(code % 2 ? -magnitude : magnitude);
            context = contextAfter<Contexts>(context, magnitude);
            order = Contexts[context].order;
        }
        pending[levels++] = {level, uint16_t(used)};
        used += run + 1;
    }

    bits.save(word, offset);
    storeBlock(block, Vectors<8>{});
    *count = scanType == zynAVSScanZigzag ? int32_t(used) : kFieldCount;
    const Scan& scan = scanType & zynAVSScanField ? kFieldScan : ownScanZigzag_8u;
    for (size_t i = 0; i < levels; ++i) block[scan[used - 1 - pending[i].fromLast]] = pending[i].level;
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::avs

using namespace zyn::avs;

ZynStatus zyniDecodeLumaBlockIntra_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                             int16_t* pDstCoeffs, ZynAVSScanType scanType) {
    return decodeBlock<kIntraContexts, 1>(ppBitStream, pBitOffset, pNumCoeff, pDstCoeffs, scanType);
}

ZynStatus zyniDecodeLumaBlockInter_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                             int16_t* pDstCoeffs, ZynAVSScanType scanType) {
    return decodeBlock<kInterContexts, 0>(ppBitStream, pBitOffset, pNumCoeff, pDstCoeffs, scanType);
}

ZynStatus zyniDecodeChromaBlock_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                          int16_t* pDstCoeffs, ZynAVSScanType scanType) {
    return decodeBlock<kChromaContexts, 0>(ppBitStream, pBitOffset, pNumCoeff, pDstCoeffs, scanType);
}
