/*
 * Checks MPEG-4 sprite warping, global motion vectors and sprite brightness. A Warp describes the
 * parameters, Prepared has the library build its record from them, and Model computes positions,
 * samples and vectors independently in integers. warpBlock runs the luma or chroma warp on random
 * sprites and compares the result with the Model, or only the status when there is none. Further
 * tests feed extreme values and compare fields of the record with known numbers.
 */
#include "tests/mpeg4/picture_model.h"

namespace zyn::test {
namespace {

struct Warp {
    // The length of du sets the number of points, so dv must be just as long. Entries after the
    // first are differences, in half samples.
    std::vector<int32_t> du, dv;
    ZynSpriteType type = zynSpriteGMC;
    int accuracy = 3, rounding = 0, quarterSample = 0, fcode = 7;
    // vop is initialised after sprite, so a Warp that names only its sprite gets a vop of the same
    // area.
    ZynRect sprite{0, 0, 176, 144}, vop = sprite;

    int points() const { return int(du.size()); }

    ZynRect spriteOf(bool chroma) const {
        // The origin truncates towards zero, so -3 becomes -1, while the size rounds up, so 7
        // becomes 4.
        return chroma ? ZynRect{sprite.x / 2, sprite.y / 2, (sprite.width + 1) / 2, (sprite.height + 1) / 2} : sprite;
    }
};

// The buffer starts one byte past a 16-byte boundary, so the record lies as far in as it can.
class Prepared {
public:
    explicit Prepared(const Warp& warp, bool withTrajectories = true) : buffer_(1 + 384, {false}) {
        Random random(warp.sprite.width);
        // Starting from noise shows up a field that Init uses or leaves behind without setting it.
        buffer_.fill(random, Shape::noise);
        const Buffer<int32_t> du(warp.du), dv(warp.dv);
        const ZynStatus status =
            zyniWarpInit_MPEG4(data(), du.data(), withTrajectories ? dv.data() : nullptr, warp.points(), warp.type,
                               warp.accuracy, warp.rounding, warp.quarterSample, warp.fcode, &warp.sprite, &warp.vop);
        // Without trajectories Init must fail, unless there are no points to read. The half-built
        // record stays in the buffer for tests that use it anyway.
        EXPECT_EQ(status, withTrajectories || !warp.points() ? zynStatusOk : zynStatusNullPointer);
    }

    uint8_t* data() const { return buffer_.data(1); }

    std::vector<int32_t> fields(int offset, int count) const {
        std::vector<int32_t> values(count);
        // data() is at byte 1 and the record begins at the next 16-byte boundary, hence the 16.
        std::memcpy(values.data(), buffer_.data(16 + offset), 4 * count);
        return values;
    }

    std::pair<int, int> vector(int x, int y) const {
        ZynMotionVector vector{};
        EXPECT_EQ(zyniCalcGlobalMV_MPEG4(x, y, &vector, data()), zynStatusOk);
        return {vector.dx, vector.dy};
    }

private:
    Buffer<uint8_t> buffer_;
};

// Where a sample lands along one axis (0 or 1), in steps of 1/s sample: ISO/IEC 14496-2, 7.8.5.
class Model {
public:
    // Accuracies 0 to 3 give 2, 4, 8 and 16 steps per sample. r_ converts a step to sixteenths; it
    // is computed from s_, which must therefore be declared first.
    explicit Model(const Warp& warp) : warp_(warp), s_(2 << warp.accuracy), r_(16 / s_) {}

    int64_t position(int axis, int x, int y, bool chroma) const {
        const int64_t own = axis ? y : x, origin = axis ? warp_.vop.y : warp_.vop.x;
        if (warp_.points() == 0) return s_ * own;
        const int64_t first = corner(axis, 0);
        if (warp_.points() == 1) {
            // Halving for chroma depends on the sprite type: a static sprite rounds 7 up to 4,
            // while the others keep a lost half as the lowest bit, so 7 gives 3 and 5 also gives
            // 3.
            const int64_t halved = warp_.type == zynSpriteStatic ? (first + 1) >> 1 : first >> 1 | (first & 1);
            return chroma ? halved + s_ * (own - origin / 2) : first + s_ * (own - origin);
        }
        // A chroma sample lies at luma position 2x + 1/2. Twice that distance from the vop origin
        // is an integer, so chroma coordinates are doubled and the formulas below divide by 2
        // again.
        const int64_t i = chroma ? 4 * x - 2 * warp_.vop.x + 1 : x - warp_.vop.x;
        const int64_t j = chroma ? 4 * y - 2 * warp_.vop.y + 1 : y - warp_.vop.y;
        return warp_.points() == 4 ? perspective(axis, i, j, chroma) : affine(axis, i, j, chroma);
    }

