// Reading the events of a block. A syntax gives the lookup of its listed codes and parses its escapes; one loop serves
// them all.
#pragma once

#include "core/simd.h"
#include "mpeg4/byte_bits.h"
#include "mpeg4/code_lookup.h"

namespace zyn::mpeg4 {

// A level as it is sent.
struct Level {
    int32_t magnitude;
    int32_t sign;  // -1 if negative, else 0

    ZYN_INLINE static Level of(int32_t value) { return {std::abs(value), value >> 31}; }
    ZYN_INLINE int32_t signedLike(int32_t size) const { return (size ^ sign) - sign; }
    ZYN_INLINE int32_t value() const { return signedLike(magnitude); }
};

// `run` zeros and a level.
struct Event {
    int length;  // in bits; 0 for bits that are no event
    bool last;
    int run;
    Level level;
};

ZYN_INLINE bool beginsWith(uint32_t window, Field code) { return window >> (32 - code.length) == code.bits; }

// The event of the listed code that `window` begins with.
ZYN_INLINE Event eventOf(const CodeEntry& code, uint32_t window) {
    const auto sign = int32_t(uint32_t(uint64_t{window} << code.length >> 1)) >> 31;
    return {code.length, code.last, code.run, {code.level, sign}};
}

// Takes the fields of an escape from the top of a wide window.
class EscapeParser {
public:
    ZYN_INLINE EscapeParser(uint64_t window, Field escapeCode) : window_(window) { expect(escapeCode); }

    ZYN_INLINE int32_t takeSigned(int count) {
        const auto value = int32_t(int64_t(window_ << length_) >> (64 - count));
        length_ += count;
        return value;
    }
    ZYN_INLINE int32_t take(int count) { return takeSigned(count) & ((1 << count) - 1); }

    ZYN_INLINE void expect(Field field) { valid_ &= uint32_t(take(field.length)) == field.bits; }
    ZYN_INLINE void expectMarker() { expect({1, 1}); }

    template <class Lookup>
    ZYN_INLINE Event takeListed() {
        const auto rest = uint32_t(window_ << length_ >> 32);
        const Event listed = eventOf(Lookup::find(rest), rest);
        valid_ &= listed.length != 0;
        length_ += listed.length;
        return listed;
    }

    // The event that all the fields taken stand for.
    ZYN_INLINE Event finish(bool last, int run, Level level, bool allowed = true) const {
        return {valid_ && allowed ? length_ : 0, last, run, level};
    }

private:
    uint64_t window_;
    int length_ = 0;
    bool valid_ = true;
};

// ISO/IEC 14496-2, 7.4.1.3: a listed event with a larger level, one with a longer run, or an event in full.
template <const EventCodeList& Codes>
struct Mpeg4Syntax {
    using Lookup = CodeLookup<Codes, 12>;
    static constexpr Field kEscapeCode = kEscape;

    ZYN_INLINE static Event parseEscape(EscapeParser fields) {
        if (fields.take(1) == 0) {
            const auto [length, last, run, level] = fields.takeListed<Lookup>();
            return fields.finish(last, run, {level.magnitude + ownLmax_MPEG4<Codes>[last][run], level.sign});
        }
        if (fields.take(1) == 0) {
            const auto [length, last, run, level] = fields.takeListed<Lookup>();
            return fields.finish(last, run + ownRmax_MPEG4<Codes>[last][level.magnitude] + 1, level);
        }
        const int last = fields.take(1), run = fields.take(6);
        fields.expectMarker();
        const int level = fields.takeSigned(12);
        fields.expectMarker();
        return fields.finish(last, run, Level::of(level), level != 0 && level != -2048);
    }
};

template <const EventCodeList& Codes, Direction Reading = Direction::forward>
struct ReversibleSyntax {
    using Lookup = CodeLookup<Codes, 9, Reading>;
    static constexpr Field kEscapeCode = kReversibleEscape;
    static constexpr int kEscapeLength = 30;

