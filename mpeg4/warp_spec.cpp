// Preparation of a sprite or global-motion warp, and the global motion vector of a macroblock.
#include "mpeg4/warp_spec.h"

#include "core/simd.h"
#include "mpeg4/wrapping.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

using Spec = ZynWarpSpec_MPEG4;

constexpr int32_t kWarpSpecBytes = 384;
static_assert(holdsRecord<Spec>(kWarpSpecBytes));
// The layout is pinned, so a change that shifts one of these offsets breaks the build. Four bytes
// of padding precede `perspective`, whose doubles need an offset divisible by 8.
static_assert(offsetof(Spec, roundingControl) == 96 && offsetof(Spec, refPoint) == 164);
static_assert(offsetof(Spec, perspective) == 240 && offsetof(Spec, tag) == 320 && sizeof(Spec) == 352);
static_assert(sizeof(ZynMotionVector) == 4 && offsetof(ZynMotionVector, dy) == 2);

// The next power of two must fit 32 signed bits.
constexpr int32_t kLargestVopSide = 1 << 30;

// One coordinate of the warp. Corners 1, 2 and 3 lie right of, below and diagonally opposite corner 0.
struct Axis {
    int index;                  // 0 for x, 1 for y
    const int32_t* trajectory;  // in half samples
    const ZynRect& vop;

    WrappingInt32 origin() const { return index == 0 ? vop.x : vop.y; }
    int32_t side() const { return index == 0 ? vop.width : vop.height; }
    // The corner number holds one bit per axis: corner 1 is far in x only, corner 2 in y only,
    // corner 3 in both.
    bool isFar(int corner) const { return corner >> index & 1; }

    // How far a corner moves, in half samples.
    WrappingInt32 displacement(int corner) const {
        // Entries 1 to 3 are differences, so a corner adds its own to that of corner 0, and corner
        // 3 adds up all four. With n points, just the first n entries are read.
        const WrappingInt32 first = trajectory[0];
        if (corner == 3) return first + trajectory[1] + trajectory[2] + trajectory[3];
        return corner == 0 ? first : first + trajectory[corner];
    }

    // Where it lands, in half samples.
    WrappingInt32 warped(int corner) const {
        // Origin and side are in whole samples, hence the doubling. At x = 0 and width 352,
        // trajectories 4 and 2 take corner 1 to 704 + 6 = 710 half samples.
        return 2 * (origin() + (isFar(corner) ? side() : 0)) + displacement(corner);
    }

    // Where corner 1 or 2 would land if it lay `grown` rather than `distance` samples from corner 0, in sixteenths.
    WrappingInt32 virtualPoint(int corner, int32_t distance, int32_t grown) const {
        // Extends the line through both displacements; the 8 turns half samples into sixteenths.
        // For displacements 4 and 6, distance 352 and grown 512, this is 8 * (-160 * 4 + 512 * 6)
        // = 19456, which divided by 352 rounds to 55, and the point lands at 8192 + 55 = 8247.
        const WrappingInt32 weighted = 8 * ((distance - grown) * displacement(0) + grown * displacement(corner));
        return 16 * (origin() + (isFar(corner) ? grown : 0)) + weighted.divideRounded(distance);
    }
};
using Axes = std::array<Axis, 2>;

void prepareCommon(Spec& spec, const ZynRect& sprite, const ZynRect& vop, int fcode) {
    spec.tag = kWarpTag;
    spec.spriteRect = sprite;
    // The sides round up, so an odd luma side of 5 gives 3 chroma samples.
    spec.chromaSpriteRect = {sprite.x / 2, sprite.y / 2, sprite.width - sprite.width / 2,
                             sprite.height - sprite.height / 2};
    // From -32..31 for fcode 1 to -2048..2047 for fcode 7, so a clamped vector fits 16 bits.
    spec.mvMin = -(16 << fcode);
    spec.mvMax = (16 << fcode) - 1;
    spec.vopX = vop.x;
    spec.vopY = vop.y;
}

