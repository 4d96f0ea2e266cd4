// What the quantisers, the dequantisers and the one-pass decoders share: MPEG-4's records, and the rules of the QP.
#pragma once

#include "mpeg4/tagged_state.h"

namespace zyn::mpeg4 {

inline constexpr int kLowestDepth = 4, kHighestDepth = 12, kDepths = kHighestDepth - kLowestDepth + 1;

// Up to this depth the quantisers work in 16-bit fixed point, above it in single precision.
inline constexpr int kHighestFixedPointDepth = 8;

inline constexpr int kLargestQp_H263 = 31, kLargestCoefficient_H263 = 2047;

inline constexpr uint32_t kForwardInterTag = tagOf("UAMC"), kForwardIntraTag = tagOf("TAMC");
inline constexpr uint32_t kInverseInterTag = tagOf("SAMC"), kInverseIntraTag = tagOf("RAMC");

struct ZynQuantSpec_MPEG4 {
    uint16_t step[64];  // in fixed point half the weight, else the weight
    union {
        uint16_t reciprocal[64];  // in fixed point 2^16 / weight, rounded up
        float inverse[64];        // else 1 / weight
    };
    int32_t bitsPerPixel;
    int32_t matrixPresent;
    uint32_t tag;
};

struct ZynQuantInvSpec_MPEG4 {
    uint16_t matrix[64];
    int32_t bitsPerPixel;
    int32_t matrixPresent;
    uint32_t tag;
};

// The limits of a dequantised coefficient, in every lane.
struct alignas(16) ClipRange {
    std::array<int16_t, 8> lowest, highest;
};

constexpr ClipRange clipRangeOf(int highest) {
    ClipRange range{};
    range.lowest.fill(int16_t(-highest - 1));
    range.highest.fill(int16_t(highest));
    return range;
}

// Both have a row for each depth.
inline constexpr auto ownMaxQP_MPEG4 =
    tabulate<int32_t, kDepths>([](int row) { return (1 << (kLowestDepth + row - 3)) - 1; });
inline constexpr auto ownQuantInvClipRange_MPEG4 =
    tabulate<ClipRange, kDepths>([](int row) { return clipRangeOf((1 << (kLowestDepth + row + 3)) - 1); });

ZYN_INLINE const ClipRange& clipRange(const ZynQuantInvSpec_MPEG4& spec) {
    return ownQuantInvClipRange_MPEG4[spec.bitsPerPixel - kLowestDepth];
}

// `spec` is what findRecord() found. A tag does not vouch for the depth: an Init of the other direction, whose record
// has another layout, may since have overwritten the one and not the other.
template <class Spec>
ZYN_INLINE ZynStatus checkQuantiser(const Spec* spec, int32_t qp) {
    if (anyNull(spec) || outside(spec->bitsPerPixel, kLowestDepth, kHighestDepth)) return zynStatusContextMismatch;
    return outside(qp, 1, ownMaxQP_MPEG4[spec->bitsPerPixel - kLowestDepth]) ? zynStatusQuantError : zynStatusOk;
}

// A uniform level c stands for 2 * QP * |c| + oddQp(QP), which is odd (ITU-T H.263, 6.2.1).
ZYN_INLINE constexpr int oddQp(int qp) { return (qp - 1) | 1; }

// ISO/IEC 14496-2, Table 7-1.
ZYN_INLINE constexpr int dcScaler(int qp, bool chroma) {
    if (qp <= 4) return 8;
    if (chroma) return qp <= 24 ? (qp + 13) >> 1 : qp - 6;
    return qp <= 8 ? 2 * qp : qp <= 24 ? qp + 8 : 2 * qp - 16;
}

// Makes the sum of a block odd; `parity` has the sum's lowest bit (ISO/IEC 14496-2, 7.4.4.5).
ZYN_INLINE void controlMismatch(int16_t* block, int parity) { block[63] = int16_t(block[63] ^ (~parity & 1)); }

}  // namespace zyn::mpeg4
