// Where a motion vector points, and edge replication for the references that leave their picture.
//
//     const ReferenceBlock block = referenceBlock(params, kLumaReach);
//     if (!needsPadding(params, block)) return predict(referenceRows(params).at(block.x, block.y), block.dx, block.dy);
//     PaddedBlock<uint8_t, kLumaReach, 16, 16> padded;
//     return predict(padded.fill(referenceRows(params), pictureOf(params), block), block.dx, block.dy);
#pragma once

#include "core/row_padder.h"
#include "zynvc/h264/inter.h"

namespace zyn::h264 {

// The bits of a vector that are its fraction, and the samples that a filter reads around a block in a direction which
// has one.
struct Reach {
    int fractionBits, before, after;
};
inline constexpr Reach kLumaReach{2, 2, 3}, kChromaReach{3, 0, 1};

// Both ends are included. Coordinates have 64 bits, so that no position and no vector overflows them.
struct Interval {
    int64_t first, last;
};

struct Area {
    Interval columns, rows;
};

struct ReferenceBlock {
    int64_t x, y;    // the whole-sample position
    int32_t dx, dy;  // the fraction
    ZynSize size;
    Area needed;
};

ZYN_INLINE ReferenceBlock referenceBlock(int64_t x, int64_t y, int32_t dx, int32_t dy, ZynSize size, Reach reach) {
    const auto needed = [reach](int64_t start, int32_t length, int64_t filtered) {
        return Interval{start - filtered * reach.before, start + length - 1 + filtered * reach.after};
    };
    return {x, y, dx, dy, size, {needed(x, size.width, dx != 0), needed(y, size.height, dy != 0)}};
}

// The block forms. `Params` is ZynBlockInterpolationParams or its 16-bit twin, whose steps count samples.

template <class Params>
ZYN_INLINE ReferenceBlock referenceBlock(const Params& params, Reach reach) {
    const int32_t fraction = (1 << reach.fractionBits) - 1;
    return referenceBlock(int64_t{params.blockX} + (params.mvX >> reach.fractionBits),
                          int64_t{params.blockY} + (params.mvY >> reach.fractionBits), params.mvX & fraction,
                          params.mvY & fraction, params.blockSize, reach);
}

template <class Params>
ZYN_INLINE auto referenceRows(const Params& params, int plane = 0) {
    return rowsOfSamples(params.pSrc[plane], params.srcStep);
}

template <class Params>
ZYN_INLINE auto destinationRows(const Params& params, int plane = 0) {
    return rowsOfSamples(params.pDst[plane], params.dstStep);
}

template <class Params>
ZYN_INLINE Area pictureOf(const Params& params) {
    return {{0, int64_t{params.frameSize.width} - 1}, {0, int64_t{params.frameSize.height} - 1}};
}

// A block with a zero vector counts as inside the picture, whatever the picture's size.
template <class Params>
ZYN_INLINE bool needsPadding(const Params& params, const ReferenceBlock& block) {
    const Area picture = pictureOf(params), needed = block.needed;
    const int64_t clearances = needed.columns.first | needed.rows.first | (picture.columns.last - needed.columns.last) |
                               (picture.rows.last - needed.rows.last);
    return clearances < 0 && (params.mvX | params.mvY) != 0;
}

// The Top and Bottom forms: the picture as seen from a block at (0, 0), of which only one edge is known.

inline constexpr Interval kEndless{INT64_MIN, INT64_MAX};

ZYN_INLINE Area pictureWithTopEdge(int32_t outPixels) { return {kEndless, {outPixels, kEndless.last}}; }

ZYN_INLINE Area pictureWithBottomEdge(int32_t outPixels, int32_t blockHeight) {
    return {kEndless, {kEndless.first, int64_t{blockHeight} - 1 - outPixels}};
}

// Padding

ZYN_INLINE int64_t clampInto(int64_t value, Interval bounds) {
    return std::max(std::min(value, bounds.last), bounds.first);
}
ZYN_INLINE Interval clampInto(Interval inner, Interval bounds) {
    return {clampInto(inner.first, bounds), clampInto(inner.last, bounds)};
}

// Fills `height` rows of `Count` vectors for each of the `padded` areas with the samples of its plane from (x, y) on,
// each coordinate clamped into `readable`. Nothing else is read. `readable` is no wider than a row, and starts at x or
// later unless it is a single column.
template <int SampleBytes, int Count, size_t Planes>
ZYN_INLINE void ownPadReferenceBlock(std::array<const void*, Planes> planes, ptrdiff_t step, const Area& readable,
                                     int64_t x, int64_t y, int height, std::array<__m128i*, Planes> padded) {
    const Interval columns = readable.columns, rows = readable.rows;
    const Run run{int(columns.last - columns.first + 1) * SampleBytes,
                  int(clampInto(columns.first - x, {0, 16 * Count})) * SampleBytes};
    withRowPadder<SampleBytes, Count>(run, [&](const auto& padder) {
        ptrdiff_t offset = clampInto(y, rows) * step + columns.first * SampleBytes;
        // Wraps for the rows above the readable ones, so that one comparison finds where the source moves on.
        uint64_t row = y - rows.first;
        for (int i = 0; i < height; ++i, ++row) {
            ZYN_UNROLL
            for (size_t plane = 0; plane < Planes; ++plane)
                storeBlock(padded[plane] + i * Count, padder.pad(static_cast<const uint8_t*>(planes[plane]) + offset));
            offset += step & -ptrdiff_t{row < uint64_t(rows.last - rows.first)};
        }
    });
}

// Room for a block of up to `MaxWidth` x `MaxHeight` and the filter's reach around it. Interleaved chroma has two
// `Channels`, and its columns count pairs.
template <class Sample, Reach Filter, int MaxWidth, int MaxHeight, int Channels = 1>
class PaddedBlock {
public:
    // Copies the needed area of `block`, repeating the edges of `picture`, and returns rows().
    ZYN_INLINE Rows<const Sample> fill(Rows<const Sample> plane, const Area& picture, const ReferenceBlock& block) {
        fillAll<1>({plane.first}, plane.step, picture, block, {vectors_});
        return rows();
    }

