/*
 * Compares the AVS functions that add coded residuals to a prediction, for luma and chroma, intra
 * and inter, with a block model. Random calls share one set of levels between library and model,
 * each with its own read pointer, and both must end at the same place. The model predicts and adds
 * block by block, as later intra blocks read earlier results. A last test gives a lone first
 * coefficient under different counts and expects the same picture each time.
 */
#include <bit>

#include "tests/avs/block_model.h"

namespace zyn::test {
namespace {

constexpr int kTrials = 1500;

// The coded blocks of a call. The levels range from mild to hostile, and ignore their counts.
struct CodedBlocks {
    // The members are initialised in the order of their declaration, which this list needs: the
    // size of the levels depends on the pattern, and the pointers on the levels. Pattern bits
    // above the block count must be ignored, so 181 with four blocks reduces to 5 and gets 128
    // levels.
    CodedBlocks(Random& random, int blocks, int largestQp)
        : cbp(random.between(0, 255)),
          qp(random.between(0, largestQp)),
          counts(blocks),
          levels(64 * std::popcount(uint32_t(cbp) % (1 << blocks)), random.pick(kLayouts)),
          cursor(levels.data()),
          next(cursor) {
        // The range shrinks as qp grows: 300 at qp 16 becomes 300 >> 2 = 75. At the highest qp
        // small choices reach zero, so 1 is the floor.
        const int largest = std::max(1, random.pick({30, 300, 16400, 1 << 30}) >> qp / 8);
        levels.fill(random, random.pick(kShapes), -std::min(largest, 32768), std::min(largest, 32767));
        const int sparseness = random.pick({1, 4, 30});
        // The first level of each block is kept, and the others survive with a chance of one in
        // the chosen number.
        levels.forEach([&](int i, int) { levels[i] *= i % 64 == 0 || random.oneIn(sparseness); });
        for (int i = 0; i < blocks; ++i) counts[i] = random.pick({-1, 0, 1, 2, 10, 11, 64});
    }

    void addIfCoded(int block, BlockView samples) {
        // Handing out levels moves the pointer on by 64, so blocks must come in rising order. An
        // uncoded block takes none.
        if (cbp >> block & 1) addResidual(samples, std::exchange(next, next + 64), counts[block], qp);
    }

    int32_t cbp, qp;
    Buffer<int32_t> counts;
    Buffer<int16_t> levels;
    const int16_t *cursor, *next;  // the library's and the model's
};

TEST(AvsReconstruction, Luma) {
    Random random;
    for (int trial = 0; trial < 2 * kTrials; ++trial) {
        const bool intra = trial % 2;
        const ZynAVSEdgeFlags flags = intra ? random.bits() & random.bits() : 5;
        const Plane<uint8_t> picture = planeWithNeighbours(random, 16, flags), expected = picture;
        CodedBlocks coded(random, 4, 63);
        int32_t modes[4];
        bool predicted = true;
        for (int i = 0; i < 4; ++i) {
            const BlockView block{expected, i % 2 * 8, i / 2 * 8};
            modes[i] = random.between(-3, 12);
            // The result is accumulated without stopping at a failure, because the library is
            // expected to finish the picture and move its cursor even when it returns the warning.
            if (intra) predicted &= predictIntra(block, lumaPrediction(modes[i]), flagsOfLumaBlock(flags, i));
            coded.addIfCoded(i, block);
        }
        ASSERT_EQ(intra ? zyniReconstructLumaIntra_AVS_16s8u_C1R(&coded.cursor, picture.data(), picture.step(), modes,
                                                                 coded.counts.data(), coded.cbp, coded.qp, flags)
                        : zyniReconstructLumaInter_AVS_16s8u_C1R(&coded.cursor, picture.data(), picture.step(),
                                                                 coded.counts.data(), coded.cbp, coded.qp),
                  predicted ? zynStatusOk : zynStatusWarnNoNeighbour);
        ASSERT_TRUE(matches(picture, expected)) << "trial " << trial;
        ASSERT_EQ(coded.cursor, coded.next);
    }
}

TEST(AvsReconstruction, ChromaIntra) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const ZynAVSEdgeFlags flags = random.bits() & random.bits();
        // The second plane is copied for its layout, as one step serves both, and then gets
        // samples of its own.
        Plane<uint8_t> u = planeWithNeighbours(random, 8, flags), v = u;
        v.fill(random, random.pick(kShapes));
        const Plane<uint8_t> expected[] = {u, v};
        CodedBlocks coded(random, 2, 51);
        const int mode = random.between(-4, 7);
        bool predicted = true;
        for (int i = 0; i < 2; ++i) {
            predicted &= predictIntra({expected[i], 0, 0}, chromaPrediction(mode), flags | 64);
            coded.addIfCoded(i, {expected[i], 0, 0});
        }
        ASSERT_EQ(zyniReconstructChromaIntra_AVS_16s8u_C1R(&coded.cursor, u.data(), v.data(), u.step(), mode,
                                                           coded.counts.data(), coded.cbp, coded.qp, flags),
                  predicted ? zynStatusOk : zynStatusWarnNoNeighbour);
        ASSERT_TRUE(matches(u, expected[0])) << "trial " << trial;
        ASSERT_TRUE(matches(v, expected[1])) << "trial " << trial;
        ASSERT_EQ(coded.cursor, coded.next);
    }
}

