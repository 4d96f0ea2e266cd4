/*
 * Tests the encoder side of AVS intra coding: the forward transform with quantisation, and the
 * functions that choose a prediction mode, code the residual and reconstruct the block. The mode
 * tests run a small encoder model beside the library. It tries each mode on its own copy of the
 * picture, keeps the cheapest and collects levels and the coded block pattern over the call.
 * Blocks must reach the model in coding order, because later ones are predicted from earlier
 * reconstructions.
 */
#include "tests/avs/block_model.h"

namespace zyn::test {
namespace {

TEST(AvsForwardTransform, KnownFlatResiduals) {
    for (const auto& [value, qp, level] :
         {std::array{0, 0, 0}, {1, 0, 8}, {-3, 0, -24}, {10, 20, 14}, {200, 0, 1600}}) {
        // A flat residual leaves nothing but the first coefficient, which is 8 times the value at
        // qp 0. Input and output are the same buffer here, so the call must also work in place.
        Levels block(64, int16_t(value)), expected(64);
        expected[0] = int16_t(level);
        int32_t count = -1;
        ASSERT_EQ(zyniTransformQuant8x8Fwd_AVS_16s_C1(block.data(), block.data(), &count, qp, 1), zynStatusOk);
        EXPECT_EQ(block, expected);
        EXPECT_EQ(count, level != 0);
    }
}

TEST(AvsForwardTransform, MatchesModel) {
    Random random;
    for (int trial = 0; trial < 64 * 16; ++trial) {
        Buffer<int16_t> residual(64, random.pick(kLayouts)), levels(64, random.pick(kLayouts));
        residual.fill(random, random.pick(kShapes), -255, 255);
        // The signs of a basis function drive its coefficient to the peak.
        if (trial < 64)
            for (int i = 0; i < 64; ++i) residual[i] = kT8[trial / 8][i / 8] * kT8[trial % 8][i % 8] > 0 ? 255 : -255;
        // An intra value of 256 is nonzero but has an empty low byte, so it would expose a flag
        // that is narrowed to eight bits.
        const int qp = trial % 64, intra = random.pick({0, 1, 256});
        const Levels expected = transformAndQuantise(residual.values(), qp, intra);
        int32_t count = -1;
        ASSERT_EQ(zyniTransformQuant8x8Fwd_AVS_16s_C1(residual.data(), levels.data(), &count, qp, intra), zynStatusOk);
        ASSERT_EQ(levels.values(), expected) << "trial " << trial;
        ASSERT_EQ(count, countOf(expected));
    }
}

struct SourceAndReconstruction {
    BlockView source, reconstruction;

    // The reconstruction holds just the prediction when this is called; once the residual has been
    // added, the result would mean something else.
    std::vector<int16_t> residual() const {
        std::vector<int16_t> differences;
        for (int i = 0; i < 64; ++i) differences.push_back(source(i % 8, i / 8) - reconstruction(i % 8, i / 8));
        return differences;
    }
};

struct EncoderModel {
    // Codes blocks that share a mode, and returns it.
    int code(const std::vector<SourceAndReconstruction>& blocks, int modes, Prediction (*predictionOf)(int),
             ZynAVSEdgeFlags flags) {
        std::vector<int> costs(modes);
        for (int mode = 0; mode < modes; ++mode) {
            for (const auto& block : blocks) {
                // A mode that lacks neighbours starts from a cost no usable mode can reach, since
                // two blocks differ by at most 2 * 64 * 255 = 32640. Assigning instead of adding
                // also discards what an earlier block contributed.
                if (!predictIntra(block.reconstruction, predictionOf(mode), flags)) costs[mode] = 1 << 20;
                for (const int difference : block.residual()) costs[mode] += std::abs(difference);
            }
        }
        // The first minimum wins, so a tie goes to the lowest mode number.
        const int best = int(std::ranges::min_element(costs) - costs.begin());
        for (const auto& block : blocks) {
            // The search left the prediction of the last mode in the picture, so the chosen one
            // has to be made again.
            predictIntra(block.reconstruction, predictionOf(best), flags);
            const Levels own = transformAndQuantise(block.residual(), qp, true);
            addResidual(block.reconstruction, own.data(), 64, qp);
            if (countOf(own) > 0) levels.insert(levels.end(), own.begin(), own.end());
            // Each block uses up one bit, coded or not, while levels are kept for coded blocks
            // alone. If the first and third of four blocks have levels, the pattern is 5 and 128
            // levels are stored.
            cbp |= (countOf(own) > 0) << blocksSeen++;
        }
        return best;
    }

