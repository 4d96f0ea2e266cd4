/*
 * Checks MPEG-1 and MPEG-2 block decoding and encoding against hand-made bit strings, broken
 * streams and a model of the dequantisation. Decoder runs one of the four decoding functions on a
 * fresh cursor and returns all that the call produced; Encoder writes levels into words and
 * returns the bits. In the round trips the encoder's bits go to the decoder, so scan and DC
 * predictor have to be set to match on both sides before each call. The last test passes the
 * decoded block on to the transposed inverse DCT and checks how many coefficients it has to be
 * told about.
 */
#include <numeric>

#include "tests/mpeg2_dv/blocks.h"
#include "tests/mpeg2_dv/codes.h"
#include "tests/support/scans.h"

namespace zyn::test {
namespace {

// The order matters: the round trips make a Kind from the round number modulo 4.
enum Kind { intra1, intra2, nonIntra1, nonIntra2 };
// No scan index has this value, so finding it afterwards shows that the call did not store one.
constexpr int kUnwritten = -99;

struct Decoded {
    ZynStatus status;
    Block block;
    int32_t lastIndex = kUnwritten;
    int16_t predictor = 0;
    int consumed = 0;
};

struct Decoder {
    // An odd `lead` also puts the block at an odd address.
    Decoded operator()(Kind kind, const BitString& bits, int scale, const int16_t* weights, int lead = 0) const {
        WordStream in(bits, lead);
        // Filled with sevens, so a coefficient that the call fails to clear is seen.
        const Buffer<uint8_t> bytes(std::vector<uint8_t>(128 + lead % 2, 7));
        auto* block = reinterpret_cast<int16_t*>(bytes.data());
        // The call works on a copy of the predictor, so one Decoder can serve many cases without
        // being reset.
        Decoded out = {.status = 0, .block = Block(64), .predictor = predictor};
        if (kind == intra1)
            out.status =
                zyniReconstructDCTBlockIntra_MPEG1_32s(&in.word, &in.offset, sizes.get(), pairs.get(), scan.data(),
                                                       scale, weights, &out.predictor, block, &out.lastIndex);
        else if (kind == intra2)
            out.status =
                zyniReconstructDCTBlockIntra_MPEG2_32s(&in.word, &in.offset, sizes.get(), pairs.get(), scan.data(),
                                                       scale, weights, &out.predictor, dcShift, block, &out.lastIndex);
        else
            out.status = (kind == nonIntra1 ? zyniReconstructDCTBlock_MPEG1_32s : zyniReconstructDCTBlock_MPEG2_32s)(
                &in.word, &in.offset, firstPairs.get(), pairs.get(), scan.data(), scale, weights, block,
                &out.lastIndex);
        // Copied as bytes, since `block` may have an odd address.
        std::memcpy(out.block.data(), block, 128);
        out.consumed = in.consumed();
        return out;
    }

    // The numbers in braces are the bits that successive lookups take: nine in all for DC sizes
    // and 17 for pairs. The two pair tables split the same codes differently.
    Table sizes = buildTable(zyniHuffmanTableInitAlloc_32s, codeList({5, 4}, dcSizeCodes(9)));
    Table pairs = buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList({9, 8}, pairCodes()));
    Table firstPairs = buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList({4, 6, 7}, pairCodes()));
    ScanTable scan = kZigzag;
    int16_t predictor = 100;
    int dcShift = 3;
};

