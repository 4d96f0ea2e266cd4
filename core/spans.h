// Walks rows of any width a vector at a time, without touching a byte beyond them.
#pragma once

#include "core/simd.h"

namespace zyn {

// `Count` columns, from column x on.
template <int Count>
struct Span {
    ptrdiff_t x;

    ZYN_INLINE __m128i load(const uint8_t* row) const { return zyn::load<Count>(row + x); }
    ZYN_INLINE void store(uint8_t* row, __m128i v) const { zyn::store<Count>(row + x, v); }
};

// The span of a row whose columns have `Bytes` bytes each, in `Size` vectors; those that it does not reach are zero.
template <int Bytes, size_t Size, int Count>
ZYN_INLINE Vectors<Size> loadSpan(Span<Count> span, const uint8_t* row) {
    Vectors<Size> columns{};
    ZYN_UNROLL
    for (int i = 0; i < Bytes * Count; i += 16)
        columns[i / 16] = load<std::min(Bytes * Count, 16)>(row + Bytes * span.x + i);
    return columns;
}

template <int Bytes, size_t Size, int Count>
ZYN_INLINE void storeSpan(Span<Count> span, uint8_t* row, const Vectors<Size>& columns) {
    ZYN_UNROLL
    for (int i = 0; i < Bytes * Count; i += 16)
        store<std::min(Bytes * Count, 16)>(row + Bytes * span.x + i, columns[i / 16]);
}

// Calls kernel(span) for spans that cover the columns from `begin` up to `end`. The last one overlaps the one before
// it, so a kernel must be able to repeat a column. Fewer than `Wide` columns go `Narrow` at a time.
template <int Wide = 16, int Narrow = 1, class Kernel>
[[gnu::flatten]] ZYN_INLINE void forEachSpan(ptrdiff_t begin, ptrdiff_t end, Kernel kernel) {
    if (end - begin >= Wide) [[likely]] {
        for (ptrdiff_t x = begin; x < end - Wide; x += Wide) kernel(Span<Wide>{x});
        kernel(Span<Wide>{end - Wide});
    } else {
        for (ptrdiff_t x = begin; x < end; x += Narrow) kernel(Span<Narrow>{x});
    }
}

// load() and store() for a run that may be cut short to `count` bytes.
template <int Bytes>
ZYN_INLINE __m128i loadUpTo(const uint8_t* from, int count) {
    if (count >= Bytes) [[likely]]
        return load<Bytes>(from);
    uint8_t run[Bytes] = {};
    std::memcpy(run, from, size_t(count));
    return load<Bytes>(run);
}

template <int Bytes>
ZYN_INLINE void storeUpTo(uint8_t* to, int count, __m128i v) {
    if (count >= Bytes) [[likely]]
        return store<Bytes>(to, v);
    uint8_t run[Bytes];
    store<Bytes>(run, v);
    std::memcpy(to, run, size_t(count));
}

}  // namespace zyn
