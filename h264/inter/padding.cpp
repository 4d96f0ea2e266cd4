// Edge replication. A row's readable samples are loaded as they lie, and one shuffle a vector repeats the outer ones.
#include "h264/inter/padding.h"

#include "core/simd.h"

namespace zyn::h264 {
namespace {

static_assert(sizeof(ZynBlockInterpolationParams) == 80 && offsetof(ZynBlockInterpolationParams, pDst) == 24 &&
              offsetof(ZynBlockInterpolationParams, frameSize) == 44 &&
              offsetof(ZynBlockInterpolationParams, mvY) == 72);
static_assert(sizeof(ZynBlockInterpolationParams16u) == 80 && offsetof(ZynBlockInterpolationParams16u, pDst) == 24 &&
              offsetof(ZynBlockInterpolationParams16u, frameSize) == 44 &&
              offsetof(ZynBlockInterpolationParams16u, bitDepth) == 76);

// The readable bytes of a row, and where they go.
struct Run {
    int length;
    int lead;  // the bytes of the padded row that lie before them
};

// For each byte of the padded row from `start` on, the byte of the run that it copies.
template <int SampleBytes>
ZYN_INLINE __m128i sourceBytes(Run run, int start) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i withinSample = _mm_and_si128(lanes, splat8(SampleBytes - 1));
    const __m128i sample = _mm_add_epi8(_mm_sub_epi8(lanes, withinSample), splat8(start));
    const __m128i clamped = _mm_min_epu8(_mm_subs_epu8(sample, splat8(run.lead)), splat8(run.length - SampleBytes));
    return _mm_add_epi8(clamped, withinSample);
}

// Pads a run of at least `Piece` bytes. Below 16 the run is shorter than two pieces, and is held as its first and its
// last piece side by side; otherwise each vector loads the 16 bytes around those that it needs.
template <int SampleBytes, int Count, int Piece>
class RowPadder {
public:
    ZYN_INLINE explicit RowPadder(Run run) : lastPiece_(run.length - Piece) {
        ZYN_UNROLL
        for (int i = 0; i < Count; ++i) {
            const __m128i bytes = sourceBytes<SampleBytes>(run, 16 * i);
            if constexpr (Piece == 16) {
                offsets_[i] = clampInto(16 * i - run.lead, {0, lastPiece_});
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
            return _mm_cvtsi32_si128(*run);
        else
            return loadPair<Piece>(run, run + lastPiece_);
    }

    ptrdiff_t lastPiece_;
    std::array<ptrdiff_t, Count> offsets_{};
    Vectors<Count> shuffles_;
};

}  // namespace

template <int SampleBytes, int RowBytes>
void ownPadReferenceBlock(Rows<const uint8_t> plane, const Area& readable, int64_t x, int64_t y, int height,
                          void* padded) {
    const Span columns = readable.columns, rows = readable.rows;
    const Run run{int(columns.last - columns.first + 1) * SampleBytes,
                  int(clampInto(columns.first - x, {0, RowBytes})) * SampleBytes};
    const Rows<const uint8_t> runs = plane.at(columns.first * SampleBytes, 0);
    const auto padRows = [&](auto piece) {
        const RowPadder<SampleBytes, RowBytes / 16, piece> padder(run);
        Rows<uint8_t> destination{static_cast<uint8_t*>(padded), RowBytes};
        for (int64_t row = y; row < y + height; ++row)
            storeBlock(destination.next(), padder.pad(runs[clampInto(row, rows)]));
    };
    if (RowBytes > 16 && run.length >= 16) return padRows(Constant<16>{});
    if (run.length >= 8) return padRows(Constant<8>{});
    if (run.length >= 4) return padRows(Constant<4>{});
    if (SampleBytes == 2 || run.length >= 2) return padRows(Constant<2>{});
    padRows(Constant<1>{});
}

template void ownPadReferenceBlock<1, 16>(Rows<const uint8_t>, const Area&, int64_t, int64_t, int, void*);
template void ownPadReferenceBlock<1, 32>(Rows<const uint8_t>, const Area&, int64_t, int64_t, int, void*);
template void ownPadReferenceBlock<2, 32>(Rows<const uint8_t>, const Area&, int64_t, int64_t, int, void*);
template void ownPadReferenceBlock<2, 48>(Rows<const uint8_t>, const Area&, int64_t, int64_t, int, void*);

}  // namespace zyn::h264