TEST(MpegDecoding, KnownBlocks) {
    // Coefficients follow (2 * level + 1) * weight * scale / 16 for MPEG-1 or / 32 for MPEG-2,
    // without the + 1 in intra blocks. MPEG-1 then makes even values odd: "10 10" at scale 2 gives
    // 3 * 16 * 2 / 16 = 6, stored as 5. MPEG-2 makes the sum of the block odd through coefficient
    // 63, so -2048 there becomes -2047. When the sole code is at index 0, MPEG-2 non-intra cases
    // expect a last index of 1 and MPEG-1 ones 0.
    const struct {
        Kind kind;
        const char* bits;
        int scale, weight;
        Block block;
        int lastIndex, predictor;
    } cases[] = {
        {intra1, "100 10", 1, 16, blockWith({{0, 100}}), 0, 100},
        {intra1, "101 010  10", 1, 16, blockWith({{0, 60}}), 0, 60},
        {intra2, "00 1  10", 1, 16, blockWith({{0, 808}, {63, 1}}), 0, 101},
        {nonIntra1, "10 10", 2, 16, blockWith({{0, 5}}), 0, 100},
        {nonIntra2, "11 10", 2, 16, blockWith({{0, -3}}), 1, 100},
        {nonIntra2, "0110 10", 4, 0, blockWith({{1, 6}, {63, 1}}), 1, 100},  // no matrix
        // Escapes of one and two bytes, and one of level 0.
        {intra1, "100  000001 000101 10000001  10", 1, 8, blockWith({{0, 100}, {3, -127}}), 6, 100},
        {intra1, "100  000001 000101 00000000 11001000  10", 1, 8, blockWith({{0, 100}, {3, 199}}), 6, 100},
        {intra1, "100  000001 000101 10000000 00111000  10", 1, 8, blockWith({{0, 100}, {3, -199}}), 6, 100},
        {nonIntra2, "000001 111111 100000000000  10", 1, 16, blockWith({{63, -2047}}), 63, 100},
        {nonIntra2, "000001 000010 000000000000  10", 9, 16, blockWith({{63, 1}}), 2, 100},
        // Values beyond 16 bits keep their sign, and those below 1 stay 0.
        {intra1, "100  000001 000000 00000000 11111111  10", 31, 40, blockWith({{0, 100}, {1, 2047}}), 1, 100},
        {nonIntra1, "000001 000000 10000000 00000001  10", 31, 40, blockWith({{0, -2048}}), 0, 100},
        {intra2, "100  000001 000000 011111111111  10", 20, 16, blockWith({{0, 800}, {1, 32767}}), 1, 100},
        {nonIntra2, "000001 000000 100000000001  10", INT32_MAX, 255, blockWith({{0, -32768}, {63, 1}}), 1, 100},
        {nonIntra1, "10 110 111 10", 1, 5, Block(64), 2, 100},
    };
    const Decoder decode;
    for (const auto& known : cases) {
        SCOPED_TRACE(known.bits);
        const Block weights(64, int16_t(known.weight));
        // After 29 bits just three are left in the first word, so the cases with longer strings
        // cross into the next one.
        const Decoded out = decode(known.kind, {known.bits}, known.scale, known.weight ? weights.data() : nullptr, 29);
        EXPECT_EQ(out.status, zynStatusOk);
        EXPECT_EQ(out.block, known.block);
        EXPECT_EQ(out.lastIndex, known.lastIndex);
        EXPECT_EQ(out.predictor, known.predictor);
        EXPECT_EQ(out.consumed, BitString(known.bits).size());
    }
}

// From every bit of a word, so that each error also falls right before the stream's one spare word.
TEST(MpegDecoding, ErrorsKeepWhatWasDecodedAndLeaveTheCursor) {
    std::string longEscapes;
    // Run 0 and level 0 in 28 bits. Sixty-four of these fill the block with zeros, and the
    // sixty-fifth falls on index 64.
    for (int i = 0; i < 65; ++i) longEscapes += "000001 000000 00000000 00000000  ";
    const struct {
        Kind kind;
        std::string consumed;
        Block block;
        int predictor;
    } cases[] = {
        // No DC size: all of both lookups, or one bit less.
        {intra1, "11111 1111", Block(64), 100},
        {intra2, "11111 111", Block(64), 100},
        // No code, first and later.
        {nonIntra1, "0000 000000 000000", Block(64), 100},
        {nonIntra2, "0000 000000 000000", Block(64), 100},
        {intra2, "00 1  110  000000000 0000000", blockWith({{0, 808}, {1, 2}}), 101},
        // Index 64, by an escape and by a code.
        {intra1, "100  000001 111111 00000001", blockWith({{0, 100}}), 100},
        {nonIntra2, "000001 111110 000000000001  0110", blockWith({{62, 3}}), 100},
        // The furthest that a call can go.
        {nonIntra1, longEscapes, Block(64), 100},
    };
    const Decoder decode;
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.consumed);
        const BitString bits(bad.consumed);
        for (int lead = 0; lead < 32; ++lead) {
            const Decoded out = decode(bad.kind, bits, 2, Block(64, 16).data(), lead);
            // The failing code counts as consumed, and no last index is stored.
            ASSERT_EQ(std::tuple(out.status, out.block, out.lastIndex, out.predictor, out.consumed),
                      std::tuple(zynStatusCodeError, bad.block, kUnwritten, bad.predictor, bits.size()))
                << "lead " << lead;
        }
    }
}

