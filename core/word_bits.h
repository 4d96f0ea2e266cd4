// Bit cursors over 32-bit words whose earliest bit is bit 31.
// A cursor is a local value: a function takes it from the caller's variables, and saves it where it should move.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn {

inline constexpr auto ownBitMaskTable_32u = tabulate<uint32_t, 33>([](int bits) { return (uint64_t{1} << bits) - 1; });

class WordBitReader {
public:
    // `offset` is the index 31..0 of the next bit in *word.
    ZYN_INLINE WordBitReader(const uint32_t* word, int32_t offset) : words_(word), position_(31 - ptrdiff_t{offset}) {}

    // Callers may hold their cursor as a pointer to const words or not; either way the stream is only read.
    template <class Word>
    ZYN_INLINE void save(Word** word, int32_t* offset) const {
        *word = const_cast<Word*>(current());
        *offset = int32_t(31 - used());
    }

    // The next 1..32 bits. Touches the next word only if they reach into it.
    ZYN_INLINE uint32_t peek(int count) const {
        const uint64_t both = uint64_t{*current()} << 32 | words_[(position_ + count - 1) >> 5];
        return uint32_t(both << used() >> (64 - count));
    }

    // The rest of the current word and all of the next, at least 33 bits, from the top bit down; zeros follow them.
    ZYN_INLINE uint64_t window() const { return std::rotl(readUnaligned<uint64_t>(current()), 32) << used(); }

    ZYN_INLINE void skip(int count) { position_ += count; }
    ZYN_INLINE void giveBack(int count) { position_ -= count; }

    ZYN_INLINE uint32_t read(int count) {
        const uint32_t bits = peek(count);
        skip(count);
        return bits;
    }

private:
    ZYN_INLINE const uint32_t* current() const { return words_ + (position_ >> 5); }
    ZYN_INLINE int used() const { return int(position_ & 31); }

    const uint32_t* words_;
    ptrdiff_t position_;  // in bits from the top of words_[0]
};

// ORs codes into the current word. A word that a code spills into is overwritten; one that is merely reached is not.
class WordBitWriter {
public:
    // `free` is the number 32..1 of unused bits in *word.
    ZYN_INLINE WordBitWriter(uint32_t* word, int32_t free) : word_(word), free_(free) {}

    ZYN_INLINE void save(uint32_t** word, int32_t* free) const {
        *word = word_;
        *free = free_;
    }

    // Writes the low 0..32 bits of `code`.
    ZYN_INLINE void write(uint32_t code, int length) {
        const uint64_t bits = code & ownBitMaskTable_32u[length];
        free_ -= length;
        if (free_ > 0) {
            *word_ |= uint32_t(bits << free_);
            return;
        }
        *word_++ |= uint32_t(bits >> -free_);
        free_ += 32;
        if (free_ < 32) *word_ = uint32_t(bits << free_);
    }

private:
    uint32_t* word_;
    int32_t free_;
};

}  // namespace zyn
