// Edge replication within a row. Its readable samples are loaded as they lie, and a shuffle repeats the outer ones.
#pragma once

#include "core/shuffle.h"

namespace zyn {

// The readable bytes of a row, and where they go.
struct Run {
    int length;
    int lead;  // the bytes of the padded row that lie before them
};

// For each byte of the padded row from `start` on, the byte of the run that it copies.
template <int SampleBytes>
ZYN_INLINE __m128i sourceBytes(Run run, int start) {
    const __m128i lanes = laneIndices8();
    const __m128i withinSample = _mm_and_si128(lanes, splat8(SampleBytes - 1));
    const __m128i sample = _mm_add_epi8(_mm_sub_epi8(lanes, withinSample), splat8(start));
    const __m128i clamped = _mm_min_epu8(_mm_subs_epu8(sample, splat8(run.lead)), splat8(run.length - SampleBytes));
    return _mm_add_epi8(clamped, withinSample);
}

// Pads a run of at least `Piece` bytes to `Count` vectors. Below 16 the run is shorter than two pieces, and is held as
// its first and its last piece side by side; otherwise each vector loads the 16 bytes around those that it needs.
template <int SampleBytes, int Count, int Piece>
class RowPadder {
public:
    ZYN_INLINE explicit RowPadder(Run run) : lastPiece_(run.length - Piece) {
        ZYN_UNROLL
        for (int i = 0; i < Count; ++i) {
            const __m128i bytes = sourceBytes<SampleBytes>(run, 16 * i);
            if constexpr (Piece == 16) {
                offsets_[i] = std::clamp<ptrdiff_t>(16 * i - run.lead, 0, lastPiece_);
                shuffles_[i] = _mm_sub_epi8(bytes, splat8(offsets_[i]));
            } else {
                const __m128i inLastPiece = _mm_cmpgt_epi8(bytes, splat8(Piece - 1));
                shuffles_[i] = _mm_add_epi8(bytes, _mm_and_si128(inLastPiece, splat8(Piece - lastPiece_)));
            }
        }
    }

    ZYN_INLINE Vectors<Count> pad(const uint8_t* run) const {
        Vectors<Count> row;
        ZYN_UNROLL
        for (int i = 0; i < Count; ++i) row[i] = _mm_shuffle_epi8(fetch(run, i), shuffles_[i]);
        return row;
    }

private:
    ZYN_INLINE __m128i fetch(const uint8_t* run, int vector) const {
        if constexpr (Piece == 16)
            return load<16>(run + offsets_[vector]);
        else if constexpr (Piece == 1)
            return load<1>(run);
        else
            return loadPair<Piece>(run, run + lastPiece_);
    }

    ptrdiff_t lastPiece_;
    std::array<ptrdiff_t, Count> offsets_{};
    Vectors<Count> shuffles_;
};

// Calls `work` with the RowPadder for `run`.
template <int SampleBytes, int Count, class Work>
ZYN_INLINE void withRowPadder(Run run, Work work) {
    if (Count > 1 && run.length >= 16) return work(RowPadder<SampleBytes, Count, 16>(run));
    if (run.length >= 8) return work(RowPadder<SampleBytes, Count, 8>(run));
    if (run.length >= 4) return work(RowPadder<SampleBytes, Count, 4>(run));
    if (run.length >= 2) return work(RowPadder<SampleBytes, Count, 2>(run));
    if (SampleBytes == 1) work(RowPadder<SampleBytes, Count, 1>(run));
}

}  // namespace zyn
