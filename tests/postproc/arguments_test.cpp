/*
 * Calls the postprocessing functions with arguments they must refuse and checks the exact status
 * each one returns. The fixture holds valid states, planes and parameters, and its helpers fill in
 * a complete call, so that a test replaces just the argument it is about. Many calls are wrong in
 * several ways at once; the expected status then also fixes the order of the checks, with null
 * pointers reported ahead of sizes and sizes ahead of modes. The last test makes allocations fail
 * and follows what becomes of the half-made states.
 */
#include <cmath>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

constexpr ZynSize kPicture = {32, 32};
constexpr ZynRect kRegion = {0, 0, 20, 20};

// The states for kRegion.
struct PostprocArguments : testing::Test {
    // The body runs after the member initialisers, so thresholds and weights already hold their
    // values here. The blend state is made for the whole picture, the two denoising states for
    // 20x20 regions, and the adaptive one for a 1x1 mask as well; the helpers' defaults agree with
    // that.
    PostprocArguments() {
        zyniDeinterlaceBlendInitAlloc_8u_C1(kPicture, thresholds, weights, &blend);
        zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(&adaptive, {20, 20}, {1, 1});
        zyniFilterDenoiseMosquitoInitAlloc_8u_C1(&mosquito, {20, 20});
    }
    ~PostprocArguments() override {
        zyniDeinterlaceBlendFree_8u_C1(blend);
        zyniFilterDenoiseAdaptiveFree_8u_C1(adaptive);
        zyniFilterDenoiseMosquitoFree_8u_C1(mosquito);
    }

    ZynStatus denoiseAdaptive(ZynRect region, ZynSize mask = {1, 1}, int mode = 0) {
        return zyniFilterDenoiseAdaptive_8u_C1R(planes, 32, memory, 32, kPicture, &region, mask, 9, mode, adaptive);
    }
    ZynStatus denoiseMosquito(ZynRect region) {
        return zyniFilterDenoiseMosquito_8u_C1R(planes, 32, memory, 32, kPicture, &region, mosquito);
    }
    ZynStatus smooth(ZynRect region, ZynSize picture = kPicture, int step = 32) {
        return zyniFilterDenoiseSmooth_8u_C1R(memory, step, memory, 32, picture, &region, 9, memory);
    }
    ZynStatus deinterlaceBlend(ZynSize size) {
        return zyniDeinterlaceBlend_8u_C1(planes, 32, memory, 32, size, 0, 0, 1, blend);
    }

    // One object stands in for every buffer, converting to whichever pointer type a call needs. It
    // must be declared before planes, whose initialiser uses it.
    Untouched memory;
    uint8_t* planes[4] = {memory, memory, memory, memory};
    int32_t thresholds[2] = {4, 24};
    double weights[2] = {0, 1};
    ZynDeinterlaceBlendState* blend = nullptr;
    ZynDenoiseAdaptiveState* adaptive = nullptr;
    ZynDenoiseMosquitoState* mosquito = nullptr;
};

TEST_F(PostprocArguments, NullPointers) {
    expectNullsRefused(zyniDeinterlaceEdgeDetect_8u_C1R);
    expectNullsRefused(zyniDeinterlaceFilterTriangle_8u_C1R);
    expectNullsRefused(zyniDeinterlaceMedianThreshold_8u_C1R);
    expectNullsRefused(zyniDeinterlaceMotionAdaptive_8u_C1);
    expectNullsRefused(zyniDeinterlaceBlendInitAlloc_8u_C1);
    expectNullsRefused(zyniDeinterlaceBlendFree_8u_C1);
    expectNullsRefused(zyniDeinterlaceBlend_8u_C1);
    expectNullsRefused(zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R);
    expectNullsRefused(zyniCbYCr422ToYCbCr420_Rotate_8u_P3R);
    expectNullsRefused(zyniResizeCCRotate_8u_C2R);
    expectNullsRefused(zyniFilterDenoiseAdaptiveInitAlloc_8u_C1);
    expectNullsRefused(zyniFilterDenoiseAdaptiveFree_8u_C1);
    expectNullsRefused(zyniFilterDenoiseAdaptive_8u_C1R);
    expectNullsRefused(zyniFilterDenoiseMosquitoInitAlloc_8u_C1);
    expectNullsRefused(zyniFilterDenoiseMosquitoFree_8u_C1);
    expectNullsRefused(zyniFilterDenoiseMosquito_8u_C1R);
    expectNullsRefused(zyniFilterDenoiseSmooth_8u_C1R);
    expectNullsRefused(zyniFilterDenoiseCASTInit);
    // These two get an explicit argument list because null is legal for their previous picture,
    // history and parameters. Only the pointers given as memory here, the source, the edges and
    // the output, have to be refused when null.
    for (const auto denoise : {zyniFilterDenoiseCAST_8u_C1R, zyniFilterDenoiseCASTYUV422_8u_C2R})
        expectNullsRefused(denoise, {memory, nullptr, 0, memory, 0, {}, memory, 0, nullptr, nullptr});
}

