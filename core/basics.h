// What every export and kernel is written with: rows of samples, argument checks, generated tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "zynvc/types.h"

// ZYN_INLINE marks a step of a kernel, and ZYN_UNROLL a loop of constant length whose vectors belong in registers.
// A function that is always inlined has no symbol, so code for different instruction sets may share it.
// Instrumented builds do without both: they would only multiply the time to compile.
#ifdef ZYNVC_SANITIZED
#define ZYN_INLINE inline
#define ZYN_UNROLL
#else
#define ZYN_INLINE inline __attribute__((always_inline))
#define ZYN_UNROLL _Pragma("GCC unroll 64")
#endif

namespace zyn {

// Rows of samples that lie `step` bytes apart. An odd step misaligns wide samples: see readUnaligned().
template <class Sample>
struct Rows {
    Sample* first;
    ptrdiff_t step;

    ZYN_INLINE Sample* operator[](ptrdiff_t y) const {
        using Byte = std::conditional_t<std::is_const_v<Sample>, const char, char>;
        return reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(first) + y * step);
    }

    // The same rows, seen from column x of row y.
    ZYN_INLINE Rows at(ptrdiff_t x, ptrdiff_t y) const { return {(*this)[y] + x, step}; }

    // Returns the first row and drops it.
    ZYN_INLINE Sample* next() { return std::exchange(first, (*this)[1]); }

    ZYN_INLINE operator Rows<const Sample>() const { return {first, step}; }
};

// Rows whose step counts samples.
template <class Sample>
ZYN_INLINE Rows<Sample> rowsOfSamples(Sample* first, ptrdiff_t samplesPerRow) {
    return {first, samplesPerRow * ptrdiff_t{sizeof(Sample)}};
}

template <class Value>
ZYN_INLINE Value readUnaligned(const void* from) {
    Value value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class Value>
ZYN_INLINE void writeUnaligned(void* to, Value value) {
    std::memcpy(to, &value, sizeof value);
}

template <class Value>
ZYN_INLINE Value readBigEndian(const void* from) {
    static_assert(sizeof(Value) == 4 || sizeof(Value) == 8);
    const auto value = readUnaligned<Value>(from);
    return Value(sizeof(Value) == 4 ? __builtin_bswap32(uint32_t(value)) : __builtin_bswap64(value));
}

// Inside the library, `if (anyNull(...))` and `if (outside(...))` are the rare case.
template <class... Pointers>
ZYN_INLINE bool anyNull(Pointers... pointers) {
    return (__builtin_expect(pointers == nullptr, false) || ...);
}

ZYN_INLINE constexpr bool outside(int64_t value, int64_t lowest, int64_t highest) {
    return __builtin_expect(value < lowest || value > highest, false);
}

ZYN_INLINE constexpr uint8_t saturate8u(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }
ZYN_INLINE constexpr int16_t saturate16s(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

// A value known at compile time, for handing to a generic lambda.
template <auto Value>
using Constant = std::integral_constant<decltype(Value), Value>;

// {entry(Constant<0>), ..., entry(Constant<Size - 1>)}: a table of kernels whose template arguments follow the slot.
template <int Size, class Entry>
constexpr auto generateTable(Entry entry) {
    return [&]<int... Slot>(std::integer_sequence<int, Slot...>) { return std::array{entry(Constant<Slot>{})...}; }
    (std::make_integer_sequence<int, Size>{});
}

// {entry(0), ..., entry(Size - 1)}: a table of numbers that follow a formula.
template <class Value, size_t Size, class Entry>
constexpr std::array<Value, Size> tabulate(Entry entry) {
    std::array<Value, Size> table{};
    for (size_t i = 0; i < Size; ++i) table[i] = Value(entry(int(i)));
    return table;
}

}  // namespace zyn
