/*
 * Compares the cost functions of motion estimation with slow sums worked out sample by sample
 * through sumOver. Half-sample references go through checkMoved or a loop of their own, which take
 * the expected prediction from the model. Functions without a prediction type go through
 * checkHadamard, whose model becomes a plain SAD for parts of one sample; checkSubBlocks reuses
 * the model that way. The last tests cover rows of candidates, large indices and odd steps.
 */
#include <bit>

#include "tests/me/blocks.h"

namespace zyn::test {
namespace {

// Has to stay above 64: checkHadamard spends its first side * side rounds on basis functions, and
// only the later ones test random blocks.
constexpr int kRounds = 200;

// The result pointer leads to a single cost or, in checkSubBlocks, to one sum for each part.
template <class Sample, class Result = int32_t>
using FullSampleCost = ZynStatus (*)(const Sample*, int32_t, const Sample*, int32_t, Result*);
template <class Sample>
using MovedCost = ZynStatus (*)(const Sample*, int32_t, const Sample*, int32_t, int32_t*, ZynMCPredictionType);

// A function of its own, since std::abs is overloaded and checkMoved wants one plain function
// pointer.
int64_t magnitude(int64_t value) { return std::abs(value); }

// Expects the cost to be the sum of penalty over the differences between the block and its
// half-sample prediction.
void checkMoved(Member<MovedCost<uint8_t>> member, int64_t (*penalty)(int64_t), bool exactTypes = false) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto current = randomBlock<uint8_t>(random, member.size);
        // Moved looks only at the low two bits of the position, so the round number runs through
        // the four positions in turn.
        const Moved reference(random, member.size, round);
        // With exactTypes, stray bits are kept only at position 3. A function that compares whole
        // types takes an unknown one for the four-sample position, so just there the result stays
        // right.
        const ZynMCPredictionType type = exactTypes && round % 4 != 3 ? reference.exactType : reference.type;
        // No sum of penalties is negative, so a cost that was never written fails the comparison.
        int32_t cost = -1;
        ASSERT_EQ(member.function(current.data(), current.step(), reference.data(), reference.step(), &cost, type),
                  zynStatusOk);
        ASSERT_EQ(cost,
                  sumOver(current.area(), [&](int x, int y) { return penalty(current(x, y) - reference(x, y, 0)); }))
            << member.size.width << "x" << member.size.height << ", type " << type;
    }
}

TEST(Cost, SadAtEveryPosition) {
    checkMoved({zyniSAD16x16_8u32s, {16, 16}}, magnitude);
    checkMoved({zyniSAD16x8_8u32s_C1R, {16, 8}}, magnitude);
    checkMoved({zyniSAD8x8_8u32s_C1R, {8, 8}}, magnitude);
}

TEST(Cost, SsdAtEveryPosition) {
    checkMoved({zyniSSD8x8_8u32s_C1R, {8, 8}}, squared);
    checkMoved({zyniSSD4x4_8u32s_C1R, {4, 4}}, squared);
    // Puts the type after the cost to fit MovedCost. The lambda captures nothing, so it converts
    // to a function pointer.
    const MovedCost<uint8_t> sqrDiff = [](auto current, auto currentStep, auto reference, auto referenceStep, auto cost,
                                          auto type) {
        return zyniSqrDiff16x16_8u32s(current, currentStep, reference, referenceStep, type, cost);
    };
    checkMoved({sqrDiff, {16, 16}}, squared, true);
}

TEST(Cost, SqrDiffTakesUnknownTypesForTheFourSamplePosition) {
    Random random;
    const auto current = randomBlock<uint8_t>(random, {16, 16});
    // One column and one row more than the block, for the neighbours averaged at half-sample
    // positions.
    const auto reference = randomPlane<uint8_t>(random, {0, 0, 17, 17}, {}, Shape::noise);
    const auto costAt = [&](ZynMCPredictionType type) {
        int32_t cost = -1;
        zyniSqrDiff16x16_8u32s(current.data(), current.step(), reference.data(), reference.step(), type, &cost);
        return cost;
    };
    // Masking with 12 would turn these into 0, 4, 0 and 8, none of them the four-sample position,
    // so a function that masked the type would read another prediction.
    for (const int type : {1, 5, 16, 24}) EXPECT_EQ(costAt(type), costAt(zynMCHalfPelHorVer)) << type;
}

