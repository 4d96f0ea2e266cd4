// Finding the code of a list that a window of the stream begins with.
#pragma once

#include "mpeg4/code_lists.h"

namespace zyn::mpeg4 {

enum class Direction { forward, backward };

ZYN_INLINE constexpr uint32_t reverseBits(uint32_t bits) {
    bits = (bits & 0x55555555) << 1 | (bits >> 1 & 0x55555555);
    bits = (bits & 0x33333333) << 2 | (bits >> 2 & 0x33333333);
    return __builtin_bswap32((bits & 0x0F0F0F0F) << 4 | (bits >> 4 & 0x0F0F0F0F));
}

struct CodeEntry {
    uint8_t length;  // with the sign bit; 0 for bits that begin no listed code
    uint8_t run;
    uint8_t level;  // without a length: the number, from 1, of the group in which to look further, or 0
    bool last;
};

// Codes of up to `FirstBits` take one lookup. Longer ones are grouped by their first bits and take a second.
template <const EventCodeList& Codes, int FirstBits, Direction Reading = Direction::forward>
class CodeLookup {
public:
    static constexpr int kLongest = [] {
        int longest = 0;
        Codes.forEach([&](EventCode code) { longest = std::max(longest, code.length); });
        return longest;
    }();

    // The first bit read is the top bit of `window`.
    ZYN_INLINE static const CodeEntry& find(uint32_t window) {
        const CodeEntry& entry = kEntries[firstIndex(window)];
        if constexpr (kRestBits > 0)
            if (entry.length == 0 && entry.level != 0) return kEntries[secondIndex(window, entry.level)];
        return entry;
    }

private:
    static constexpr int kRestBits = kLongest - FirstBits;

    static constexpr auto windowOf = [](EventCode code) {
        return Reading == Direction::forward ? code.bits << (32 - code.length) : reverseBits(code.bits);
    };
    static constexpr auto firstIndex = [](uint32_t window) -> size_t { return window >> (32 - FirstBits); };
    static constexpr auto secondIndex = [](uint32_t window, size_t group) -> size_t {
        return (1 << FirstBits) + ((group - 1) << kRestBits) + (window >> (32 - kLongest)) % (1 << kRestBits);
    };

    static constexpr int kGroups = [] {
        std::array<bool, 1 << FirstBits> grouped{};
        int groups = 0;
        Codes.forEach([&](EventCode code) {
            if (code.length > FirstBits) groups += !std::exchange(grouped[firstIndex(windowOf(code))], true);
        });
        return groups;
    }();

    static constexpr auto kEntries = [] {
        std::array<CodeEntry, (1 << FirstBits) + (kGroups << kRestBits)> entries{};
        uint8_t groups = 0;
        Codes.forEach([&](EventCode code) {
            const CodeEntry entry = {uint8_t(code.length + 1), uint8_t(code.run), uint8_t(code.level), code.last};
            CodeEntry* first = &entries[firstIndex(windowOf(code))];
            if (code.length <= FirstBits) {
                std::fill_n(first, 1 << (FirstBits - code.length), entry);
            } else {
                if (first->level == 0) first->level = ++groups;
                std::fill_n(&entries[secondIndex(windowOf(code), first->level)], 1 << (kLongest - code.length), entry);
            }
        });
        return entries;
    }();
};

}  // namespace zyn::mpeg4
