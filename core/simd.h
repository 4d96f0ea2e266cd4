// The vocabulary of the vector kernels. Every load and store touches exactly the bytes it names, at any alignment.
#pragma once

#include <immintrin.h>

#include "core/basics.h"

namespace zyn {

// The rows of a block, held in registers.
template <size_t Count>
using Vectors = std::array<__m128i, Count>;

// The lanes of one vector after widening.
struct Halves {
    __m128i low, high;
};

// Constants

ZYN_INLINE __m128i zero() { return _mm_setzero_si128(); }
ZYN_INLINE __m128i splat8(int value) { return _mm_set1_epi8(char(value)); }
ZYN_INLINE __m128i splat16(int value) { return _mm_set1_epi16(int16_t(value)); }
ZYN_INLINE __m128i splat32(int32_t value) { return _mm_set1_epi32(value); }

// The weights of the even and the odd lanes for _mm_maddubs_epi16 and _mm_madd_epi16.
ZYN_INLINE __m128i pairs8(int even, int odd) { return splat16(uint8_t(even) | uint8_t(odd) << 8); }
ZYN_INLINE __m128i pairs16(int even, int odd) { return splat32(int32_t(uint16_t(even) | uint32_t(odd) << 16)); }

// Loads and stores

// `Bytes` bytes in the low lanes, zero above them.
template <int Bytes>
ZYN_INLINE __m128i load(const void* from) {
    static_assert(Bytes == 1 || Bytes == 2 || Bytes == 4 || Bytes == 8 || Bytes == 16);
    if constexpr (Bytes == 16) return _mm_loadu_si128(static_cast<const __m128i_u*>(from));
    if constexpr (Bytes == 8) return _mm_cvtsi64_si128(readUnaligned<int64_t>(from));
    if constexpr (Bytes == 4) return _mm_cvtsi32_si128(readUnaligned<int32_t>(from));
    if constexpr (Bytes == 2) return _mm_cvtsi32_si128(readUnaligned<uint16_t>(from));
    if constexpr (Bytes == 1) return _mm_cvtsi32_si128(readUnaligned<uint8_t>(from));
}

template <int Bytes>
ZYN_INLINE void store(void* to, __m128i v) {
    static_assert(Bytes == 1 || Bytes == 2 || Bytes == 4 || Bytes == 8 || Bytes == 16);
    if constexpr (Bytes == 16) _mm_storeu_si128(static_cast<__m128i_u*>(to), v);
    if constexpr (Bytes == 8) writeUnaligned<int64_t>(to, _mm_cvtsi128_si64(v));
    if constexpr (Bytes == 4) writeUnaligned<int32_t>(to, _mm_cvtsi128_si32(v));
    if constexpr (Bytes == 2) writeUnaligned<int16_t>(to, int16_t(_mm_cvtsi128_si32(v)));
    if constexpr (Bytes == 1) writeUnaligned<uint8_t>(to, uint8_t(_mm_cvtsi128_si32(v)));
}

// Four bytes in every 32-bit lane. As a float they are spread by the load itself, with no shuffle.
ZYN_INLINE __m128i loadSplat32(const void* from) { return _mm_castps_si128(_mm_set1_ps(readUnaligned<float>(from))); }

// Stores the `Index`th run of `Bytes` bytes.
template <int Bytes, int Index>
ZYN_INLINE void storeLane(void* to, __m128i v) {
    if constexpr (Index == 0)
        store<Bytes>(to, v);
    else if constexpr (Bytes == 8)
        writeUnaligned<double>(to, _mm_castsi128_pd(v)[1]);
    else if constexpr (Bytes == 4)
        writeUnaligned<int32_t>(to, _mm_extract_epi32(v, Index));
    else
        writeUnaligned<int16_t>(to, int16_t(_mm_extract_epi16(v, Index)));
}

// Two runs of `Bytes` bytes, side by side.
template <int Bytes>
ZYN_INLINE __m128i loadPair(const void* first, const void* second) {
    static_assert(Bytes == 2 || Bytes == 4 || Bytes == 8);
    if constexpr (Bytes == 8) return _mm_set_epi64x(readUnaligned<int64_t>(second), readUnaligned<int64_t>(first));
    if constexpr (Bytes == 4) return _mm_unpacklo_epi32(load<4>(first), load<4>(second));
    if constexpr (Bytes == 2) return _mm_insert_epi16(load<2>(first), readUnaligned<int16_t>(second), 1);
}

template <int Bytes>
ZYN_INLINE void storePair(void* first, void* second, __m128i v) {
    storeLane<Bytes, 0>(first, v);
    storeLane<Bytes, 1>(second, v);
}

// `Count` rows (1, 2 or 4) of `Bytes` bytes, side by side in one vector.
template <int Bytes, int Count = 16 / Bytes, class Sample>
ZYN_INLINE __m128i loadPacked(Rows<Sample> rows) {
    static_assert((Count == 1 || Count == 2 || Count == 4) && Bytes * Count <= 16);
    if constexpr (Count == 1)
        return load<Bytes>(rows[0]);
    else if constexpr (Count == 2)
        return loadPair<Bytes>(rows[0], rows[1]);
    else if constexpr (Bytes == 4)
        return _mm_unpacklo_epi64(loadPair<4>(rows[0], rows[1]), loadPair<4>(rows[2], rows[3]));
    else
        return _mm_unpacklo_epi32(loadPair<2>(rows[0], rows[1]), loadPair<2>(rows[2], rows[3]));
}

template <int Bytes, int Count = 16 / Bytes, class Sample>
ZYN_INLINE void storePacked(Rows<Sample> rows, __m128i v) {
    static_assert((Count == 1 || Count == 2 || Count == 4) && Bytes * Count <= 16);
    storeLane<Bytes, 0>(rows[0], v);
    if constexpr (Count >= 2) storeLane<Bytes, 1>(rows[1], v);
    if constexpr (Count == 4) {
        storeLane<Bytes, 2>(rows[2], v);
        storeLane<Bytes, 3>(rows[3], v);
    }
}

// `Count` rows of `Bytes` bytes, one to a vector.
template <int Bytes, size_t Count, class Sample>
ZYN_INLINE Vectors<Count> loadRows(Rows<Sample> rows) {
    Vectors<Count> block;
    ZYN_UNROLL
    for (__m128i& row : block) row = load<Bytes>(rows.next());
    return block;
}

template <int Bytes, size_t Count, class Sample>
ZYN_INLINE void storeRows(Rows<Sample> rows, const Vectors<Count>& block) {
    ZYN_UNROLL
    for (const __m128i row : block) store<Bytes>(rows.next(), row);
}

// `Count` whole vectors that follow each other in memory, such as a block of coefficients.
template <size_t Count, class Value>
ZYN_INLINE Vectors<Count> loadBlock(const Value* from) {
    return loadRows<16, Count>(Rows<const Value>{from, 16});
}

template <size_t Count, class Value>
ZYN_INLINE void storeBlock(Value* to, const Vectors<Count>& block) {
    storeRows<16>(Rows<Value>{to, 16}, block);
}

// Widening

// The low eight unsigned bytes as 16-bit lanes.
ZYN_INLINE __m128i widenLow(__m128i bytes) { return _mm_cvtepu8_epi16(bytes); }
ZYN_INLINE __m128i widenHigh(__m128i bytes) { return _mm_unpackhi_epi8(bytes, zero()); }
ZYN_INLINE Halves widen(__m128i bytes) { return {widenLow(bytes), widenHigh(bytes)}; }

template <int Samples>
ZYN_INLINE __m128i loadWidened(const uint8_t* from) {
    return widenLow(load<Samples>(from));
}

// `Count` rows of eight samples, one to a vector.
template <size_t Count>
ZYN_INLINE Vectors<Count> loadWidenedRows(Rows<const uint8_t> rows) {
    Vectors<Count> block = loadRows<8, Count>(rows);
    ZYN_UNROLL
    for (__m128i& row : block) row = widenLow(row);
    return block;
}

// The even or the odd unsigned bytes as 16-bit lanes, which takes no shuffle; and back, for lanes within 0..255.
ZYN_INLINE __m128i widenEven(__m128i bytes) { return _mm_and_si128(bytes, splat16(0xFF)); }
ZYN_INLINE __m128i widenOdd(__m128i bytes) { return _mm_srli_epi16(bytes, 8); }
ZYN_INLINE __m128i joinBytes(__m128i even, __m128i odd) { return _mm_or_si128(even, _mm_slli_epi16(odd, 8)); }

// 16-bit lanes as 32-bit lanes.
ZYN_INLINE Halves widen16u(__m128i v) { return {_mm_cvtepu16_epi32(v), _mm_unpackhi_epi16(v, zero())}; }
ZYN_INLINE Halves widen16s(__m128i v) { return {_mm_cvtepi16_epi32(v), _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)}; }