    int qp, cbp = 0, blocksSeen = 0;
    Levels levels = {};
};

// Little contrast leaves blocks uncoded, and none makes all modes tie.
void fillPictures(Random& random, Plane<uint8_t>& source, Plane<uint8_t>& reconstruction) {
    const int spread = random.pick({0, 3, 20, 127, 127});
    source.fill(random, random.pick(kShapes), 128 - spread, 128 + spread);
    reconstruction.fill(random, random.pick(kShapes), 128 - spread, 128 + spread);
}

TEST(AvsModeDecision, Luma) {
    Random random;
    for (int trial = 0; trial < 400; ++trial) {
        const ZynAVSEdgeFlags flags = random.bits() & random.bits();
        Plane<uint8_t> source(16, 16, random.pick(kLayouts)), picture = planeWithNeighbours(random, 16, flags);
        fillPictures(random, source, picture);
        const Plane<uint8_t> expected = picture;
        EncoderModel model{random.between(0, 63)};
        Buffer<int16_t> levels(4 * 64);
        Buffer<int32_t> modes(4);
        int16_t* cursor = levels.data();
        int32_t cbp = -1;
        ASSERT_EQ(zyniDisassembleLumaIntra_AVS_16s8u_C1R(source.data(), source.step(), picture.data(), picture.step(),
                                                         &cursor, modes.data(), &cbp, model.qp, flags),
                  zynStatusOk);
        for (int i = 0; i < 4; ++i) {
            const int x = i % 2 * 8, y = i / 2 * 8;
            // Evaluating the model also reconstructs the block in the expected picture. The loop
            // must therefore finish before the pictures are compared, and its order decides what
            // the next block sees as neighbours.
            ASSERT_EQ(modes[i],
                      model.code({{{source, x, y}, {expected, x, y}}}, 5, lumaPrediction, flagsOfLumaBlock(flags, i)));
        }
        ASSERT_TRUE(matches(picture, expected)) << "trial " << trial;
        ASSERT_EQ(cbp, model.cbp);
        // The range up to the cursor shows both how far the library advanced and what it wrote;
        // with no coded block both sides are empty.
        ASSERT_EQ(Levels(levels.data(), cursor), model.levels);
    }
}

TEST(AvsModeDecision, Chroma) {
    Random random;
    for (int trial = 0; trial < 400; ++trial) {
        const ZynAVSEdgeFlags flags = random.bits() & random.bits();
        // Copying the first plane gives the second the same layout, which matters because the call
        // takes one step for both.
        Plane<uint8_t> sourceU(8, 8, random.pick(kLayouts)), sourceV = sourceU;
        Plane<uint8_t> u = planeWithNeighbours(random, 8, flags), v = u;
        fillPictures(random, sourceU, u);
        fillPictures(random, sourceV, v);
        const Plane<uint8_t> expectedU = u, expectedV = v;
        EncoderModel model{random.between(0, 51)};
        const uint8_t* sources[] = {sourceU.data(), sourceV.data()};
        uint8_t* pictures[] = {u.data(), v.data()};
        Buffer<int16_t> levels(2 * 64);
        int16_t* cursor = levels.data();
        int32_t mode = -1, cbp = -1;
        ASSERT_EQ(zyniDisassembleChroma420Intra_AVS_16s8u_C1R(sources, sourceU.step(), pictures, u.step(), &cursor,
                                                              &mode, &cbp, model.qp, flags),
                  zynStatusOk);
        // Costs are summed over both planes, so they share one mode even where each alone would
        // prefer another.
        ASSERT_EQ(mode, model.code({{{sourceU, 0, 0}, {expectedU, 0, 0}}, {{sourceV, 0, 0}, {expectedV, 0, 0}}}, 4,
                                   chromaPrediction, flags | 64));
        ASSERT_TRUE(matches(u, expectedU)) << "trial " << trial;
        ASSERT_TRUE(matches(v, expectedV)) << "trial " << trial;
        ASSERT_EQ(cbp, model.cbp);
        ASSERT_EQ(Levels(levels.data(), cursor), model.levels);
    }
}

}  // namespace
}  // namespace zyn::test
