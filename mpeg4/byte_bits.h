// Bit cursors over bytes whose earliest bit is the most significant.
// A reader or writer is a local value: the caller's variables move only when it is saved.
#pragma once

#include "core/basics.h"

namespace zyn::mpeg4 {

// The caller's two variables: the byte that holds the next bit, and the number of its bits that come before it.
// Readers and writers take the same cursor, so that a codec keeps one for both; readers never write through it.
struct ZynByteBitCursor {
    uint8_t** byte;
    int32_t* bit;

    ZYN_INLINE ZynByteBitCursor(uint8_t** ppBitStream, int32_t* pBitPos) : byte(ppBitStream), bit(pBitPos) {}

    // The checks that every coder begins with.
    template <class... Pointers>
    ZYN_INLINE ZynStatus check(Pointers... pointers) const {
        if (anyNull(byte, bit, pointers...) || anyNull(*byte)) return zynStatusNullPointer;
        return outside(*bit, 0, 7) ? zynStatusBitOffsetError : zynStatusOk;
    }
};

// No view of the stream reaches further than four bytes from the one that holds the cursor's bit.
class ByteBitReader {
public:
    static constexpr int kWindowBits = 25;

    ZYN_INLINE explicit ByteBitReader(ZynByteBitCursor cursor)
        : cursor_(cursor), bytes_(*cursor.byte), position_(*cursor.bit) {}

    ZYN_INLINE void save() const {
        *cursor_.byte = const_cast<uint8_t*>(current());
        *cursor_.bit = used();
    }

    // At least kWindowBits bits, or eight more, from the top bit down; zeros follow them.
    ZYN_INLINE uint32_t window() const { return readBigEndian<uint32_t>(current()) << used(); }
    ZYN_INLINE uint64_t wideWindow() const { return fiveBytes(current()) << (24 + used()); }

    // At least 33 bits that end, in bit 0, with the cursor's.
    ZYN_INLINE uint64_t windowBehind() const { return fiveBytes(current() - 4) >> (7 - used()); }

    ZYN_INLINE void skip(int count) { position_ += count; }
    ZYN_INLINE void skipBack(int count) { position_ -= count; }

private:
    ZYN_INLINE static uint64_t fiveBytes(const uint8_t* from) {
        return uint64_t{readBigEndian<uint32_t>(from)} << 8 | from[4];
    }
    ZYN_INLINE const uint8_t* current() const { return bytes_ + (position_ >> 3); }
    ZYN_INLINE int used() const { return int(position_ & 7); }

    ZynByteBitCursor cursor_;
    const uint8_t* bytes_;
    ptrdiff_t position_;  // in bits from the top of bytes_[0]
};

// Keeps the bits before the cursor, and stores only bytes that hold code bits.
class ByteBitWriter {
public:
    ZYN_INLINE explicit ByteBitWriter(ZynByteBitCursor cursor)
        : cursor_(cursor), next_(*cursor.byte), count_(unsigned(*cursor.bit)), pending_(*next_ >> (8 - count_)) {}

    // Writes `length` bits, at most 32; `bits` has none above them.
    ZYN_INLINE void write(uint32_t bits, int length) {
        pending_ = pending_ << length | bits;
        count_ += unsigned(length);
        if (count_ <= 32) return;
        count_ -= 32;
        writeUnaligned(next_, __builtin_bswap32(uint32_t(pending_ >> count_)));
        next_ += 4;
    }

    // Stores what is pending and moves the caller's cursor. At least one bit must have been written.
    ZYN_INLINE void save() const {
        const auto word = uint32_t(pending_ << (32 - count_));
        const unsigned lastByte = (count_ - 1) / 8;
        // Bytes that are too many land on the last one before it gets its own value, which spares a branch.
        ZYN_UNROLL
        for (int i = 3; i >= 0; --i) next_[std::min(unsigned(i), lastByte)] = uint8_t(word >> (24 - 8 * i));
        *cursor_.byte = next_ + count_ / 8;
        *cursor_.bit = int32_t(count_ % 8);
    }

private:
    ZynByteBitCursor cursor_;
    uint8_t* next_;
    unsigned count_;    // at most 32
    uint64_t pending_;  // its low count_ bits belong at next_
};

}  // namespace zyn::mpeg4