TEST_F(PostprocArguments, NullPlanes) {
    // One plane is null at a time. The empty size is wrong too, so a function that needs the null
    // plane reports the pointer, and one that does not look at it goes on to report the size. With
    // planes[2] null, for example, the blend filter, which needs three, returns the null status,
    // while the mosquito filter, which needs two, returns the size error.
    for (int i = 0; i < 4; ++i) {
        planes[i] = nullptr;
        const auto among = [&](int count) { return i < count ? zynStatusNullPointer : zynStatusSizeError; };
        EXPECT_EQ(zyniDeinterlaceMotionAdaptive_8u_C1(planes, 0, memory, 0, {}, 0, 0, 0, 0, 0), among(4));
        EXPECT_EQ(deinterlaceBlend({}), among(3));
        EXPECT_EQ(zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(memory, 0, {}, planes, memory, 0), among(3));
        EXPECT_EQ(zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(planes, memory, {}, memory, memory, 0), among(3));
        EXPECT_EQ(denoiseAdaptive({}), among(3));
        EXPECT_EQ(denoiseMosquito({}), among(2));
        planes[i] = memory;
    }
}

TEST_F(PostprocArguments, SizesJustTooSmall) {
    // Takes the least accepted size and tries it one short in each direction separately: {1, 3}
    // becomes {0, 3} and {1, 2}. The default argument __builtin_LINE() is evaluated where refuses
    // is called, so a failure names the line of the case and not one in this lambda.
    const auto refuses = [](ZynSize least, auto call, int line = __builtin_LINE()) {
        EXPECT_EQ(call(ZynSize{least.width - 1, least.height}), zynStatusSizeError) << "line " << line;
        EXPECT_EQ(call(ZynSize{least.width, least.height - 1}), zynStatusSizeError) << "line " << line;
    };
    Untouched& m = memory;
    refuses({1, 1}, [&](ZynSize s) { return zyniDeinterlaceEdgeDetect_8u_C1R(m, 0, m, 0, s, 0, 0); });
    refuses({1, 3}, [&](ZynSize s) { return zyniDeinterlaceFilterTriangle_8u_C1R(m, 0, m, 0, s, 0, 0); });
    refuses({1, 2}, [&](ZynSize s) { return zyniDeinterlaceMedianThreshold_8u_C1R(m, 0, m, 0, s, 0, 0, 0); });
    refuses({1, 1}, [&](ZynSize s) { return zyniDeinterlaceMotionAdaptive_8u_C1(planes, 0, m, 0, s, 0, 0, 0, 0, 0); });
    refuses({3, 3}, [&](ZynSize s) { return zyniDeinterlaceBlendInitAlloc_8u_C1(s, m, m, m); });
    refuses({3, 3}, [&](ZynSize s) { return deinterlaceBlend(s); });
    // Rotation 4 is invalid as well, as ModesAndOtherValues shows, so a size error here means that
    // the size is looked at first.
    refuses({2, 2}, [&](ZynSize s) { return zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(m, 0, s, planes, m, 4); });
    refuses({16, 16}, [&](ZynSize s) { return zyniResizeCCRotate_8u_C2R(m, 0, s, m, 0, 16, 0, 0, 4); });
    refuses({1, 1}, [&](ZynSize s) { return zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(m, kPicture, s); });
    // The region has to hold the whole mask: with a 2x3 mask, regions of 1x3 and 2x2 are refused.
    refuses({2, 3}, [&](ZynSize s) { return zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(m, s, {2, 3}); });
    // The masks tried are 1x2 and 2x1, each differing from the state's 1x1 mask in one direction.
    // The 1x1 mask itself gets past this check: with the same mode 4 it yields the mode warning in
    // ModesAndOtherValues.
    refuses({2, 2}, [&](ZynSize s) { return denoiseAdaptive(kRegion, s, 4); });
    // Regions of 19x20 and 20x19 would fit the picture, but the state was made for 20x20 and
    // smaller ones are refused too.
    refuses({20, 20}, [&](ZynSize s) { return denoiseAdaptive({0, 0, s.width, s.height}); });
    refuses({1, 1}, [&](ZynSize s) { return zyniFilterDenoiseMosquitoInitAlloc_8u_C1(m, s); });
    refuses({20, 20}, [&](ZynSize s) { return denoiseMosquito({0, 0, s.width, s.height}); });
    refuses({1, 1}, [&](ZynSize s) { return smooth({}, s); });
    refuses({1, 1}, [&](ZynSize s) { return zyniFilterDenoiseCAST_8u_C1R(m, m, 0, m, 0, s, m, 0, m, nullptr); });
    refuses({4, 1}, [&](ZynSize s) { return zyniFilterDenoiseCASTYUV422_8u_C2R(m, m, 0, m, 0, s, m, 0, m, nullptr); });
    for (const auto denoise : {zyniFilterDenoiseCAST_8u_C1R, zyniFilterDenoiseCASTYUV422_8u_C2R}) {
        // The fourth and fifth parameters are the block's width and height. A zero in either is
        // refused, although the picture size is fine.
        refuses({1, 1}, [&](ZynSize block) {
            const ZynDenoiseCastParams params = {0, 0, 0, uint8_t(block.width), uint8_t(block.height), 0, 0, 0, 0, 0};
            return denoise(m, nullptr, 0, m, 0, kPicture, m, 0, m, &params);
        });
    }
}