TEST(MpegDecoding, DcSizesOutside0To32AreCodeErrors) {
    Decoder decode;
    decode.sizes = buildTable(zyniHuffmanTableInitAlloc_32s, codeList({4}, {{"00", {32}}, {"01", {33}}, {"10", {-1}}}));
    const Block weights(64, 16);
    for (const Kind kind : {intra1, intra2}) {
        // A 32-bit difference still works, modulo 2^16: 0x80000001 adds 1 to the MPEG-2 predictor
        // and 8 to the MPEG-1 one. The bits consumed are 2 + 32 + 2.
        const Decoded widest = decode(kind, BitString("00").put(0x80000001, 32).put("10"), 2, weights.data());
        EXPECT_EQ(std::tuple(widest.status, widest.predictor, widest.consumed),
                  std::tuple(zynStatusOk, kind == intra1 ? 108 : 101, 36));
        for (const char* code : {"01", "10"}) {
            const Decoded out = decode(kind, {code}, 2, weights.data());
            // A bad size is found before any difference is read, so just the two bits of its code
            // are gone.
            EXPECT_EQ(std::tuple(out.status, out.block, out.lastIndex, out.predictor, out.consumed),
                      std::tuple(zynStatusCodeError, Block(64), kUnwritten, 100, 2));
        }
    }
}

TEST(MpegDecoding, DcShiftCountsModulo32) {
    Decoder decode;
    // 16 stays 16 and moves 100 out of the 16-bit result, 34 acts as 2 and gives 400, and -31 acts
    // as 1 and gives 200.
    for (const auto& [shift, dc] : {std::pair{16, 0}, {34, 400}, {-31, 200}}) {
        decode.dcShift = shift;
        EXPECT_EQ(decode(intra2, {"100 10"}, 2, Block(64, 16).data()).block[0], dc) << shift;
    }
}

TEST(MpegDecoding, EndOfBlockCannotComeFirst) {
    Decoder decode;
    // The table for the first code is made to return an end of block, which must count as an error
    // and not as an empty block.
    decode.firstPairs =
        buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList({6}, {{"0110", {zynVlcRunEndOfBlock, 0}}}));
    for (const Kind kind : {nonIntra1, nonIntra2}) {
        const Decoded out = decode(kind, {"0110 10"}, 2, Block(64, 16).data());
        EXPECT_EQ(std::tuple(out.status, out.block, out.lastIndex, out.consumed),
                  std::tuple(zynStatusCodeError, Block(64), kUnwritten, 4));
    }
}

struct Encoder {
    Encoder() {
        // The table is a flat list of code and length, in order of DC size.
        for (const char* digits : kMpegDcSizes)
            sizes.insert(sizes.end(), {uint32_t(std::stoi(digits, nullptr, 2)), uint32_t(std::strlen(digits))});
    }

    // The bits written after `lead` bits of a buffer that is just large enough for `room` of them.
    BitString operator()(bool intra, const Block& levels, int count, int room, int lead = 0) {
        const Buffer<uint32_t> words((lead + room + 31) / 32);
        const Buffer<int16_t> block(levels);
        const Buffer<int32_t> order(std::vector<int32_t>(scan.begin(), scan.end()));
        uint32_t* word = words.data();
        // The encoder's cursor counts the bits still free in the current word, from the top down.
        int32_t free = 32 - lead;
        // The end code is the low two bits of 0b110. The third bit must not reach the stream, and
        // the expected strings end in plain "10".
        EXPECT_EQ(intra ? zyniPutIntraBlock(&word, &free, block.data(), &predictor, sizes.data(), pairs.get(),
                                            order.data(), 2, 0b110, count)
                        : zyniPutNonIntraBlock(&word, &free, block.data(), pairs.get(), order.data(), 2, 0b110, count),
                  zynStatusOk);
        BitString bits;
        // Full words plus the used part of the current one give the end. Bits are read back from
        // the top of each word.
        for (int i = lead; i < (word - words.data()) * 32 + 32 - free; ++i) bits.put(words[i / 32] >> (31 - i % 32), 1);
        return bits;
    }

    std::vector<uint32_t> sizes;
    Table pairs = buildTable(zyniCreateRLEncodeTable, codeList({9, 8}, pairCodes()));
    ScanTable scan = kZigzag;
    int32_t predictor = 100;
};