TEST(AvsReconstruction, ChromaInter) {
    Random random;
    for (int trial = 0; trial < kTrials / 10; ++trial) {
        CodedBlocks coded(random, 4, 51);
        // Bits 2 and 3 stand for the lower blocks of the two planes. If neither is set, the planes
        // end after eight rows and the call has to manage without the lower half.
        Plane<uint8_t> u(8, coded.cbp & 12 ? 16 : 8, random.pick(kTopDownLayouts)), v = u;
        u.fill(random, Shape::noise);
        v.fill(random, Shape::noise);
        const Plane<uint8_t> expected[] = {u, v};
        // Even blocks belong to the first plane and odd ones to the second, so block 3 is the
        // lower half of the second.
        for (int i = 0; i < 4; ++i) coded.addIfCoded(i, {expected[i % 2], 0, i / 2 * 8});
        ASSERT_EQ(zyniReconstructChromaInter_AVS_16s8u_C1R(&coded.cursor, u.data(), v.data(), u.step(),
                                                           coded.counts.data(), coded.cbp, coded.qp),
                  zynStatusOk);
        ASSERT_TRUE(matches(u, expected[0])) << "trial " << trial;
        ASSERT_TRUE(matches(v, expected[1])) << "trial " << trial;
        ASSERT_EQ(coded.cursor, coded.next);
    }
}

// The last three cases take a sum to 32768 or a coefficient beyond it, where wrapping would turn white into black.
TEST(AvsReconstruction, AllCountsAgreeOnALoneDc) {
    // At qp 0 a level of 100 adds (100 + 4) >> 3 = 13 and -100 adds -12; results outside 0 to 255
    // are clamped.
    const struct {
        int level, qp, before, after;
    } cases[] = {{100, 0, 50, 63}, {-100, 0, 50, 38},  {100, 0, 250, 255},  {-100, 0, 5, 0},
                 {32, 48, 0, 255}, {16384, 0, 0, 255}, {-32768, 63, 255, 0}};
    for (const auto& [level, qp, before, after] : cases) {
        for (const auto& [count, levelsRead] : {std::pair{1, 1}, {10, 28}, {0, 64}}) {
            // The buffer holds just what the count allows the call to read: 1 level for a count of
            // 1, 28 for 10, and all 64 for a count of 0.
            Buffer<int16_t> levels(levelsRead);
            levels[0] = int16_t(level);
            Plane<uint8_t> block(8, 8);
            block.fill(uint8_t(before));
            const int16_t* cursor = levels.data();
            // With pattern 1 just the first block is coded, so an 8x8 plane is enough for a call
            // that handles four blocks.
            ASSERT_EQ(zyniReconstructLumaInter_AVS_16s8u_C1R(&cursor, block.data(), 8, &count, 1, qp), zynStatusOk);
            EXPECT_EQ(block.values(), std::vector<uint8_t>(64, after)) << "level " << level << ", count " << count;
        }
    }
}

}  // namespace
}  // namespace zyn::test