    // The same for this block and `other`, from two planes that share their step.
    ZYN_INLINE void fillWith(PaddedBlock& other, Rows<const Sample> plane, const Sample* otherPlane,
                             const Area& picture, const ReferenceBlock& block) {
        fillAll<2>({plane.first, otherPlane}, plane.step, picture, block, {vectors_, other.vectors_});
    }

    // The copy, from the block's whole-sample position on.
    ZYN_INLINE Rows<const Sample> rows() const {
        return Rows<const Sample>{reinterpret_cast<const Sample*>(vectors_), 16 * kRowVectors}.at(
            Filter.before * Channels, Filter.before);
    }

private:
    static constexpr int kMargins = Filter.before + Filter.after;
    static constexpr int kSampleBytes = Channels * sizeof(Sample);
    static constexpr int kRowVectors = ((MaxWidth + kMargins) * kSampleBytes + 15) / 16;

    // The margins are filled whether needed or not, so that no branch depends on the fraction.
    template <size_t Planes>
    ZYN_INLINE static void fillAll(std::array<const void*, Planes> planes, ptrdiff_t step, const Area& picture,
                                   const ReferenceBlock& block, std::array<__m128i*, Planes> padded) {
        const Area readable{clampInto(block.needed.columns, picture.columns),
                            clampInto(block.needed.rows, picture.rows)};
        ownPadReferenceBlock<kSampleBytes, kRowVectors>(planes, step, readable, block.x - Filter.before,
                                                        block.y - Filter.before, block.size.height + kMargins, padded);
    }

    __m128i vectors_[(MaxHeight + kMargins) * kRowVectors];
};

}  // namespace zyn::h264