TEST(MpegEncoding, KnownBlocks) {
    // `count` limits the codes after the DC, and negative values work as 0. A non-intra block
    // writes its first coefficient even at INT32_MIN, and an empty one is just the end code.
    const struct {
        bool intra;
        Block levels;
        int count;
        const char* bits;
    } cases[] = {
        {true, blockWith({{0, 100}}), 0, "100 10"},
        {true, blockWith({{0, 105}, {1, 1}, {8, 1}}), 1, "101 101  110  10"},
        {true, blockWith({{0, 95}, {1, 1}}), -1, "101 010  10"},
        {false, blockWith({{0, -1}, {1, 1}}), INT32_MIN, "11 10"},
        {false, blockWith({{0, 2}, {8, -1}}), 2, "01000 0111 10"},
        {false, blockWith({{16, 1}}), 1, "001110 10"},
        {false, blockWith({{0, 41}, {63, -1}}), 2, "000001 000000 000000101001  000001 111110 111111111111  10"},
        // Too large a count ends with the scan.
        {true, blockWith({{0, 100}, {1, 1}}), 64, "100 110 10"},
        {false, Block(64), INT32_MAX, "10"},
    };
    Encoder encode;
    for (const auto& known : cases) {
        const BitString expected(known.bits);
        // Intra calls replace the predictor with the block's DC, so it has to be set again for
        // each case.
        encode.predictor = 100;
        EXPECT_EQ(encode(known.intra, known.levels, known.count, expected.size(), 29).digits(), expected.digits());
        EXPECT_EQ(encode.predictor, known.intra ? known.levels[0] : 100);
    }
}

// Without escapes the two standards share their syntax, so the encoder serves all four decoders.
TEST(MpegCoding, RoundTripGivesTheStandardsCoefficients) {
    Random random;
    Encoder encode;
    Decoder decode;
    // DC differences reach 2047 here and need sizes up to 11, so the table is built for more sizes
    // than the default one.
    decode.sizes = buildTable(zyniHuffmanTableInitAlloc_32s, codeList({3, 6}, dcSizeCodes(12)));
    // Three ways to split 17 bits into lookups, each used for 400 rounds; the decoded result must
    // not depend on the split.
    const std::vector<int32_t> lookups[] = {{9, 8}, {1, 2, 14}, {17}};
    for (int round = 0; round < 1200; ++round) {
        if (round % 400 == 0)
            decode.pairs =
                buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList(lookups[round / 400], pairCodes()));
        const Kind kind = Kind(round % 4);
        const bool intra = kind == intra1 || kind == intra2, mpeg2 = kind == intra2 || kind == nonIntra2;
        const int scale = random.between(1, 31), previousDc = random.between(0, 2047);
        const Buffer<int16_t> weights(random.values<int16_t>(8, 8, Shape::noise, 1, 255));
        const ScanTable scan = encode.scan = decode.scan = random.pick({kZigzag, kAlternateVertical});
        encode.predictor = previousDc;
        // The MPEG-1 decoder expects its predictor already multiplied by 8, while the encoder and
        // the MPEG-2 decoder use the plain value.
        decode.predictor = int16_t(mpeg2 ? previousDc : 8 * previousDc);
        decode.dcShift = mpeg2 ? random.between(0, 3) : 3;

        Block levels(64), expected(64);
        if (intra) levels[0] = int16_t(random.between(0, 2047));
        expected[0] = int16_t(levels[0] << decode.dcShift);
        // The last used scan index: 0 in an intra block, whose DC is taken, and -1 in a non-intra
        // block, where a code may fill index 0.
        int last = intra - 1, count = 0;
        for (;; ++count) {
            // About half of the draws come from the first two pairs alone.
            PairCode pair = kMpegPairs[random.between(0, random.pick({1, int(std::size(kMpegPairs)) - 1}))];
            // Such pairs may need the escape with a 12-bit level, which just MPEG-2 reads in this
            // form.
            if (mpeg2 && random.oneIn(8)) pair = {random.between(0, 40), random.between(1, 2047), nullptr};
            if (last + pair.run >= 63) break;
            const int at = scan[last += pair.run + 1], sign = random.pick({-1, 1});
            // Level 3 with weight 16 and scale 2 in a non-intra block gives 7 * 32 / 32 = 7 for
            // MPEG-2. For MPEG-1 it gives 14, which the next line turns into 13. The sign is
            // applied afterwards, so rounding is towards zero.
            int magnitude = (2 * pair.level + !intra) * weights[at] * scale / (mpeg2 ? 32 : 16);
            if (!mpeg2 && magnitude > 0 && magnitude % 2 == 0) --magnitude;
            levels[at] = int16_t(sign * pair.level);
            expected[at] = int16_t(mpeg2 ? saturate16(sign * magnitude) : std::clamp(sign * magnitude, -2048, 2047));
        }
        // Needs the finished block, because the sum runs over the saturated values. Flipping the
        // low bit of coefficient 63 makes an even sum odd.
        if (mpeg2 && std::accumulate(expected.begin(), expected.end(), 0) % 2 == 0) expected[63] ^= 1;

        // An escape takes 6 + 6 + 12 = 24 bits, the longest code here. Encoder and decoder get
        // separate leads, so the result cannot depend on how the bits lie in their words.
        const BitString bits = encode(intra, levels, count, 65 * 24, random.between(0, 31));
        const Decoded out = decode(kind, bits, scale, weights.data(), random.between(0, 31));
        ASSERT_EQ(out.status, zynStatusOk) << "round " << round;
        ASSERT_EQ(out.block, expected) << "round " << round;
        ASSERT_EQ(std::pair(out.lastIndex, out.consumed), std::pair(last, bits.size())) << "round " << round;
    }
}