    int sample(const Picture& sprite, int x, int y, bool chroma) const {
        // Sixteenths relative to the sprite's corner. The shift by 4 floors and the mask stays
        // positive, so -3 means sample -1 and fraction 13.
        const int64_t f = r_ * position(0, x, y, chroma) - 16 * warp_.spriteOf(chroma).x;
        const int64_t g = r_ * position(1, x, y, chroma) - 16 * warp_.spriteOf(chroma).y;
        const auto row = [&](int64_t at) {
            return (16 - (f & 15)) * nearest(sprite, f >> 4, at) + (f & 15) * nearest(sprite, (f >> 4) + 1, at);
        };
        // The bias is lowered by one step of r_ to round halves down. Any nonzero rounding counts,
        // but never for static sprites.
        const int64_t bias = 128 - (warp_.type != zynSpriteStatic && warp_.rounding ? r_ : 0);
        return int(((16 - (g & 15)) * row(g >> 4) + (g & 15) * row((g >> 4) + 1) + bias) >> 8);
    }

    int motion(int axis, int left, int top) const {
        int64_t sum = 0;
        // Adds up the displacement of the 256 luma samples of a block whose place is relative to
        // the vop.
        for (int y = top + warp_.vop.y; y < top + warp_.vop.y + 16; ++y)
            for (int x = left + warp_.vop.x; x < left + warp_.vop.x + 16; ++x)
                sum += position(axis, x, y, false) - s_ * (axis ? y : x);
        const int range = 16 << warp_.fcode;
        // Dividing by 256 * s_ gives the mean in samples; the extra 2 or 4 turns it into half or
        // quarter samples. An fcode of 1 limits vectors to -32 to 31.
        return std::clamp(int(roundedQuotient(sum, 256 * s_ / (warp_.quarterSample ? 4 : 2))), -range, range - 1);
    }

private:
    int64_t corner(int axis, int which) const {
        const auto& d = axis ? warp_.dv : warp_.du;
        const ZynRect vop = warp_.vop;
        // Bit 0 of `which` means right and bit 1 means below. With 16 steps, a vop 176 wide and du
        // {2, -4}, corner 1 lies at 8 * (352 + 2 - 4) = 2800, as KnownRecordsAndVectors expects.
        const int place = axis ? vop.y + which / 2 * vop.height : vop.x + which % 2 * vop.width;
        return s_ / 2 * (2 * place + d[0] + (which == 3 ? d[1] + d[2] + d[3] : which ? d[which] : 0));
    }

    // From the first point to the virtual point of corner 1 or 2, in sixteenths.
    int64_t virtualWay(int axis, int which) const {
        const auto& d = axis ? warp_.dv : warp_.du;
        // The trajectory is extended from the real side to the next power of two. For side 176 and
        // du {2, -4} this is 4096 + round(-5376 / 176) - 16 = 4096 - 31 - 16 = 4049.
        const int64_t side = which == 1 ? warp_.vop.width : warp_.vop.height, grown = powerOfTwoFrom(side);
        return (axis + 1 == which ? 16 * grown : 0) + roundedQuotient(8 * (side * d[0] + grown * d[which]), side) -
               8 * d[0];
    }

    int64_t affine(int axis, int64_t i, int64_t j, bool chroma) const {
        const bool turnOnly = warp_.points() == 2;
        const int64_t w = powerOfTwoFrom(warp_.vop.width), h = turnOnly ? w : powerOfTwoFrom(warp_.vop.height);
        // Two points allow only turning and scaling, so the way down is the way across turned by
        // 90 degrees: across (4049, 93) gives down (-93, 4049).
        const int64_t down = turnOnly ? (axis ? 1 : -1) * virtualWay(1 - axis, 1) : virtualWay(axis, 2),
                      base = std::max(w, h);
        // Both ways are brought to the common denominator `base`, the larger of two powers of two,
        // so the division is exact.
        const int64_t way = virtualWay(axis, 1) * (base / w) * i + down * (base / h) * j, half = base * r_ / 2;
        if (!chroma) return corner(axis, 0) + floorQuotient(way + half, base * r_);
        // Chroma is half of the luma position less half a sample, which is the 8 in sixteenths.
        // With the doubled coordinates the denominator becomes 4 * base * r_, and 4 * half is half
        // of that.
        return floorQuotient(way + 2 * base * (r_ * corner(axis, 0) - 8) + 4 * half, 4 * base * r_);
    }