TEST_F(PostprocArguments, RegionsThatLeaveThePicture) {
    // A region 20 wide fits a 32 wide picture up to x = 12, so 13 is the first position that
    // leaves it. INT32_MAX catches a check that adds position and size in 32 bits, where the sum
    // would overflow.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {13, 0}, {0, 13}, {INT32_MAX, 0}, {0, INT32_MAX}}) {
        EXPECT_EQ(denoiseAdaptive({x, y, 20, 20}), zynStatusSizeError);
        EXPECT_EQ(denoiseMosquito({x, y, 20, 20}), zynStatusSizeError);
        EXPECT_EQ(smooth({x, y, 20, 20}), zynStatusSizeError);
    }
}

TEST_F(PostprocArguments, ModesAndOtherValues) {
    for (const int code : {-1, 4}) {
        EXPECT_EQ(zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(memory, 0, {5, 4}, planes, memory, code),
                  zynStatusBadArgument);
        EXPECT_EQ(zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(planes, memory, {4, 4}, planes, memory, code),
                  zynStatusBadArgument);
        EXPECT_EQ(denoiseAdaptive(kRegion, {1, 1}, code), zynStatusWarnMode);
    }
    // The three calls below repair one argument at a time and so fix the order of the checks: zoom
    // comes first, then reduction, and rotation last, once the other two are valid.
    const auto reduce = [&](int zoom, int reduction, int rotation) {
        return zyniResizeCCRotate_8u_C2R(memory, 0, kPicture, memory, 0, zoom, reduction, 0, rotation);
    };
    for (const int zoom : {0, 1, 3, 16}) EXPECT_EQ(reduce(zoom, 0, 4), zynStatusResizeFactorError);
    for (const int reduction : {0, 3}) EXPECT_EQ(reduce(2, reduction, 4), zynStatusInterpolationError);
    EXPECT_EQ(reduce(2, 1, 4), zynStatusBadArgument);

    // Both of these regions have zero width, yet their statuses differ, so an empty region does
    // not stand for one particular error.
    EXPECT_EQ(smooth({-1, 0, 0, 2}), zynStatusError);
    EXPECT_EQ(smooth({0, 0, 0, 3}), zynStatusSizeError);
    // The zero step is wrong as well, but the size error takes precedence.
    EXPECT_EQ(smooth({1, 0, 1, 3}, {2, 3}, 0), zynStatusSizeError);
    EXPECT_EQ(smooth(kRegion, kPicture, -32), zynStatusStepError);

    for (const int i : {0, 1}) {
        int32_t unsorted[] = {9, 1};
        double spoiled[] = {0.5, 0.5};
        // NaN compares false with everything, so a check that only asks whether a weight is below
        // or above its limits would let it through. Each of the two places is tried.
        spoiled[i] = NAN;
        EXPECT_EQ(zyniDeinterlaceBlendInitAlloc_8u_C1(kPicture, unsorted, spoiled, memory), zynStatusBadArgument);
        // The refusal must leave the caller's thresholds in the order they were passed.
        EXPECT_EQ(unsorted[0], 9);
    }
}

