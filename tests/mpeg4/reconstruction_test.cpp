/*
 * Checks the functions that turn variable-length codes directly into dequantised coefficients.
 * Levels are drawn at random, encoded to bits, decoded by the library, and compared as one record
 * of status, coefficients, last index and bits used. The expected coefficients come from a formula
 * for H.261 and H.263, and from the separate inverse quantiser for MPEG-4. Hand-written bit
 * strings then pin down what is left behind after an error.
 */
#include "tests/mpeg4/coders.h"

namespace zyn::test {
namespace {

TEST(Mpeg4Reconstruction, H263AndH261FollowTheirRules) {
    Random random;
    for (int trial = 0; trial < 124; ++trial) {
        // 124 trials pass four times through QP 1 to 31. The DC 128 is in the list because it has
        // a code of its own.
        const int qp = trial % 31 + 1, scan = random.between(-1, 3), dc = random.pick({1, 77, 128, 254});
        // The pairs hold references to the formats, so comparing addresses below does identify
        // kH261Intra.
        const std::pair<const Format&, Decoder> cases[] = {
            {kH261Inter, decoder(zyniReconstructCoeffsInter_H261_1u16s, qp)},
            {kH261Intra, decoder(zyniReconstructCoeffsIntra_H261_1u16s, qp)},
            {kH263Inter, decoder(zyniReconstructCoeffsInter_H263_1u16s, qp, 0)},
            {kH263InterExtended, decoder(zyniReconstructCoeffsInter_H263_1u16s, qp, 2)},
            {kH263Ac, decoder(zyniReconstructCoeffsIntra_H263_1u16s, 2, qp, 0, scan, 0)},
            {kH263AcExtended, decoder(zyniReconstructCoeffsIntra_H263_1u16s, 1, qp, 0, scan, 1)},
            {kH263Advanced, decoder(zyniReconstructCoeffsIntra_H263_1u16s, 0, qp, 1, scan, 0)},
            {kH263AdvancedExtended, decoder(zyniReconstructCoeffsIntra_H263_1u16s, 1, qp, 2, scan, 1)},
        };
        for (const auto& [format, decode] : cases) {
            const bool advanced = format.name.starts_with("H.263 advanced");
            Levels levels = format.randomLevels(random), expected;
            for (const auto& [position, level] : levels) {
                // Level -3 at QP 4 gives -(4 * 7 - 1) = -27. Advanced intra has no such offset,
                // and formats with levels beyond 127 are not clipped.
                const int value = (qp * (2 * std::abs(level) + 1) - (qp % 2 == 0)) * (level < 0 ? -1 : 1);
                expected[position] = advanced                    ? 2 * qp * level
                                     : format.largestLevel > 127 ? value
                                                                 : std::clamp(value, -2048, 2047);
            }
            BitString bits;
            // These formats start their run-level codes at position 1 and carry the DC separately,
            // in units of 8: a DC of 77 is expected as 616. For H.261 the encoder is handed the DC
            // as level 0, while for H.263 it is written here as eight bits, with 128 sent as 255.
            if (format.first == 1) expected[0] = 8 * dc;
            if (&format == &kH261Intra)
                levels[0] = dc;
            else if (format.first == 1)
                bits.put(dc == 128 ? 255 : dc, 8);
            bits.put(format.encode(levels));
            // The scan argument matters only in advanced mode, and only as 1 or 2; -1, 0 and 3
            // mean zigzag.
            const Block block = blockOf(expected, advanced && (scan == 1 || scan == 2) ? scan : zynScanZigzag);
            ASSERT_EQ(decoded(decode, bits, trial % 8),
                      (Decoded{zynStatusOk, block, levels.rbegin()->first, bits.size()}))
                << format.name << ", QP " << qp;
        }
    }
}

TEST(Mpeg4Reconstruction, Mpeg4EqualsDecodingThenDequantising) {
    Random random;
    for (int trial = 0; trial < 600; ++trial) {
        const int depth = random.between(4, 12), qp = random.between(1, (1 << (depth - 3)) - 1);
        const int reversible = trial % 2, scan = random.between(-1, 2);
        const QuantiserRecord record(QuantiserRecord::inverseInter, depth, randomWeights(random));
        const Format& format = reversible ? kRvlcInter : kMpeg4Inter;
        const Levels levels = format.randomLevels(random);
        const BitString bits(format.encode(levels));
        // Of the scans drawn, only 1 departs from zigzag, so the levels are laid out the way the
        // decoder should place them.
        Block block = blockOf(levels, scan == 1 ? scan : zynScanZigzag);
        // Index 63 processes the whole block, including the parity correction of the last
        // coefficient. This test shows only that both routes agree; the arithmetic itself is
        // checked by Mpeg4Quantisation.Inverse.
        ASSERT_EQ(zyniQuantInvInter_MPEG4_16s_C1I(block.data(), 63, record.data(), qp), zynStatusOk);
        ASSERT_EQ(decoded(decoder(zyniReconstructCoeffsInter_MPEG4_1u16s, reversible, scan, record.data(), qp), bits),
                  (Decoded{zynStatusOk, block, levels.rbegin()->first, bits.size()}))
            << "trial " << trial;
    }
}

TEST(Mpeg4Reconstruction, ErrorsAndBlocksWithoutLevels) {
    const QuantiserRecord record(QuantiserRecord::inverseInter, 8, std::vector<uint8_t>(64, 16));
    const auto mpeg4 = [&](int reversible, int qp) {
        return decoder(zyniReconstructCoeffsInter_MPEG4_1u16s, reversible, 0, record.data(), qp);
    };
    const auto h263 = [](int coded, int extended) {
        return decoder(zyniReconstructCoeffsIntra_H263_1u16s, coded, 10, 0, 0, extended);
    };
    const Decoder h261 = decoder(zyniReconstructCoeffsIntra_H261_1u16s, 10);
    // The block is expected to start out filled with kDirt, so a case that expects `dirty` demands
    // that nothing was written before the error.
    const Block dirty(64, kDirt);
    Block dirtyButDc = dirty;
    dirtyButDc[0] = 1024;
    // With weight 16 and QP 2, level -1 becomes -3 * 16 * 2 / 16 = -6; that sum is even, so
    // coefficient 63 becomes 1. QP 32 is too large for 8 bits: the ordinary decoder then leaves
    // the block alone, while the reversible one has already used its 5 bits and stored the raw
    // level. In H.261, the DC 3 gives 24 and level 1 at QP 10 gives 29.
    const std::tuple<Decoder, BitString, Decoded> cases[] = {
        {h261, {"10000000 10"}, {zynStatusVlcError, blockOf({}), -1, 0}},
        {h261, {"00000011  11 0  000000000"}, {zynStatusVlcError, blockOf({{0, 24}, {1, 29}}), 1, 0}},
        {h263(1, 0), {"00000000 0111 0"}, {zynStatusVlcError, dirty, -1, 0}},
        {h263(1, 0), {"00000011  000000000"}, {zynStatusVlcError, blockOf({{0, 24}}), 0, 8}},
        {h263(0, 0), {"11111111"}, {zynStatusOk, dirtyButDc, 0, 8}},
        {h263(1, 1), {"00000011  0000011 1 000000 10000000 00000 000000"}, {zynStatusOk, blockOf({{0, 24}}), 1, 41}},
        {mpeg4(0, 2), {"0111 1"}, {zynStatusOk, blockOf({{0, -6}, {63, 1}}), 0, 5}},
        {mpeg4(0, 2), {"10 1  0000011 11 1 111111 1 000000000001 1"}, {zynStatusVlcError, blockOf({{0, -6}}), 0, 0}},
        {mpeg4(1, 2), {"110 1  00001 1 111111 1 00000000001 1 0000 0"}, {zynStatusVlcError, blockOf({{0, -1}}), 64, 0}},
        {mpeg4(0, 32), {"0111 1"}, {zynStatusQuantError, dirty, kDirt, 0}},
        {mpeg4(1, 32), {"1011 1"}, {zynStatusQuantError, blockOf({{0, -1}}), 0, 5}},
    };
    for (const auto& [decode, bits, expected] : cases) EXPECT_EQ(decoded(decode, bits, 1), expected) << bits.digits();
}

}  // namespace
}  // namespace zyn::test