// The transposed inverse DCT takes a block from a transposed scan and matrix, and the count that mpeg2.h gives it reads
// every coefficient that the block holds, the one that mismatch control sets included.
TEST(MpegCoding, TransposedScanFeedsTheTransposedInverseTransform) {
    // Swaps rows and columns, so position 1 goes to 8. Position 63 maps to itself, which keeps
    // mismatch control in the same place.
    const auto transposed = [](auto values) {
        auto result = values;
        for (int i = 0; i < 64; ++i) result[i % 8 * 8 + i / 8] = values[i];
        return result;
    };
    Random random;
    Encoder encode;
    Decoder natural, flipped;
    for (int round = 0; round < 400; ++round) {
        const Kind kind = Kind(round % 4);
        const bool intra = kind == intra1 || kind == intra2;
        const ScanTable scan = encode.scan = natural.scan = random.pick({kZigzag, kAlternateVertical});
        // Scan and weights are both transposed, since weights are looked up by position. The bits
        // stay the same for both decoders.
        flipped.scan = transposedScan(scan);
        const Block weights = random.values<int16_t>(8, 8, Shape::noise, 1, 64);
        encode.predictor = natural.predictor = flipped.predictor = 0;

        Block levels(64);
        if (intra) levels[0] = int16_t(random.between(0, 255));
        int count = 0;
        for (int last = intra - 1;; ++count) {
            const PairCode pair = kMpegPairs[random.between(0, random.pick({1, int(std::size(kMpegPairs)) - 1}))];
            // At least one code is needed before stopping: in a non-intra block without any, the
            // end code "10" would be read as a first coefficient.
            if (last + pair.run >= 63 || (count > 0 && random.oneIn(6))) break;
            levels[scan[last += pair.run + 1]] = int16_t(random.pick({-1, 1}) * pair.level);
        }
        const BitString bits = encode(intra, levels, count, 65 * 24);
        const Decoded plain = natural(kind, bits, 2, weights.data());
        const Decoded out = flipped(kind, bits, 2, transposed(weights).data());
        ASSERT_EQ(std::tuple(out.status, out.block, out.lastIndex),
                  std::tuple(zynStatusOk, transposed(plain.block), plain.lastIndex))
            << "round " << round;

        // The argument is how many coefficients, in scan order, the transform has to take into
        // account. The step of 16 bytes is one row of eight samples.
        const auto inverse = [&](int32_t coefficients) {
            Block samples(64);
            EXPECT_EQ(zyniDCT8x8Inv_AANTransposed_16s_C1R(out.block.data(), samples.data(), 16, coefficients),
                      zynStatusOk);
            return samples;
        };
        // Mismatch control may set coefficient 63 far behind the last index, and then all 64 have
        // to be read. Otherwise the last index plus one is enough: with last index 5, six
        // coefficients must give the same samples as 64.
        ASSERT_EQ(inverse(out.block[63] ? 64 : out.lastIndex + 1), inverse(64)) << "round " << round;
    }
}

}  // namespace
}  // namespace zyn::test