TEST_F(PostprocArguments, FailedAllocations) {
    // When the second allocation fails, the record is handed out; it is refused by its filter, and can be freed.
    for (const int failing : {0, 1}) {
        const Allocator allocator(failing);
        // Starting from a valid state shows that the call overwrites the variable: had it been
        // left alone, the filter below would accept it.
        ZynDeinterlaceBlendState* state = blend;
        EXPECT_EQ(zyniDeinterlaceBlendInitAlloc_8u_C1(kPicture, thresholds, weights, &state), zynStatusNoMemory);
        EXPECT_EQ(zyniDeinterlaceBlend_8u_C1(planes, 32, memory, 32, kPicture, 0, 0, 1, state), zynStatusNullPointer);
        EXPECT_EQ(zyniDeinterlaceBlendFree_8u_C1(state), failing ? zynStatusOk : zynStatusNullPointer);
    }
    // The rows with -1 name no allocation to fail; there the wide mask makes the request too
    // large. The record has been handed out by then, and since -1 counts as true, the last check
    // expects freeing it to succeed, just as for 1.
    for (const auto& [failing, reach] : {std::pair{0, 1}, {1, 1}, {-1, 13377}, {-1, 18919}, {-1, INT32_MAX}}) {
        const Allocator allocator(failing);
        ZynDenoiseAdaptiveState* state = adaptive;
        EXPECT_EQ(zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(&state, {INT32_MAX, 20}, {reach, 1}), zynStatusNoMemory);
        EXPECT_EQ(zyniFilterDenoiseAdaptive_8u_C1R(planes, 32, memory, 32, kPicture, &kRegion, {1, 1}, 9, 0, state),
                  zynStatusNullPointer);
        EXPECT_EQ(zyniFilterDenoiseAdaptiveFree_8u_C1(state), failing ? zynStatusOk : zynStatusNullPointer);
    }
    // A side of 65536 gives an area of 2^32, which would wrap to zero in 32 bits and look like a
    // small request.
    for (const auto& [failing, side] : {std::pair{0, 20}, {-1, 65536}, {-1, INT32_MAX}}) {
        const Allocator allocator(failing);
        EXPECT_EQ(zyniFilterDenoiseMosquitoInitAlloc_8u_C1(memory, {side, side}), zynStatusNoMemory);
    }
    // The smoothing filter takes no state, so it is the call itself that allocates and has to
    // report the failure.
    const Allocator allocator(0);
    EXPECT_EQ(smooth(kRegion), zynStatusNoMemory);
}

}  // namespace
}  // namespace zyn::test