void prepareFirstPoint(Spec& spec, const Axis& axis) {
    const WrappingInt32 point = 8 * axis.warped(0);
    // The point is a multiple of 8 and stepBits() is at most 3, so this shift loses nothing.
    const int32_t steps = (point >> spec.stepBits()).value;
    // Chroma has half the resolution. Static sprites round halves up, while global motion rounds
    // them to the odd neighbour: 7 steps become 4 in the first case and 3 in the second. The rules
    // differ just at accuracy 0, since higher accuracies make the step count even.
    const WrappingInt32 halved =
        spec.spriteType == zynSpriteStatic ? (WrappingInt32(steps) + 1) >> 1 : steps >> 1 | (steps & 1);
    spec.refPoint[axis.index] = point.value;
    spec.chromaRefPoint[axis.index] = (halved << spec.stepBits()).value;
}

// Writes the points of corner 1 or 2, and returns the way from the first point to the virtual one.
std::array<WrappingInt32, 2> prepareCorner(Spec& spec, const Axes& axes, int corner, int32_t distance, int32_t grown) {
    // Needs refPoint[0] and refPoint[1], so prepareFirstPoint must have run for both axes.
    const auto prepare = [&](const Axis& axis) {
        const WrappingInt32 virtualPoint = axis.virtualPoint(corner, distance, grown);
        spec.refPoint[2 * corner + axis.index] = (8 * axis.warped(corner)).value;
        spec.virtualPoint[2 * (corner - 1) + axis.index] = virtualPoint.value;
        return virtualPoint - spec.refPoint[axis.index];
    };
    return {prepare(axes[0]), prepare(axes[1])};
}

std::array<int32_t, 4> lanes(WrappingInt32 first, WrappingInt32 step = 0) {
    return tabulate<int32_t, 4>([&](int lane) { return (first + lane * step).value; });
}

void prepareAffine(Spec& spec, const Axes& axes, const ZynRect& vop) {
    // Growing the sides to powers of two turns the division by the width or height into a shift: a
    // width of 352 gives alpha 9 and 512 columns. The changes below cover that whole grown side,
    // not a single sample.
    spec.alpha = ceilLog2(vop.width);
    spec.widthPow2 = 1 << spec.alpha;
    std::array<WrappingInt32, 2> perColumn = prepareCorner(spec, axes, 1, vop.width, spec.widthPow2);

    // Two points only turn and zoom, so the rows stay at right angles to the columns.
    std::array<WrappingInt32, 2> perRow = {0 - perColumn[1], perColumn[0]};
    int exponent = spec.alpha;
    if (spec.numWarpingPoints == 3) {
        spec.beta = ceilLog2(vop.height);
        spec.heightPow2 = 1 << spec.beta;
        perRow = prepareCorner(spec, axes, 2, vop.height, spec.heightPow2);
        // Both changes must share one denominator to be added before the shift. For 640 x 240,
        // alpha is 10 and beta 8, so the row changes are scaled by 4.
        exponent = std::max(spec.alpha, spec.beta);
        for (WrappingInt32& change : perColumn) change = change << (exponent - spec.alpha);
        for (WrappingInt32& change : perRow) change = change << (exponent - spec.beta);
    }

    // Each of 16 rows adds up the indices 0 to 15, which makes 1920. The row indices have the same
    // sum, so one bias serves both axes.
    constexpr int kColumnIndexSum = 16 * (15 * 16 / 2);
    spec.blockBias = kColumnIndexSum * spec.stepsPerSample();
    spec.shiftBase = 1 << exponent;
    spec.shift = exponent + spec.stepBits();
    // The shift ranges from 0 to 33, too far for a 32-bit one. At shift 0 there is no half to add,
    // and the result is 0.
    spec.halfShift = int32_t(int64_t{1} << spec.shift >> 1);
    spec.colF = perColumn[0].value;
    spec.colG = perColumn[1].value;
    spec.rowF = perRow[0].value;
    spec.rowG = perRow[1].value;
    // A row start moves by the same amount in all four lanes, the step goes four columns ahead,
    // and the offsets put the lanes at columns 0 to 3.
    spec.laneRowF = lanes(perRow[0]);
    spec.laneRowG = lanes(perRow[1]);
    spec.laneStep4F = lanes(4 * perColumn[0]);
    spec.laneStep4G = lanes(4 * perColumn[1]);
    spec.laneOffsetF = lanes(0, perColumn[0]);
    spec.laneOffsetG = lanes(0, perColumn[1]);
}