TEST(Cost, TwoWaySsd) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto current = randomBlock<uint8_t>(random, {16, 16});
        // The backward position changes every fourth round, so 16 rounds go through all the pairs
        // of positions.
        const Moved forward(random, {16, 16}, round), backward(random, {16, 16}, round / 4);
        int32_t cost = -1;
        ASSERT_EQ(zyniSqrDiff16x16B_8u32s(current.data(), current.step(), forward.data(), forward.step(), forward.type,
                                          backward.data(), backward.step(), backward.type, &cost),
                  zynStatusOk);
        ASSERT_EQ(cost, sumOver(current.area(),
                                [&](int x, int y) {
                                    // The mean of the two predictions is rounded up at a half: 10
                                    // and 13 give 12. The 0 passed to each reference is its
                                    // rounding.
                                    return squared(current(x, y) - (forward(x, y, 0) + backward(x, y, 0) + 1) / 2);
                                }))
            << "round " << round;
    }
}

TEST(Cost, SadOfEachChannel) {
    Random random;
    // Twice the usual rounds, as some are skipped below.
    for (int round = 0; round < 2 * kRounds; ++round) {
        const auto current = randomBlock<uint8_t>(random, {16, 8});
        // Distance 2 makes the right-hand neighbour the next sample of the same channel instead of
        // the other channel.
        const Moved reference(random, {16, 8}, round, 2);
        // This export refuses steps that are not positive, while the random layouts can also run
        // upwards.
        if (current.step() < 0 || reference.step() < 0) continue;
        int32_t sads[2] = {-1, -1};
        ASSERT_EQ(zyniSAD8x8_8u32s_C2R(current.data(), current.step(), reference.data(), reference.step(), &sads[0],
                                       &sads[1], reference.type),
                  zynStatusOk);
        for (const int channel : {0, 1})
            ASSERT_EQ(sads[channel],
                      sumOver({0, 0, 8, 8},
                              [&](int x, int y) {
                                  // Channels alternate: column 3 of channel 1 is byte 7 of the
                                  // row.
                                  return magnitude(current(2 * x + channel, y) - reference(2 * x + channel, y, 0));
                              }))
                << "round " << round;
    }
}

TEST(Cost, SadOfWordsIsExactAtEveryDepth) {
    const Member<MovedCost<uint16_t>> members[] = {
        {zyniSAD16x16_16u32s_C1R, {16, 16}}, {zyniSAD8x8_16u32s_C1R, {8, 8}}, {zyniSAD4x4_16u32s_C1R, {4, 4}}};
    Random random;
    for (const auto& member : members) {
        for (int round = 0; round < 2 * kRounds; ++round) {
            // Four rounds cover the four positions, and the reference grows by a column or a row
            // only where the position needs it.
            const int down = round % 2, right = round / 2 % 2, depth = random.between(9, 16);
            const auto current = randomBlock<uint16_t>(random, member.size, depth);
            const auto reference =
                randomBlock<uint16_t>(random, {member.size.width + right, member.size.height + down}, depth);
            int32_t cost = -1;
            // Bit 4 selects the vertical half sample and bit 8 the horizontal one. Random bits
            // around them must not change the cost.
            ASSERT_EQ(member.function(current.data(), current.step(), reference.data(), reference.step(), &cost,
                                      4 * down | 8 * right | int(random.bits() & ~12u)),
                      zynStatusOk);
            ASSERT_EQ(cost, sumOver(current.area(),
                                    [&](int x, int y) {
                                        return magnitude(current(x, y) - halfSample(reference, x, y, right, down));
                                    }))
                << member.size.width << " wide, round " << round;
        }
    }
}

// The sum of the magnitudes of the Hadamard transform of each part. With parts of one sample, that is the SAD.
template <class Sample>
int64_t hadamardCost(const Plane<Sample>& current, const Plane<Sample>& reference, ZynRect area, int side) {
    // Here u and v name a coefficient, not a sample. Each coefficient sums over the whole part
    // that contains it, which starts at u - u % side and v - v % side.
    return sumOver(area, [&](int u, int v) {
        return magnitude(sumOver({u - u % side, v - v % side, side, side}, [&](int x, int y) {
            // The parity of the bits shared by coefficient and sample gives the sign. With side 4,
            // u = 1 and x = 3 share one bit and flip it, u = 3 and x = 3 share two and do not. The
            // side must be a power of two; side 1 leaves no bits and so no flips.
            const int flips = std::popcount(unsigned(u & x) % side) + std::popcount(unsigned(v & y) % side);
            // Differences wrap to 16 bits before the transform, as the functions are expected to
            // do: 65535 - 0 counts as -1. For 8-bit samples the cast changes nothing.
            return (flips % 2 ? -1 : 1) * int16_t(current(x, y) - reference(x, y));
        }));
    });
}

