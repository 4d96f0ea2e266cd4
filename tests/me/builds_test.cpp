// Every slot of the tables that no export reads, against the export that does the same job.
#include "me/candidates_mpsadbw.h"
#include "me/candidates_psadbw.h"
#include "me/diff_builds/diff_builds.h"
#include "tests/me/get_diff_trial.h"

namespace zyn::test {
namespace {

// A const plane still gives rows that can be written through; expectSameOutputs relies on that for
// its const copies.
template <class Sample>
Rows<Sample> rowsOf(const Plane<Sample>& plane) {
    return {plane.data(), plane.step()};
}

// Runs kernel(first, second) on fresh outputs, then the export on the trial's own.
void expectSameOutputs(const DiffTrial& t, const auto& kernel, const auto& runExport) {
    // Copied before either run, so both sides start from the same contents and samples that
    // neither side writes compare equal too.
    const Plane<int16_t> first = t.first, second = t.second;
    // The two calls write to different planes, so it does not matter which argument is evaluated
    // first.
    EXPECT_EQ(kernel(rowsOf(first), rowsOf(second)), runExport());
    EXPECT_TRUE(matches(first, t.first)) << t.describe();
    EXPECT_TRUE(matches(second, t.second)) << t.describe();
}

void checkOneWay(const DiffTrial& t, OneWayDiffKernel* kernel, decltype(&zyniGetDiff8x8_8u16s_C1) function,
                 bool withSecond) {
    expectSameOutputs(
        t,
        [&](Rows<int16_t> first, Rows<int16_t> second) {
            // Only the pointer is cleared, as the kernel's sign to skip this output. The copy must
            // then stay as it was, just like the export's own.
            if (!withSecond) second.first = nullptr;
            return kernel(rowsOf(t.forward.plane), rowsOf(t.current), first, second, t.rounding);
        },
        [&] { return t.runOneWay(function, withSecond, t.rounding); });
}

// At least 64 rounds are needed for round / 32 % 2 to take both values, and a multiple of 16
// visits the slots picked by round % 16 equally often.
constexpr int kRounds = 32 * 4;

TEST(Builds, OneChannelDifferences) {
    Random random;
    for (int size = 0; size < 5; ++size) {
        const auto& member = kOneChannelDiffs[size];
        const auto& kernels = ownGetDiffScalarTable.oneChannel[size];
        for (int round = 0; round < kRounds && !HasFailure(); ++round) {
            // Two trials, because the export run by checkOneWay writes into the outputs of t.
            const DiffTrial t(random, member.size, 1, round), u(random, member.size, 1, round);
            // exactType is a multiple of four up to 12 and the second term adds 0 to 3: type 8 in
            // round 6 reads slot 8 + 1 = 9. The four slots of a type must agree with the same
            // export.
            checkOneWay(t, kernels.oneWay[t.forward.exactType + round / 4 % 4], member.oneWay, round / 32 % 2);
            expectSameOutputs(
                u,
                [&](Rows<int16_t> differences, Rows<int16_t>) {
                    // The slot comes from the round and the prediction types from the trial, which
                    // is built from the same round; the two must keep to one numbering.
                    return kernels.twoWay[round % 16](rowsOf(u.forward.plane), rowsOf(u.backward.plane),
                                                      rowsOf(u.current), differences, u.rounding);
                },
                [&] { return u.runTwoWay(member.twoWay, u.rounding); });
        }
    }
}

TEST(Builds, DifferencesOfPairs) {
    Random random;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        int entry = round % 4;
        // The table holds five groups of four entries, and this list gives the index in kPairDiffs
        // for each group. Round 5 starts at entry 1 and goes on to 5, 9, 13 and 17.
        for (const int size : {1, 0, 1, 0, 1}) {
            checkOneWay(DiffTrial(random, kPairDiffs[size].size, 2, round), ownGetDiffC2P2Table[entry],
                        kPairDiffs[size].oneWay, true);
            entry += 4;
        }
        for (const int size : {0, 1}) {
            // The scalar table has a dimension for the size, while the SSE2 table is flat with 16
            // slots for each size: size 1 in round 21 reads slot 16 + 5 = 21.
            for (const auto kernel : {ownGetDiffScalarTable.twoWayPairs[size][round % 16],
                                      ownGetDiffB_8u16s_C2P2_Sse2Table[16 * size + round % 16]}) {
                const DiffTrial t(random, kPairDiffs[size].size, 2, round);
                expectSameOutputs(
                    t,
                    [&](Rows<int16_t> u, Rows<int16_t> v) {
                        return kernel(rowsOf(t.forward.plane), rowsOf(t.backward.plane), rowsOf(t.current), u, v,
                                      t.rounding);
                    },
                    [&] { return t.runTwoWay(kPairDiffs[size].twoWay, t.rounding); });
            }
        }
    }
}

TEST(Builds, OtherRoundingsAreSubtractedAsTheyAre) {
    // An entry is the start of a group plus the position in it. Both groups used here belong to
    // index 0 of the size list in the test above.
    constexpr int kSse2 = 4, kScalar = 12, kVertical = 1, kBoth = 3;
    // With zero samples the small roundings fit (1 - rounding) / 2 for kVertical and (2 -
    // rounding) / 4 for kBoth. The scalar entries cut toward zero and the SSE2 entries round down:
    // rounding 2 at kVertical is -0.5, expected as 0 from the former and -1 from the latter.
    const struct {
        int entry, rounding, prediction;
    } cases[] = {{kScalar + kVertical, 2, 0}, {kScalar + kVertical, 3, -1},    {kScalar + kBoth, 5, 0},
                 {kScalar + kBoth, 6, -1},    {kScalar + kBoth, INT32_MIN, 0}, {kSse2 + kVertical, 2, -1},
                 {kSse2 + kBoth, 3, -1}};
    // Eight pairs take 16 bytes; two more bytes and a fifth row serve the half-sample neighbours.
    const Plane<uint8_t> zeros(18, 5);
    for (const auto& c : cases) {
        Plane<int16_t> u(8, 4), v(8, 4);
        v.fill(kUnwritten);
        ownGetDiffC2P2Table[c.entry](rowsOf(zeros), rowsOf(zeros), rowsOf(u), rowsOf(v), c.rounding);
        // The current samples are zero too, so the difference is the negated prediction.
        EXPECT_TRUE(matches(v, [&](int, int) { return -c.prediction; })) << c.entry << ", rounding " << c.rounding;
    }
}

TEST(Builds, CandidateRows) {
    const struct {
        const CandidateTable& table;
        decltype(&zyniSAD8x8xN_8u16u_C1R) function;
        int side;
    } builds[] = {
        {ownSAD16x16xNPsadTable, zyniSAD16x16xN_8u16u_C1R, 16}, {ownSAD8x8xNPsadTable, zyniSAD8x8xN_8u16u_C1R, 8},
        {ownSAD4x4xNPsadTable, zyniSAD4x4xN_8u16u_C1R, 4},      {ownSADxNTable<16>, zyniSAD16x16xN_8u16u_C1R, 16},
        {ownSADxNTable<8>, zyniSAD8x8xN_8u16u_C1R, 8},          {ownSADxNTable<4>, zyniSAD4x4xN_8u16u_C1R, 4},
        {ownSADxNTable<2>, zyniSAD2x2xN_8u16u_C1R, 2}};
    Random random;
    for (const auto& build : builds) {
        for (int round = 0; round < kRounds; ++round) {
            // Only whole groups of eight are scored: a count of 39 gives 32 results.
            const int count = random.between(8, 39), scored = count / 8 * 8;
            const auto current = randomBlock<uint8_t>(random, {build.side, build.side});
            // The last candidate starts at scored - 1 and still needs a full row: 16 candidates of
            // width 16 span 31 samples.
            const auto reference = randomBlock<uint8_t>(random, {scored + build.side - 1, build.side});
            const Buffer<uint16_t> sads(scored), expected(scored);
            // The inputs do not depend on the slot, so the 16 slots are held to the same results
            // as the export.
            build.table[round % 16](rowsOf(current), rowsOf(reference), sads.data(), count);
            build.function(current.data(), current.step(), reference.data(), reference.step(), expected.data(), count);
            ASSERT_TRUE(matches(sads, expected)) << build.side << " wide, " << count << " candidates";
        }
    }
}

}  // namespace
}  // namespace zyn::test
