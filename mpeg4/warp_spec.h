// What stays the same for all blocks of a warped VOP (ISO/IEC 14496-2, 7.8).
#pragma once

#include "mpeg4/tagged_state.h"

namespace zyn::mpeg4 {

inline constexpr uint32_t kWarpTag = tagOf("QAMC");
inline constexpr int kPerspectivePoints = 4;

// F = (a x + b y + c) / (g x + h y + scale) and G = (d x + e y + f) / (g x + h y + scale).
struct Perspective {
    double a, b, c, d, e, f, g, h;
    double determinant;
    double scale;  // the determinant times the VOP's area
};

// F is the horizontal and G the vertical position in the sprite. Pairs are (x, y), and points count sixteenths of a
// sample. Init writes only the fields that its number of points needs. After a failed Init just those that are
// always written are sound, so no other may be trusted to lie in any range.
struct ZynWarpSpec_MPEG4 {
    // 2 and 3 points: the affine increments, laid out for four columns at a time.
    std::array<int32_t, 4> laneRowF, laneRowG, laneStep4F, laneStep4G, laneOffsetF, laneOffsetG;

    // 1 to 4 points.
    int32_t roundingControl, quarterSample;

    // Always written, like `tag`.
    int32_t numWarpingPoints, warpingAccuracy, spriteType;
    int32_t mvMin, mvMax;
    ZynRect spriteRect, chromaSpriteRect;
    int32_t vopX, vopY;

    // 1 to 3 points: the warped corners of the VOP, and of the VOP grown to sides that are powers of two.
    int32_t refPoint[6];
    int32_t virtualPoint[4];
    int32_t chromaRefPoint[2];
    int32_t widthPow2, heightPow2, alpha, beta;

    int32_t roundingTerm;  // of the bilinear sums, in 256ths
    int32_t shiftBase;     // the power of two that the affine numerators are scaled by
    Perspective perspective;
    uint32_t tag;

    // 2 and 3 points: (colF x + rowF y + halfShift) >> shift is F relative to the first point, in warp steps.
    int32_t blockBias;  // the sum of the column indices of a macroblock's samples, in warp steps
    int32_t halfShift;
    int32_t rowF, rowG, colF, colG;
    int32_t shift;

    // A warp step is 2^stepBits() sixteenths of a sample.
    int stepBits() const { return 3 - warpingAccuracy; }
    int stepsPerSample() const { return 2 << warpingAccuracy; }
};

}  // namespace zyn::mpeg4
