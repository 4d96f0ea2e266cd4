// Two's-complement integers that wrap, for position formulas whose operands come unchecked from a stream.
#pragma once

#include <bit>

#include "core/basics.h"

namespace zyn::mpeg4 {

// One wrapping operand makes an operation wrap. A shift by the whole width or more moves every bit out.
template <class Signed>
struct WrappingInt {
    using Unsigned = std::make_unsigned_t<Signed>;
    static constexpr uint32_t kBits = 8 * sizeof(Signed);

    constexpr WrappingInt(Signed from) : value(from) {}

    friend constexpr WrappingInt operator+(WrappingInt a, WrappingInt b) { return Signed(Unsigned(a.value) + b.value); }
    friend constexpr WrappingInt operator-(WrappingInt a, WrappingInt b) { return Signed(Unsigned(a.value) - b.value); }
    friend constexpr WrappingInt operator*(WrappingInt a, WrappingInt b) { return Signed(Unsigned(a.value) * b.value); }
    constexpr WrappingInt operator<<(uint32_t count) const { return count < kBits ? value << count : 0; }
    constexpr WrappingInt operator>>(uint32_t count) const { return value >> std::min(count, kBits - 1); }

    // Both round to the nearest integer, halves away from zero. `divisor` and `count` are positive.
    constexpr WrappingInt divideRounded(Signed divisor) const {
        return (value < 0 ? *this - divisor / 2 : *this + divisor / 2).value / divisor;
    }
    constexpr WrappingInt shiftRounded(uint32_t count) const {
        return (*this + (WrappingInt(1) << (count - 1)) - (value < 0)) >> count;
    }

    Signed value;
};

using WrappingInt32 = WrappingInt<int32_t>;
using WrappingInt64 = WrappingInt<int64_t>;

// The exponent of the smallest power of two that is not below a positive `size`.
constexpr int ceilLog2(int32_t size) { return int(std::bit_width(uint32_t(size) - 1)); }

}  // namespace zyn::mpeg4
