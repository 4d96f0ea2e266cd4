/*
 * Runs the averaging and weighting exports on random blocks and compares the destination with a
 * scalar model. Two tables adapt the differing signatures to one argument record and name the
 * formula and the steps that the planes must share. For each table row, checkExports goes through
 * the block sizes, and checkCall draws weights and planes, makes the call and checks the result
 * against copies of the sources. It then repeats the call with extreme arguments, where the status
 * alone counts.
 */
#include <span>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// One call, in the terms of every export. Steps count samples.
template <class Sample>
struct Call {
    Sample *first, *second, *destination;
    int32_t firstStep, secondStep, destinationStep;
    ZynSize size;
    int32_t log2WD, w1, o1, w2, o2, bitDepth;

    // The initializers are positional, so their order must follow the fields of the parameter
    // record. Steps go in unscaled, as counts of samples.
    ZynBiPredictionParams16u record() const {
        return {first, firstStep, second, secondStep, destination, destinationStep, size, bitDepth};
    }
};
using Call8 = const Call<uint8_t>&;
using Call16 = const Call<uint16_t>&;

enum class Formula { average, explicitly, implicitly, oneWay, ontoSecond };

// The sums are taken in 64 bits, so even the largest weights drawn here cannot overflow. With
// samples 100 and 50, weights 32 and 32, log2WD 5 and no offsets, the sum is 4800: explicitly
// gives 4832 >> 6 = 75, while ontoSecond gives 4816 >> 5 = 150. In oneWay, log2WD 0 makes unit / 2
// zero, so nothing is added for rounding.
template <class Sample>
int64_t model(Formula formula, const Call<Sample>& c, int64_t s1, int64_t s2) {
    const int64_t unit = int64_t{1} << c.log2WD, sum = s1 * c.w1 + s2 * c.w2;
    const auto clip = [&](int64_t value) { return std::clamp<int64_t>(value, 0, (1 << c.bitDepth) - 1); };
    switch (formula) {
        case Formula::average: return (s1 + s2 + 1) >> 1;
        case Formula::explicitly: return clip(((sum + unit) >> (c.log2WD + 1)) + ((c.o1 + c.o2 + 1) >> 1));
        case Formula::implicitly: return clip((sum + 32) >> 6);
        case Formula::oneWay: return clip(((s1 * c.w1 + unit / 2) >> c.log2WD) + c.o1);
        default: return clip(((sum + unit / 2) >> c.log2WD) + c.o1);
    }
}

// Which planes must have equal steps because the signature has a single parameter for them: none
// of them, the two sources, or the destination as well.
enum class SharedStep { none, sources, all };

template <class Sample>
struct Export {
    const char* name;
    Formula formula;
    SharedStep shared;
    ZynStatus (*call)(const Call<Sample>&);
    int largestFreeSide = 0;  // if it also takes sides that are no power of two
};

// Fades, whose results seldom clip; the borders of the standard's ranges; and values far beyond them.
template <class Sample>
void drawWeights(Random& random, Formula formula, Call<Sample>& call) {
    const int kind = random.between(0, 3);
    // The implicit exports take no log2WD. The value 5 serves to scale the fade weights to 0 to
    // 64, which suits the fixed shift by 6.
    call.log2WD = formula == Formula::implicitly ? 5 : random.between(0, kind == 3 ? 17 : 8);
    const auto weight = [&] {
        if (kind == 0) return random.between(0, 2 << call.log2WD);
        if (kind == 1) return random.pick({-129, -128, -127, -65, -64, -1, 0, 1, 64, 65, 127, 128, 129});
        return kind == 2 || random.oneIn(2) ? random.between(-128, 128) : random.between(-9000, 9000);
    };
    // Usual offsets are drawn for 8 bits and scaled to the depth: at 10 bits, -128 to 127 becomes
    // -512 to 508.
    const auto offset = [&] {
        return kind == 3 && random.oneIn(2) ? random.between(-40000, 40000)
                                            : random.between(-128, 127) * (1 << call.bitDepth) / 256;
    };
    call.w1 = weight();
    call.w2 = weight();
    call.o1 = offset();
    call.o2 = offset();
}