Perspective perspectiveOf(const Axes& axes, const ZynRect& vop, int accuracy) {
    const auto cornersOf = [&](const Axis& axis) {
        // Half samples shifted by the accuracy are warp steps, the unit of F and G.
        return tabulate<int64_t, 4>([&](int corner) { return (axis.warped(corner) << accuracy).value; });
    };
    const auto p = cornersOf(axes[0]), q = cornersOf(axes[1]);

    // The products pass 32 bits for ordinary pictures.
    const WrappingInt64 skewP = p[0] - p[1] - p[2] + p[3], skewQ = q[0] - q[1] - q[2] + q[3];
    const WrappingInt64 rightP = p[1] - p[3], rightQ = q[1] - q[3], bottomP = p[2] - p[3], bottomQ = q[2] - q[3];
    // Both are 0 when the warped corners form a parallelogram, which leaves an affine map.
    const auto g = double(((skewP * bottomQ - bottomP * skewQ) * vop.height).value);
    const auto h = double(((rightP * skewQ - skewP * rightQ) * vop.width).value);
    const auto determinant = double((rightP * bottomQ - bottomP * rightQ).value);

    const double width = vop.width, height = vop.height;
    // Every coefficient carries the factor determinant * width * height, so nothing is divided
    // here. At x = width, y = 0 the numerator of F is p[1] * (g * width + scale), which gives
    // exactly p[1].
    return {.a = determinant * double(p[1] - p[0]) * height + g * double(p[1]),
            .b = determinant * double(p[2] - p[0]) * width + h * double(p[2]),
            .c = determinant * double(p[0]) * width * height,
            .d = determinant * double(q[1] - q[0]) * height + g * double(q[1]),
            .e = determinant * double(q[2] - q[0]) * width + h * double(q[2]),
            .f = determinant * double(q[0]) * width * height,
            .g = g,
            .h = h,
            .determinant = determinant,
            .scale = determinant * width * height};
}

// The sum over a macroblock of one coordinate's warped positions relative to the first point, in warp steps.
WrappingInt32 sumOfPositions(const Spec& spec, int axis, int32_t x, int32_t y) {
    const auto pick = [&](const auto& f, const auto& g) { return load<16>(axis == 0 ? f.data() : g.data()); };
    const WrappingInt32 perColumn = axis == 0 ? spec.colF : spec.colG, perRow = axis == 0 ? spec.rowF : spec.rowG;
    const __m128i nextColumns = pick(spec.laneStep4F, spec.laneStep4G), nextRow = pick(spec.laneRowF, spec.laneRowG);
    const __m128i shift = _mm_cvtsi32_si128(spec.shift);
    // Numerators of the first row's columns 0 to 3, with the rounding half already included.
    __m128i rowStart = _mm_add_epi32(splat32((perColumn * x + perRow * y + spec.halfShift).value),
                                     pick(spec.laneOffsetF, spec.laneOffsetG));
    __m128i sums = zero();
    // Each sample is shifted before it is added, because its position is rounded on its own;
    // shifting the total would give another result.
    for (int row = 0; row < 16; ++row, rowStart = _mm_add_epi32(rowStart, nextRow)) {
        __m128i numerators = rowStart;
        ZYN_UNROLL
        for (int column = 0; column < 16; column += 4, numerators = _mm_add_epi32(numerators, nextColumns))
            sums = _mm_add_epi32(sums, _mm_sra_epi32(numerators, shift));
    }
    return sumLanes32(sums);
}