    ZYN_INLINE static Event parseEscape(EscapeParser fields) {
        const int last = fields.take(1), run = fields.take(6);
        fields.expectMarker();
        const int magnitude = fields.take(11);
        fields.expectMarker();
        fields.expect({0, 4});
        const int sign = fields.takeSigned(1);
        return fields.finish(last, run, {magnitude, sign}, magnitude != 0);
    }
};

template <const EventCodeList& Codes>
struct H263Syntax {
    using Lookup = CodeLookup<Codes, 12>;
    static constexpr Field kEscapeCode = kEscape;
    bool modifiedQuantisation;

    ZYN_INLINE Event parseEscape(EscapeParser fields) const {
        const int last = fields.take(1), run = fields.take(6), level = fields.takeSigned(8);
        if (level != kExtendedLevel) return fields.finish(last, run, Level::of(level), level != 0);
        const int low = fields.take(5), high = fields.takeSigned(6);
        return fields.finish(last, run, Level::of(high * 32 + low), modifiedQuantisation);
    }
};

struct H261Syntax {
    using Lookup = CodeLookup<ownTcoef_H261, 8>;
    static constexpr Field kEscapeCode = kH261Escape;

    ZYN_INLINE static Event parseEscape(EscapeParser fields) {
        const int run = fields.take(6), level = fields.takeSigned(8);
        return fields.finish(false, run, Level::of(level), level != 0 && level != kExtendedLevel);
    }
};

// The position before a block's first event.
inline constexpr int kBeforeDc = -1, kAfterDc = 0;

// Zeroes the positions after `start`.
ZYN_INLINE void clearBlock(int16_t* block, int start = kBeforeDc) {
    storeBlock(block, Vectors<8>{start == kAfterDc ? load<2>(block) : zero()});
}

// The last index that is reported when a run leaves the block.
enum class Overrun { lastStored, positionReached };

// Calls store(scan position, level) for each event. Saves the reader only if the block is sound.
template <Overrun Report = Overrun::lastStored, class Syntax, class Store>
ZYN_INLINE ZynStatus readBlock(ByteBitReader reader, Syntax syntax, int start, int32_t* lastIndex, Store store) {
    constexpr bool kH261 = std::is_same_v<Syntax, H261Syntax>;
    ptrdiff_t position = start;
    const auto stop = [&](ZynStatus status) {
        *lastIndex = int32_t(position);
        return status;
    };

    // No block is empty, so at its start the end-of-block code is free to mean a level of 1.
    if (kH261 && start == kBeforeDc && reader.window() >> 31) {
        store(++position, eventOf({.length = 2, .run = 0, .level = 1, .last = false}, reader.window()).level);
        reader.skip(2);
    }

    // What a window still holds after one listed code may be enough to look up the next, without waiting for a load.
    constexpr bool kLooksAhead = 2 * Syntax::Lookup::kLongest + 1 <= ByteBitReader::kWindowBits;
    for (uint32_t ahead = reader.window();;) {
        const uint32_t window = reader.window();
        Event event = eventOf(Syntax::Lookup::find(kLooksAhead ? ahead : window), window);
        if (event.length != 0) [[likely]] {
            reader.skip(event.length);
            ahead = window << event.length;
        } else if (kH261 && beginsWith(window, kH261EndOfBlock)) {
            reader.skip(kH261EndOfBlock.length);
            break;
        } else {
            if (beginsWith(window, Syntax::kEscapeCode))
                event = syntax.parseEscape({reader.wideWindow(), Syntax::kEscapeCode});
            if (event.length == 0) return stop(zynStatusVlcError);
            reader.skip(event.length);
            ahead = reader.window();
        }
        position += event.run + 1;
        if (position > 63) [[unlikely]] {
            if (Report == Overrun::lastStored) position -= event.run + 1;
            return stop(zynStatusVlcError);
        }
        store(position, event.level);
        if (event.last) break;
    }
    reader.save();
    return stop(zynStatusOk);
}

}  // namespace zyn::mpeg4