// a0 b0 a1 b1 ..., in lanes of the named width.
ZYN_INLINE Halves interleave8(__m128i a, __m128i b) { return {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)}; }
ZYN_INLINE Halves interleave16(__m128i a, __m128i b) { return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)}; }
ZYN_INLINE Halves interleave32(__m128i a, __m128i b) { return {_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b)}; }
ZYN_INLINE Halves interleave64(__m128i a, __m128i b) { return {_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)}; }

// Packing, with saturation to the named type

ZYN_INLINE __m128i pack8u(__m128i words) { return _mm_packus_epi16(words, words); }
ZYN_INLINE __m128i pack8u(Halves words) { return _mm_packus_epi16(words.low, words.high); }
ZYN_INLINE __m128i pack16s(Halves longs) { return _mm_packs_epi32(longs.low, longs.high); }
ZYN_INLINE __m128i pack16u(Halves longs) { return _mm_packus_epi32(longs.low, longs.high); }

// Stores rows of eight 16-bit lanes as samples.
template <size_t Count>
ZYN_INLINE void storeRows8u(Rows<uint8_t> rows, const Vectors<Count>& words) {
    ZYN_UNROLL
    for (size_t y = 0; y < Count; y += 2, rows = rows.at(0, 2)) storePacked<8>(rows, pack8u({words[y], words[y + 1]}));
}

