// Means of chosen neighbours, for sixteen samples at a time.
#pragma once

#include "postproc/bytes.h"

namespace zyn::postproc {

// Sixteen values in 16-bit lanes: those of the even bytes and those of the odd bytes. Unlike Halves, these need no
// shuffles to come and go.
struct Words {
    __m128i even, odd;
};

ZYN_INLINE Words split(__m128i bytes) { return {widenEven(bytes), widenOdd(bytes)}; }

// The values must be in 0..255.
ZYN_INLINE __m128i join(Words words) { return joinBytes(words.even, words.odd); }

// A sum of up to 257 vectors of bytes, some of them with gaps, and a count modulo 256 of the gaps.
class ByteSum {
public:
    ZYN_INLINE void add(__m128i bytes) {
        both_ = _mm_add_epi16(both_, bytes);
        odd_ = _mm_add_epi16(odd_, widenOdd(bytes));
    }

    ZYN_INLINE void addUnless(__m128i gaps, __m128i bytes) {
        add(_mm_andnot_si128(gaps, bytes));
        gaps_ = _mm_sub_epi8(gaps_, gaps);
    }

    ZYN_INLINE void add(const ByteSum& other) {
        both_ = _mm_add_epi16(both_, other.both_);
        odd_ = _mm_add_epi16(odd_, other.odd_);
        gaps_ = _mm_add_epi8(gaps_, other.gaps_);
    }

    ZYN_INLINE Words total() const { return {_mm_sub_epi16(both_, _mm_slli_epi16(odd_, 8)), odd_}; }
    ZYN_INLINE __m128i gaps() const { return gaps_; }

private:
    __m128i both_ = zero();  // even + 256 * odd, which wraps
    __m128i odd_ = zero();
    __m128i gaps_ = zero();
};

// Marks the bytes that differ from a centre by more than a tolerance.
class FarFrom {
public:
    // The near bytes are a range. Moved so that it starts at -128, it takes one signed comparison.
    ZYN_INLINE FarFrom(__m128i centre, __m128i tolerance)
        : shift_(flipSign8(_mm_subs_epu8(centre, tolerance))),
          last_(_mm_sub_epi8(_mm_adds_epu8(centre, tolerance), shift_)) {}

    ZYN_INLINE __m128i operator()(__m128i bytes) const { return _mm_cmpgt_epi8(_mm_sub_epi8(bytes, shift_), last_); }

private:
    __m128i shift_, last_;
};

// A table of 16-bit values that is looked up by shuffles.
template <int Size>
class WordTable {
public:
    template <class Entry>
    constexpr explicit WordTable(Entry entry) {
        for (int i = 0; i < Size; ++i) {
            low_[i] = uint8_t(entry(i));
            high_[i] = uint8_t(entry(i) >> 8);
        }
    }

    ZYN_INLINE Words operator[](__m128i indices) const {
        const __m128i low = lookUp(low_, indices), high = lookUp(high_, indices), oddBytes = splat16(0xFF00);
        return {selectBytes(oddBytes, _mm_slli_epi16(high, 8), low),
                selectBytes(oddBytes, high, _mm_srli_epi16(low, 8))};
    }

private:
    static_assert(Size <= 32);
    using Bytes = std::array<uint8_t, Size <= 16 ? 16 : 32>;

    ZYN_INLINE static __m128i lookUp(const Bytes& bytes, __m128i indices) {
        const __m128i first = _mm_shuffle_epi8(load<16>(&bytes[0]), indices);
        if constexpr (Size <= 16)
            return first;
        else
            return selectBytes(_mm_cmpgt_epi8(indices, splat8(15)), _mm_shuffle_epi8(load<16>(&bytes[16]), indices),
                               first);
    }

    Bytes low_{}, high_{};
};

// (sum * reciprocal) >> 16, which must be below 256, with the reciprocal chosen by the number of gaps.
template <int Size>
ZYN_INLINE __m128i truncatedMean(const ByteSum& sum, const WordTable<Size>& reciprocals) {
    const Words total = sum.total(), reciprocal = reciprocals[sum.gaps()];
    return join({_mm_mulhi_epu16(total.even, reciprocal.even), _mm_mulhi_epu16(total.odd, reciprocal.odd)});
}

// 65535 / count, rounded.
constexpr uint16_t reciprocalOf(int64_t count) { return count == 0 ? 1 : uint16_t((2 * 65535 + count) / (2 * count)); }

}  // namespace zyn::postproc