    // In exact integers. The library's doubles are close enough that only true halves meet its rounding margin.
    int64_t perspective(int axis, int64_t i, int64_t j, bool chroma) const {
        __extension__ using Wide = __int128;
        const auto p = [&](int k) { return Wide{corner(0, k)}; };
        const auto q = [&](int k) { return Wide{corner(1, k)}; };
        const auto own = [&](int k) { return axis ? q(k) : p(k); };
        const Wide w = warp_.vop.width, h = warp_.vop.height;
        // The skews are 0 when the corners form a parallelogram; the tilts then vanish and the
        // mapping is affine.
        const Wide skewP = p(0) - p(1) - p(2) + p(3), skewQ = q(0) - q(1) - q(2) + q(3);
        const Wide tiltX = (skewP * (q(2) - q(3)) - (p(2) - p(3)) * skewQ) * h;
        const Wide tiltY = ((p(1) - p(3)) * skewQ - skewP * (q(1) - q(3))) * w;
        const Wide d = (p(1) - p(3)) * (q(2) - q(3)) - (p(2) - p(3)) * (q(1) - q(3));
        const Wide linear =
            (d * (own(1) - own(0)) * h + tiltX * own(1)) * i + (d * (own(2) - own(0)) * w + tiltY * own(2)) * j;
        const Wide constant = d * own(0) * w * h, tilt = tiltX * i + tiltY * j, area = d * w * h;
        // The chroma form again halves the luma position after taking off half a sample,
        // multiplied out so that it remains one fraction.
        Wide above = chroma ? 2 * linear + 4 * constant - (tilt + 2 * area) * s_ : linear + constant;
        Wide below = chroma ? 4 * tilt + 8 * area : tilt + area;
        // The rounding below looks only at the sign of `above`, so the denominator has to be
        // positive: 3 / 2 gives 2 and -3 / 2 gives -2. It must not be 0 either, so warps that
        // collapse to a point can't use this model.
        if (below < 0) above = -above, below = -below;
        return int64_t((2 * above + (above < 0 ? -below : below)) / (2 * below));
    }