// Arithmetic

ZYN_INLINE __m128i invert(__m128i v) { return _mm_xor_si128(v, splat8(-1)); }

// Each bit from `ifSet` where `mask` has it, else from `ifClear`.
ZYN_INLINE __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The same for a mask of whole bytes.
ZYN_INLINE __m128i selectBytes(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_blendv_epi8(ifClear, ifSet, mask);
}

// All ones in the signed 16-bit lanes that are below `limit`.
ZYN_INLINE __m128i below16s(__m128i v, int limit) { return _mm_cmpgt_epi16(splat16(limit), v); }

ZYN_INLINE __m128i absDiff8u(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
ZYN_INLINE __m128i absDiff16u(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }

ZYN_INLINE __m128i clamp16s(__m128i v, __m128i lowest, __m128i highest) {
    return _mm_min_epi16(_mm_max_epi16(v, lowest), highest);
}

ZYN_INLINE __m128i clamp32s(__m128i v, __m128i lowest, __m128i highest) {
    return _mm_min_epi32(_mm_max_epi32(v, lowest), highest);
}

// Move unsigned lanes down by half their range, where signed instructions can take them, or signed ones back up.
ZYN_INLINE __m128i flipSign8(__m128i v) { return _mm_xor_si128(v, splat8(INT8_MIN)); }
ZYN_INLINE __m128i flipSign16(__m128i v) { return _mm_xor_si128(v, splat16(INT16_MIN)); }

// The products of signed 16-bit lanes: exact in 32 bits, or saturated to 16.
ZYN_INLINE Halves multiplyWide16s(__m128i a, __m128i b) {
    return interleave16(_mm_mullo_epi16(a, b), _mm_mulhi_epi16(a, b));
}
ZYN_INLINE __m128i multiplySaturated16s(__m128i a, __m128i b) { return pack16s(multiplyWide16s(a, b)); }

// (v + 2^(Shift - 1)) >> Shift in signed 16-bit lanes; the sum cannot overflow.
template <int Shift>
ZYN_INLINE __m128i roundShift16(__m128i v) {
    static_assert(Shift >= 1 && Shift <= 15);
    return _mm_mulhrs_epi16(v, splat16(1 << (15 - Shift)));
}

// The same in 32-bit lanes, whose sum wraps.
template <int Shift>
ZYN_INLINE __m128i roundShift32(__m128i v) {
    return _mm_srai_epi32(_mm_add_epi32(v, splat32(1 << (Shift - 1))), Shift);
}

// v / 2^shift in signed lanes, rounded towards zero.
ZYN_INLINE __m128i shiftTowardsZero16(__m128i v, int shift) {
    return _mm_sign_epi16(_mm_srli_epi16(_mm_abs_epi16(v), shift), v);
}
ZYN_INLINE __m128i shiftTowardsZero32(__m128i v, int shift) {
    return _mm_sign_epi32(_mm_srli_epi32(_mm_abs_epi32(v), shift), v);
}

// Sums across lanes

// The two 64-bit halves that _mm_sad_epu8 leaves.
ZYN_INLINE int32_t sumHalves(__m128i v) { return _mm_cvtsi128_si32(_mm_add_epi32(v, _mm_unpackhi_epi64(v, v))); }
ZYN_INLINE int32_t sumLanes32(__m128i v) { return sumHalves(_mm_add_epi32(v, _mm_srli_epi64(v, 32))); }
ZYN_INLINE int32_t sumLanes16s(__m128i v) { return sumLanes32(_mm_madd_epi16(v, splat16(1))); }

// Tests across lanes

ZYN_INLINE bool allZero(__m128i v) { return _mm_testz_si128(v, v); }
ZYN_INLINE bool anyAbove16u(__m128i v, __m128i limit) { return !allZero(_mm_subs_epu16(v, limit)); }

// Whether every signed 16-bit lane of the block lies within -2^(Bits - 1)..2^(Bits - 1) - 1.
template <int Bits, size_t Count>
ZYN_INLINE bool fitsSignedBits(const Vectors<Count>& block) {
    __m128i offsetBits = zero();
    ZYN_UNROLL
    for (const __m128i row : block) offsetBits = _mm_or_si128(offsetBits, _mm_add_epi16(row, splat16(1 << (Bits - 1))));
    return _mm_testz_si128(offsetBits, splat16(-1 << Bits));
}

// Bit i is set where byte i is zero.
ZYN_INLINE uint64_t zeroMask8(__m128i v) { return uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero()))); }

// Bit i is set where 16-bit lane i of the block is not zero.
template <size_t Count>
ZYN_INLINE uint64_t nonZeroMask16(const Vectors<Count>& block) {
    static_assert(Count % 2 == 0 && Count <= 8);
    uint64_t zeros = 0;
    ZYN_UNROLL
    for (size_t i = 0; i < Count; i += 2) zeros |= zeroMask8(_mm_packs_epi16(block[i], block[i + 1])) << 8 * i;
    return zeros ^ (~uint64_t{0} >> (64 - 8 * Count));
}

}  // namespace zyn