// The side is that of the transform, which may be smaller than the block: a 16x8 block with side 4
// is the sum over eight transforms.
template <class Sample>
void checkHadamard(Member<FullSampleCost<Sample>> member, int side, int depth = 8) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        auto current = randomBlock<Sample>(random, member.size, depth),
             reference = randomBlock<Sample>(random, member.size, depth);
        // One basis function at full swing gathers all the energy in one coefficient.
        if (round < side * side) {
            current.forEach([&](int x, int y) {
                // The round is the number of the basis function and the sample's place in its part
                // is a bit pattern of the same width; round 0 flips nothing and gives a constant
                // difference.
                const bool flipped = std::popcount(unsigned(round & (y % side * side + x % side))) % 2;
                // The differences become plus or minus the largest sample. At depth 15 and side 8
                // the coefficient reaches 64 * 32767 = 2097088, far beyond 16 bits.
                current(x, y) = Sample(flipped ? 0 : (1 << depth) - 1);
                reference(x, y) = Sample(flipped ? (1 << depth) - 1 : 0);
            });
        }
        int32_t cost = -1;
        ASSERT_EQ(member.function(current.data(), current.step(), reference.data(), reference.step(), &cost),
                  zynStatusOk);
        ASSERT_EQ(cost, hadamardCost(current, reference, current.area(), side))
            << member.size.width << "x" << member.size.height << ", depth " << depth << ", round " << round;
    }
}

TEST(Cost, SadAtFullSamples) {
    const Member<FullSampleCost<uint8_t>> members[] = {{zyniSAD8x16_8u32s_C1R, {8, 16}},
                                                       {zyniSAD8x4_8u32s_C1R, {8, 4}},
                                                       {zyniSAD4x8_8u32s_C1R, {4, 8}},
                                                       {zyniSAD4x4_8u32s, {4, 4}}};
    // Side 1 turns the transform into a plain SAD.
    for (const auto& member : members) checkHadamard(member, 1);
}

TEST(Cost, Hadamard) {
    const Member<FullSampleCost<uint8_t>> members[] = {
        {zyniSATD16x16_8u32s_C1R, {16, 16}}, {zyniSATD16x8_8u32s_C1R, {16, 8}}, {zyniSATD8x16_8u32s_C1R, {8, 16}},
        {zyniSATD8x8_8u32s_C1R, {8, 8}},     {zyniSATD8x4_8u32s_C1R, {8, 4}},   {zyniSATD4x8_8u32s_C1R, {4, 8}},
        {zyniSATD4x4_8u32s_C1R, {4, 4}}};
    for (const auto& member : members) checkHadamard(member, 4);
    checkHadamard<uint8_t>({zyniSAT8x8D_8u32s_C1R, {8, 8}}, 8);
    // Depth 15 is the greatest whose differences fit in 16 bits; at 16 they wrap, and the model
    // wraps with them.
    for (const int depth : {10, 11, 15, 16}) checkHadamard<uint16_t>({zyniSAT8x8D_16u32s_C1R, {8, 8}}, 8, depth);
}

template <class Sample, class Sum>
void checkSubBlocks(FullSampleCost<Sample, Sum> function, int side) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        auto current = randomBlock<Sample>(random, {16, 16}), reference = randomBlock<Sample>(random, {16, 16});
        // For words this makes a difference of magnitude 32768, which a signed 16-bit value cannot
        // hold as positive. For bytes the added 32768 vanishes in the cast and the two samples are
        // simply equal.
        reference(round % 16, 5) = Sample(current(round % 16, 5) + 32768);
        // For words, odd rounds pass steps one byte too long, and the result must be that of the
        // steps without the extra byte.
        const int lostBit = sizeof(Sample) == 2 && round % 2;
        // One sum for each part: 4 for side 8 and 16 for side 4.
        Buffer<Sum> sads(256 / side / side, random.pick(kLayouts));
        sads.fill(77);
        ASSERT_EQ(function(current.data(), current.step() + lostBit, reference.data(), reference.step() + lostBit,
                           sads.data()),
                  zynStatusOk);
        // Parts are numbered in raster order: with side 4, part 5 starts at column 4, row 4.
        ASSERT_TRUE(
            matches(sads, [&](int k, int) { return hadamardCost(current, reference, partOf(16, side, k), 1); }));
    }
}