template <class Sample>
void checkCall(Random& random, const Export<Sample>& tested, ZynSize size) {
    Call<Sample> call{};
    call.size = size;
    call.bitDepth = sizeof(Sample) == 1 ? 8 : random.pick({1, 8, 10, 14, 16});
    drawWeights(random, tested.formula, call);

    // The weighting exports get top-down planes, since those that check their steps refuse a
    // negative one. The averages accept the other layouts too.
    const auto drawLayout = [&] {
        return tested.formula == Formula::average ? random.pick(kLayouts) : random.pick(kTopDownLayouts);
    };
    const Layout layout = drawLayout();
    // Samples need not fit the bit depth.
    const int highest = random.oneIn(4) ? std::numeric_limits<Sample>::max() : (1 << call.bitDepth) - 1;
    const auto drawPlane = [&](bool sharesStep) {
        return randomPlane<Sample>(random, {0, 0, size.width, size.height}, sharesStep ? layout : drawLayout(),
                                   random.pick(kShapes), 0, highest);
    };
    const Plane<Sample> first = drawPlane(true), second = drawPlane(tested.shared != SharedStep::none);
    // The copies must be taken before the call, because the destination drawn next may be one of
    // the sources.
    const Plane<Sample> third = drawPlane(tested.shared == SharedStep::all), firstBefore = first, secondBefore = second;
    // Half of the draws write to a separate plane, the others in place over the first or second
    // source. The two formulas below have a fixed destination and override the draw.
    const Plane<Sample>* destination = random.pick({&first, &second, &third, &third});
    if (tested.formula == Formula::oneWay) destination = &first;
    if (tested.formula == Formula::ontoSecond) destination = &second;
    call.first = first.data();
    call.second = second.data();
    call.destination = destination->data();
    call.firstStep = first.stepInSamples();
    call.secondStep = second.stepInSamples();
    call.destinationStep = destination->stepInSamples();

    ASSERT_EQ(tested.call(call), zynStatusOk);
    ASSERT_TRUE(matches(
        *destination, [&](int x, int y) { return model(tested.formula, call, firstBefore(x, y), secondBefore(x, y)); }))
        << size.width << "x" << size.height << ", log2WD " << call.log2WD << ", weights " << call.w1 << ", " << call.w2
        << ", offsets " << call.o1 << ", " << call.o2 << ", depth " << call.bitDepth;

    // Whatever comes of such arguments stays inside the block.
    for (int32_t* argument : {&call.log2WD, &call.w1, &call.o1, &call.w2, &call.o2, &call.bitDepth})
        if (random.oneIn(3)) *argument = random.pick({INT32_MIN, -1, 31, 32, INT32_MAX});
    // This run must come after the comparison, because the model reads the same record that has
    // just been overwritten. Arguments that were not replaced keep their values, so good and
    // extreme ones mix.
    ASSERT_EQ(tested.call(call), zynStatusOk);
}

template <class Sample>
void checkExports(std::span<const Export<Sample>> exports) {
    Random random;
    for (const Export<Sample>& tested : exports) {
        SCOPED_TRACE(tested.name);
        for (int i = 0; i < 16 * 30; ++i) {
            // Sixteen consecutive values of i cover the pairs of sides 2, 4, 8 and 16. For i = 6,
            // the width is 2 << 2 = 8 and the height 2 << 1 = 4.
            ZynSize size{2 << i % 4, 2 << i / 4 % 4};
            if (tested.largestFreeSide && random.oneIn(3))
                size = {random.between(2, tested.largestFreeSide), random.between(2, tested.largestFreeSide)};
            // A failed ASSERT returns from checkCall alone, so the macro is needed to end the
            // loops as well.
            ASSERT_NO_FATAL_FAILURE(checkCall(random, tested, size));
        }
    }
}