    Warp warp_;
    int64_t s_, r_;
};

// `reach` bounds the trajectories after the first.
Warp randomWarp(Random& random, int points, int reach) {
    Warp warp{};
    for (auto* axis : {&warp.du, &warp.dv})
        for (int i = 0; i < points; ++i) axis->push_back(i ? random.between(-reach, reach) : random.between(-20, 20));
    warp.type = points == 4 ? zynSpriteStatic : random.between(1, 3);
    warp.accuracy = random.between(0, 3);
    warp.rounding = random.pick({0, 1, 2});
    warp.quarterSample = random.pick({0, 1, 2});
    warp.fcode = random.between(1, 7);
    warp.sprite = {random.between(-9, 9), random.between(-9, 9), random.pick({1, 2, 15, 16, 31, 33, 70, 71}),
                   random.pick({1, 2, 45, 60, 61})};
    // With four points the corners must stay well apart, because the model divides by a value that
    // vanishes when they coincide.
    const int smallest = points == 4 ? 40 : 1;
    warp.vop = {random.between(-9, 9), random.between(-9, 9), random.between(smallest, 70),
                random.between(smallest, 70)};
    return warp;
}

// Warps one block of luma or of both chroma planes, and compares it with the model if there is one.
void warpBlock(Random& random, const Warp& warp, const Prepared& spec, ZynRect block, bool chroma, const Model* model) {
    const ZynRect sprite = warp.spriteOf(chroma);
    const Picture from[] = {randomPicture(random, sprite.width, sprite.height),
                            randomPicture(random, sprite.width, sprite.height)};
    const Picture to[] = {randomPicture(random, block.width, block.height),
                          randomPicture(random, block.width, block.height)};
    ASSERT_EQ(chroma ? zyniWarpChroma_MPEG4_8u_P2R(from[0].data(), from[0].step(), from[1].data(), from[1].step(),
                                                   to[0].data(), to[0].step(), to[1].data(), to[1].step(), &block,
                                                   spec.data())
                     : zyniWarpLuma_MPEG4_8u_C1R(from[0].data(), from[0].step(), to[0].data(), to[0].step(), &block,
                                                 spec.data()),
              zynStatusOk);
    // Runs once for luma and twice for chroma, and not at all without a model. An ASSERT here
    // leaves only this function.
    for (int i = 0; model && i <= chroma; ++i)
        ASSERT_TRUE(
            matches(to[i], [&](int x, int y) { return model->sample(from[i], block.x + x, block.y + y, chroma); }))
            << warp.points() << " points, " << (chroma ? "chroma" : "luma");
}

TEST(Warp, FollowsTheModelInsideAndAroundTheSprite) {
    Random random;
    for (int trial = 0; trial < 1500; ++trial) {
        const int points = trial % 5;
        const Warp warp = randomWarp(random, points, points == 4 ? 6 : random.pick({3, 12, 150}));
        const Prepared spec(warp);
        const Model model(warp);
        for (const bool chroma : {false, true}) {
            const int side = chroma ? 8 : 16;
            // Blocks may begin outside the sprite, so edge samples get repeated on any side.
            ZynRect block{random.between(-side, 4 * side), random.between(-side, 3 * side), side, side};
            if (random.oneIn(2)) block = {block.x, block.y, random.between(1, 27), random.between(1, 9)};
            ASSERT_NO_FATAL_FAILURE(warpBlock(random, warp, spec, block, chroma, &model)) << "trial " << trial;
        }
        // Vectors are requested only for warps with fewer than four points.
        if (points == 4) continue;
        const int x = random.between(-16, 64), y = random.between(-16, 64);
        ASSERT_EQ(spec.vector(x, y), std::pair(model.motion(0, x, y), model.motion(1, x, y))) << "trial " << trial;
    }
}

TEST(Warp, HalfSampleTranslationsStopAtTheLastSample) {
    Random random;
    for (const int du : {0, 1, 2, 3}) {
        for (const int dv : {0, 1, 2, 3}) {
            // Shifts of 0 to 3 half samples over a block as large as the sprite make the last
            // column and row need neighbours that don't exist. Only odd du turns rounding on.
            const Warp warp{.du = {du}, .dv = {dv}, .rounding = du & 1, .sprite = {0, 0, 16, 16}};
            const Model model(warp);
            warpBlock(random, warp, Prepared(warp), {0, 0, 16, 16}, false, &model);
            warpBlock(random, warp, Prepared(warp), {0, 0, 8, 8}, true, &model);
        }
    }
}

TEST(Warp, PerspectiveOfALargePictureNeedsMoreThan32Bits) {
    Random random;
    // Only the far corner moves, by 4.5 samples, which makes the warp a true perspective. In the
    // model `area` alone is about -1.1e15 here.
    const Warp warp{.du = {0, 0, 0, 9},
                    .dv = {0, 0, 0, 0},
                    .type = zynSpriteStatic,
                    .sprite = {1880, 1040, 48, 48},
                    .vop = {0, 0, 1920, 1080}};
    const Model model(warp);
    warpBlock(random, warp, Prepared(warp), {1900, 1060, 16, 16}, false, &model);
    warpBlock(random, warp, Prepared(warp), {950, 530, 8, 8}, true, &model);
}

// Every other position is a half, and at this width the reciprocal leaves many of them just short of it.
TEST(Warp, PerspectiveHalvesRoundAwayFromZero) {
    Random random;
    // In half samples the corners lie at x -21 and 94, which over 46 columns is a step of 2.5, so
    // odd columns fall on halves. The rows also step by 2.5, from -9.
    const Warp warp{.du = {-21, 23, 0, 0},
                    .dv = {-9, 0, 32, 0},
                    .type = zynSpriteStatic,
                    .accuracy = 0,
                    .sprite = {-12, -6, 48, 32},
                    .vop = {0, 0, 46, 64}};
    const Model model(warp);
    for (int trial = 0; trial < 3; ++trial) warpBlock(random, warp, Prepared(warp), {0, 0, 24, 16}, false, &model);
}

TEST(Warp, HostileOrUnfinishedWarpsStayInsideTheirPlanes) {
    Random random;
    const auto hostile = [&] { return random.pick({INT32_MIN, INT32_MAX, 0, -32, int32_t(random.bits())}); };
    for (int trial = 0; trial < 600; ++trial) {
        Warp warp = randomWarp(random, trial % 5, 0);
        for (int i = 0; i < warp.points(); ++i) warp.du[i] = hostile(), warp.dv[i] = hostile();
        warp.sprite.x = hostile();
        // A vop of 2^30 samples, together with extreme origins, overflows 32-bit products. No
        // model is compared here, just the status.
        warp.vop = {hostile(), hostile(), random.pick({1, 16, 1 << 30}), random.pick({1, 16, 1 << 30})};
        // About one record in four lacks its trajectories; warping must still report success with
        // it.
        const Prepared spec(warp, !random.oneIn(4));
        for (const bool chroma : {false, true})
            warpBlock(random, warp, spec, {hostile(), hostile(), random.pick({8, 16, 21}), random.pick({8, 16})},
                      chroma, nullptr);
        if (warp.points() < 4) spec.vector(hostile(), hostile());
    }

    // All four corners in one place: every position is 0 / 0, which counts as 0.
    const Warp collapsed{.du = {0, -32, 0, 0},
                         .dv = {0, 0, -32, 0},
                         .type = zynSpriteStatic,
                         .sprite = {-2, -3, 16, 16},
                         .vop = {0, 0, 16, 16}};
    const Picture from = randomPlane<uint8_t>(random, {0, 0, 16, 16}, {}, Shape::noise), to(16, 16);
    ASSERT_EQ(zyniWarpLuma_MPEG4_8u_C1R(from.data(), from.step(), to.data(), to.step(), &collapsed.vop,
                                        Prepared(collapsed).data()),
              zynStatusOk);
    // Position 0 is sample (2, 3) of a sprite that begins at (-2, -3).
    EXPECT_TRUE(matches(to, [&](int, int) { return from(2, 3); }));
}

TEST(Warp, KnownRecordsAndVectors) {
    using Fields = std::vector<int32_t>;
    // Byte offsets into the record, so this test is tied to its exact layout.
    constexpr int kChromaSprite = 140, kRefPoint = 164, kVirtualPoint = 188, kRoundingTerm = 228, kBlockBias = 324;
    int32_t size = 0;
    EXPECT_EQ(zyniWarpGetSize_MPEG4(&size), zynStatusOk);
    EXPECT_EQ(size, 384);

    const Prepared two({.du = {2, -4}, .dv = {6, 8}, .rounding = 1});
    EXPECT_EQ(two.fields(kRefPoint, 4), Fields({16, 48, 2800, 112}));
    EXPECT_EQ(two.fields(kVirtualPoint, 2), Fields({4065, 141}));
    EXPECT_EQ(two.fields(kRoundingTerm, 2), Fields({127, 256}));
    EXPECT_EQ(two.fields(kBlockBias, 7), Fields({30720, 128, -93, 4049, 4049, 93, 8}));
    EXPECT_EQ(two.vector(0, 0), std::pair(1, 6));
    EXPECT_EQ(two.vector(80, 48), std::pair(-3, 9));

    // Points are stored in sixteenths whatever the accuracy: du -3 gives -24 although positions
    // here have only 4 steps per sample.
    const Prepared three({.du = {-3, 5, 7}, .dv = {4, -2, 9}, .accuracy = 1, .quarterSample = 1});
    EXPECT_EQ(three.fields(kRefPoint, 10), Fields({-24, 32, 2832, 16, 32, 2408, 4130, 9, 76, 4256}));
    EXPECT_EQ(three.fields(kBlockBias, 7), Fields({7680, 512, 100, 4224, 4154, -23, 10}));
    EXPECT_EQ(three.vector(0, 0), std::pair(-5, 9));
    EXPECT_EQ(three.vector(80, 48), std::pair(4, 13));

    // Rounding up half of INT32_MAX gives 2^30, which a 32-bit width + 1 would overflow on the
    // way.
    const Prepared widest({.du = {}, .dv = {}, .sprite = {-3, 5, INT32_MAX, 7}, .vop = {0, 0, 16, 16}});
    EXPECT_EQ(widest.fields(kChromaSprite, 4), Fields({-1, 2, 1 << 30, 4}));
}

TEST(Warp, Brightness) {
    Random random;
    // Change in percent and the expected factor in 1/1024: 37 gives 1.37 * 1024, rounded to 1403.
    // At -100 the factor is 0, and below that it is negative, so the result clamps to 0.
    const std::pair<int, int> scales[] = {{-112, -123}, {-100, 0},  {-1, 1014},   {0, 1024},
                                          {1, 1034},    {37, 1403}, {1648, 17900}};
    for (const auto& [change, scale] : scales) {
        for (const int width : {1, 16, 45}) {
            const Picture before = randomPlane<uint8_t>(random, {0, 0, width, 20}, random.pick(kLayouts), Shape::noise),
                          plane = before;
            ASSERT_EQ(zyniChangeSpriteBrightness_MPEG4_8u_C1IR(plane.data(), plane.step(), width, 20, change),
                      zynStatusOk);
            EXPECT_TRUE(matches(plane, [&](int x, int y) {
                // The bias is 520 rather than the even half, 512. With factor 1403 a sample of 100
                // becomes (140300 + 520) >> 10 = 137.
                return std::clamp((before(x, y) * scale + 520) >> 10, 0, 255);
            })) << change;
        }
    }
}

}  // namespace
}  // namespace zyn::test