TEST(Cost, SubBlocks) {
    checkSubBlocks(zyniSAD16x16Blocks8x8_8u16u, 8);
    checkSubBlocks(zyniSAD16x16Blocks4x4_8u16u, 4);
    checkSubBlocks(zyniSAD16x16Blocks8x8_16u32u_C1R, 8);
    checkSubBlocks(zyniSAD16x16Blocks4x4_16u32u_C1R, 4);
}

// The pick member is null for side 2, so users of this table have to test it before calling.
const struct {
    decltype(&zyniSAD8x8xN_8u16u_C1R) score;
    decltype(&zyniSAD8x8xNI_8u16u_C1R) pick;
    int side;
} kCandidateRows[] = {{zyniSAD16x16xN_8u16u_C1R, zyniSAD16x16xNI_8u16u_C1R, 16},
                      {zyniSAD8x8xN_8u16u_C1R, zyniSAD8x8xNI_8u16u_C1R, 8},
                      {zyniSAD4x4xN_8u16u_C1R, zyniSAD4x4xNI_8u16u_C1R, 4},
                      {zyniSAD2x2xN_8u16u_C1R, nullptr, 2}};

TEST(Cost, CandidateRows) {
    Random random;
    for (const auto& member : kCandidateRows) {
        for (int round = 0; round < 2 * kRounds; ++round) {
            const int count = random.between(8, 47), scored = count / 8 * 8, side = member.side;
            const auto current = randomBlock<uint8_t>(random, {side, side});
            // Wide enough for the last scored candidate, which starts at scored - 1.
            const auto reference = randomBlock<uint8_t>(random, {scored + side - 1, side});
            const Buffer<uint16_t> sads(scored, random.pick(kLayouts));
            if (member.pick && round % 2) {
                int32_t best = -1;
                ASSERT_EQ(member.pick(current.data(), current.step(), reference.data(), reference.step(), sads.data(),
                                      count, &best),
                          zynStatusOk);
                // std::min_element returns the first of equal minima, so on a tie the lowest index
                // is expected. Candidates beyond the last whole group of eight do not take part.
                ASSERT_EQ(best, std::min_element(sads.data(), sads.data(scored)) - sads.data());
            } else {
                ASSERT_EQ(member.score(current.data(), current.step(), reference.data(), reference.step(), sads.data(),
                                       count),
                          zynStatusOk);
            }
            ASSERT_TRUE(matches(sads,
                                [&](int k, int) {
                                    return sumOver(current.area(), [&](int x, int y) {
                                        return magnitude(current(x, y) - reference(x + k, y));
                                    });
                                }))
                << side << " wide, " << count << " candidates";
        }
    }
}

TEST(Cost, BestIndexBeyond16Bits) {
    // An index cut to 16 bits would come out as 66001 - 65536 = 465. The count is a multiple of
    // eight, so every candidate is scored.
    constexpr int kCount = 70000, kBest = 66001;
    Buffer<uint8_t> current(16), reference(kCount + 15);
    const Buffer<uint16_t> sads(kCount);
    current.fill(200);
    // Sixteen matching samples suit the widest block. Narrower ones also match at the following
    // offsets, nine in all for side 8, so the first of the ties has to win.
    std::fill_n(reference.data(kBest), 16, 200);
    for (const auto& member : kCandidateRows) {
        if (!member.pick) continue;
        int32_t best = -1;
        // Steps of 0 read the same row again and again, so one row stands for the whole block.
        ASSERT_EQ(member.pick(current.data(), 0, reference.data(), 0, sads.data(), kCount, &best), zynStatusOk);
        EXPECT_EQ(best, kBest);
    }
}

TEST(Cost, OddStepsBetweenWordsAreKept) {
    // Rows of eight samples, 17 bytes apart; the byte between them would spoil any other reading.
    Plane<uint8_t> bytes(16, 8, {true, 1});
    // Two bytes of 1 make the word 257.
    bytes.fill(1);
    const auto* words = reinterpret_cast<const uint16_t*>(bytes.data());
    // Read with step 0, this one row serves as the entire reference.
    const Buffer<uint16_t> zeros(8);
    int32_t sad = -1, transformed = -1;
    zyniSAD8x8_16u32s_C1R(words, 17, zeros.data(), 0, &sad, zynMCFullPel);
    zyniSAT8x8D_16u32s_C1R(words, 17, zeros.data(), 0, &transformed);
    EXPECT_EQ(sad, 64 * 257);
    // A constant difference leaves a single nonzero coefficient, the sum of the 64 differences, so
    // the transformed cost equals the SAD.
    EXPECT_EQ(transformed, 64 * 257);
}

}  // namespace
}  // namespace zyn::test