// The lambdas capture nothing and so convert to plain function pointers, as the call field
// requires. A row that ends in a number also gets sides that are no powers of two, up to that
// number.
constexpr Export<uint8_t> kByteExports[] = {
    {"average, one step", Formula::average, SharedStep::all,
     [](Call8 c) {
         return zyniInterpolateBlock_H264_8u_P2P1R(c.first, c.second, c.destination, c.size.width, c.size.height,
                                                   c.firstStep);
     },
     16},
    {"average", Formula::average, SharedStep::none,
     [](Call8 c) {
         return zyniInterpolateBlock_H264_8u_P3P1R(c.first, c.second, c.destination, c.size.width, c.size.height,
                                                   c.firstStep, c.secondStep, c.destinationStep);
     },
     16},
    {"explicit, one source step", Formula::explicitly, SharedStep::sources,
     [](Call8 c) {
         return zyniBiDirWeightBlock_H264_8u_P2P1R(c.first, c.second, c.destination, c.firstStep, c.destinationStep,
                                                   c.log2WD, c.w1, c.o1, c.w2, c.o2, c.size);
     }},
    {"explicit", Formula::explicitly, SharedStep::none,
     [](Call8 c) {
         return zyniBiDirWeightBlock_H264_8u_P3P1R(c.first, c.second, c.destination, c.firstStep, c.secondStep,
                                                   c.destinationStep, c.log2WD, c.w1, c.o1, c.w2, c.o2, c.size);
     }},
    {"implicit, one source step", Formula::implicitly, SharedStep::sources,
     [](Call8 c) {
         return zyniBiDirWeightBlockImplicit_H264_8u_P2P1R(c.first, c.second, c.destination, c.firstStep,
                                                           c.destinationStep, c.w1, c.w2, c.size);
     }},
    {"implicit", Formula::implicitly, SharedStep::none,
     [](Call8 c) {
         return zyniBiDirWeightBlockImplicit_H264_8u_P3P1R(c.first, c.second, c.destination, c.firstStep, c.secondStep,
                                                           c.destinationStep, c.w1, c.w2, c.size);
     },
     40},
    {"one-way", Formula::oneWay, SharedStep::all,
     [](Call8 c) { return zyniUniDirWeightBlock_H264_8u_C1R(c.first, c.firstStep, c.log2WD, c.w1, c.o1, c.size); }},
    {"one-way, second name", Formula::oneWay, SharedStep::all,
     [](Call8 c) { return zyniUniDirWeightBlock_H264_8u_C1IR(c.first, c.firstStep, c.log2WD, c.w1, c.o1, c.size); }},
    {"weighted average", Formula::ontoSecond, SharedStep::all,
     [](Call8 c) {
         return zyniWeightedAverage_H264_8u_C1IR(c.first, c.second, c.firstStep, c.w1, c.w2, c.log2WD, c.o1, c.size);
     }},
};

constexpr Export<uint16_t> kDeepExports[] = {
    {"average", Formula::average, SharedStep::none,
     [](Call16 c) {
         const auto params = c.record();
         return zyniBidir_H264_16u_P2P1R(&params);
     },
     16},
    {"explicit", Formula::explicitly, SharedStep::none,
     [](Call16 c) {
         const auto params = c.record();
         return zyniBidirWeight_H264_16u_P2P1R(&params, c.log2WD, c.w1, c.o1, c.w2, c.o2);
     }},
    {"implicit", Formula::implicitly, SharedStep::none,
     [](Call16 c) {
         const auto params = c.record();
         return zyniBidirWeightImplicit_H264_16u_P2P1R(&params, c.w1, c.w2);
     }},
    {"one-way", Formula::oneWay, SharedStep::all,
     [](Call16 c) {
         return zyniUnidirWeight_H264_16u_IP2P1R(c.first, c.firstStep, c.log2WD, c.w1, c.o1, c.size, c.bitDepth);
     }},
};

TEST(H264Combining, Bytes) { checkExports<uint8_t>(kByteExports); }
TEST(H264Combining, DeepSamples) { checkExports<uint16_t>(kDeepExports); }

}  // namespace
}  // namespace zyn::test