// The mean displacement of a macroblock's 256 samples along one axis, for 0 to 3 points.
int16_t globalMotion(const Spec& spec, int axis, int32_t x, int32_t y) {
    if (spec.numWarpingPoints == 0) return 0;
    // The mask keeps the shift counts below valid whatever the field holds.
    const int quarterSample = spec.quarterSample & 1;
    // How far corner 0 moves, in sixteenths; the shift below makes half or quarter samples of it.
    const WrappingInt32 firstMotion = spec.refPoint[axis] - 16 * WrappingInt32(axis == 0 ? spec.vopX : spec.vopY);
    WrappingInt32 motion = firstMotion >> (3 - quarterSample);
    if (spec.numWarpingPoints > 1) {
        const WrappingInt32 offset =
            (firstMotion >> spec.stepBits()) - spec.stepsPerSample() * WrappingInt32(axis == 0 ? x : y);
        // Subtracts each sample's own position from its warped one. If all corners move by 3 half
        // samples at accuracy 0, the block at x = 0 has offset 3, the positions sum to 3840 and
        // cancel the bias, and 768 remains.
        const WrappingInt32 sum = 256 * offset - spec.blockBias + sumOfPositions(spec, axis, x, y);
        // The 8 divides by 256 samples and the accuracy turns warp steps into half samples: (768 +
        // 128) >> 8 = 3. Quarter samples shift one bit less and give 6.
        motion = sum.shiftRounded(spec.warpingAccuracy + 8 - quarterSample);
    }
    return int16_t(std::clamp(motion.value, spec.mvMin, spec.mvMax));
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniWarpGetSize_MPEG4(int32_t* pSize) {
    if (anyNull(pSize)) return zynStatusNullPointer;
    *pSize = kWarpSpecBytes;
    return zynStatusOk;
}

ZynStatus zyniWarpInit_MPEG4(uint8_t* pSpec, const int32_t* pDU, const int32_t* pDV, int32_t numWarpingPoints,
                             ZynSpriteType spriteType, int32_t warpingAccuracy, int32_t roundingType,
                             int32_t quarterSample, int32_t fcode, const ZynRect* pSpriteRect,
                             const ZynRect* pVopRect) {
    // The trajectories are checked later, since zero points need none.
    if (anyNull(pSpec, pSpriteRect, pVopRect)) return zynStatusNullPointer;
    const bool isStatic = spriteType == zynSpriteStatic;
    if (outside(numWarpingPoints, 0, isStatic ? 4 : 3) || outside(warpingAccuracy, 0, 3) || outside(fcode, 1, 7))
        return zynStatusOutOfRange;
    // The axes refer to this copy of the VOP, so it must outlive them.
    const ZynRect sprite = *pSpriteRect, vop = *pVopRect;
    if (sprite.width < 1 || sprite.height < 1 || outside(vop.width, 1, kLargestVopSide) ||
        outside(vop.height, 1, kLargestVopSide))
        return zynStatusSizeError;

    Spec& spec = *recordIn<Spec>(pSpec);
    spec.numWarpingPoints = numWarpingPoints;
    spec.warpingAccuracy = warpingAccuracy;
    spec.spriteType = spriteType;
    prepareCommon(spec, sprite, vop, fcode);
    if (numWarpingPoints == 0) return zynStatusOk;
    // The common fields and the tag are already written when this fails.
    if (anyNull(pDU, pDV)) return zynStatusNullPointer;

    spec.roundingControl = !isStatic && roundingType != 0;
    // One half is 128; rounding control lowers it by one warp step's sixteenths, to 120 at
    // accuracy 0 and 127 at accuracy 3.
    spec.roundingTerm = 128 - (spec.roundingControl << spec.stepBits());
    spec.quarterSample = quarterSample != 0;
    const Axes axes = {Axis{0, pDU, vop}, Axis{1, pDV, vop}};
    if (numWarpingPoints == kPerspectivePoints) {
        spec.perspective = perspectiveOf(axes, vop, warpingAccuracy);
    } else {
        // Both first points come before the affine part, which measures its changes from them.
        for (const Axis& axis : axes) prepareFirstPoint(spec, axis);
        if (numWarpingPoints > 1) prepareAffine(spec, axes, vop);
    }
    return zynStatusOk;
}

ZynStatus zyniCalcGlobalMV_MPEG4(int32_t xPos, int32_t yPos, ZynMotionVector* pGMV, const uint8_t* pSpec) {
    if (anyNull(pSpec, pGMV)) return zynStatusNullPointer;
    const Spec* spec = findRecord<Spec>(pSpec, kWarpTag);
    if (!spec) return zynStatusContextMismatch;
    // Init stores no reference points or increments for a perspective warp, so there is nothing to
    // average.
    if (spec->numWarpingPoints == kPerspectivePoints) return zynStatusOutOfRange;
    *pGMV = {globalMotion(*spec, 0, xPos, yPos), globalMotion(*spec, 1, xPos, yPos)};
    return zynStatusOk;
}
