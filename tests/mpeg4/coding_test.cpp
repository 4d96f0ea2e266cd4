/*
 * Tests the coefficient and DC coders bit by bit, through the Format objects and the helpers that
 * run a coder on a dirty buffer. Fixed bit strings pin single codes, digests pin whole code lists,
 * and random blocks go through encoder and decoder in every scan. The error tests fix what a
 * failed decode leaves: the status, the levels already stored, the last index and the cursor.
 * Reversible codes are also read from their end, where positions count down from 63. `soundBlock`
 * supplies the expected result of a successful coefficient decode.
 */
#include "tests/mpeg4/coders.h"

namespace zyn::test {
namespace {

// Pointers rather than copies, because the tests recognise particular formats by address.
const Format* const kFormats[] = {&kMpeg4Inter, &kMpeg4Intra,     &kMpeg4Ac,      &kRvlcInter,
                                  &kRvlcIntra,  &kRvlcAc,         &kH263Inter,    &kH263InterExtended,
                                  &kH263Ac,     &kH263AcExtended, &kH263Advanced, &kH263AdvancedExtended,
                                  &kH261Inter,  &kH261Intra};

// The decoding of `levels` from `length` bits. A DC that is not among them is kept.
Decoded soundBlock(const Format& format, Levels levels, size_t length, ZynScanOrder scan = zynScanNone) {
    // An existing DC entry is not replaced, which is what lets H.261 intra blocks state theirs.
    if (format.first == 1) levels.try_emplace(0, kDirt);
    // The map is sorted, so its last key is the last coded position; it is a scan position, not a
    // raster index. The map must not be empty here.
    return {zynStatusOk, blockOf(levels, scan), levels.rbegin()->first, int(length)};
}

// Each case works in both directions: the encoder must produce exactly these bits, and the decoder
// must give the levels back.
TEST(Mpeg4Coding, KnownBlocks) {
    // The MPEG-4 inter cases walk through the escapes. Level 12 is the largest with a run-0 code,
    // so 13 is sent as an escape plus the code for 1, and 24 as the same escape plus the code for
    // 12. Level 25 is out of reach and takes the fixed-length form, where 000000011001 is 25. Run
    // 27 uses the second escape, which takes off 27 and sends the code for run 0.
    const std::tuple<const Format&, Levels, BitString> cases[] = {
        {kMpeg4Inter, {{0, 1}, {1, -1}}, {"10 0  0111 1"}},
        {kMpeg4Inter, {{0, 13}, {1, 1}}, {"0000011 0 10 0  0111 0"}},
        {kMpeg4Inter, {{0, -24}, {1, 1}}, {"0000011 0 00000100000 1  0111 0"}},
        {kMpeg4Inter, {{27, 1}, {28, 1}}, {"0000011 10 10 0  0111 0"}},
        {kMpeg4Inter, {{0, 25}, {1, 1}}, {"0000011 11 0 000000 1 000000011001 1  0111 0"}},
        {kMpeg4Inter, {{63, -2047}}, {"0000011 11 1 111111 1 100000000001 1"}},
        {kMpeg4Intra, {{0, 27}, {21, -1}}, {"000001010010 0  000001011111 1"}},
        {kMpeg4Ac, {{1, 2}, {43, 1}}, {"110 0  0000011 10 000001011111 0"}},
        {kRvlcInter, {{1, 1}, {2, -6}}, {"111 0  00001 1 000000 1 00000000110 1 0000 1"}},
        {kRvlcIntra, {{0, 2}, {45, 1}}, {"111 0  011111101111101 0"}},
        {kH263Inter, {{2, -127}}, {"0000011 1 000010 10000001"}},
        {kH263InterExtended, {{0, 200}}, {"0000011 1 000000 10000000 01000 000110"}},
        {kH263AcExtended, {{1, -1024}}, {"0000011 1 000000 10000000 00000 100000"}},
        {kH263AcExtended, {{1, -128}}, {"0000011 1 000000 10000000 00000 111100"}},
        {kH263Advanced, {{0, 3}, {24, 1}}, {"1110 0  000001011010 0"}},
        {kH261Inter, {{0, -1}}, {"1 1  10"}},
        {kH261Inter, {{0, 2}, {1, 1}}, {"0100 0  11 0  10"}},
        {kH261Inter, {{1, 1}, {3, 6}}, {"011 0  000001 000001 00000110  10"}},
        {kH261Intra, {{0, 128}}, {"11111111  10"}},
        {kH261Intra, {{0, 7}, {1, -1}}, {"00000111  11 1  10"}},
    };
    for (const auto& [format, levels, bits] : cases) {
        // Every alignment is tried, since the codes cross byte boundaries at different points each
        // time.
        for (int lead = 0; lead < 8; ++lead) {
            SCOPED_TRACE(format.name + ": " + bits.digits() + " from bit " + std::to_string(lead));
            EXPECT_EQ(format.encode(levels, zynScanNone, lead), bits.digits());
            EXPECT_EQ(decoded(format.reader(), bits, lead), soundBlock(format, levels, bits.size()));

            // The stream ends with the last byte that holds a code bit.
            const Buffer<uint8_t> stream((lead + bits.size() + 7) / 8);
            uint8_t* byte = stream.data();
            int32_t bit = lead;
            // The buffer is just long enough: a lead of 5 and 10 code bits give (5 + 10 + 7) / 8 =
            // 2 bytes. An encoder that stores whole words past its last code bit would leave it.
            EXPECT_EQ(format.write(Buffer(blockOf(levels)).data(), &byte, &bit, int(levels.size()), zynScanNone),
                      zynStatusOk);
        }
    }
}

// These streams are not what the encoders produce. For run 1 and level 6 the H.261 encoder writes
// a 20-bit escape, as KnownBlocks shows, but its decoder must also take the 14-bit code.
TEST(Mpeg4Coding, DecodersTakeCodesThatTheEncodersAvoid) {
    // The extended H.263 level is split, with its low five bits first: 00001 000000 is 1, and 200
    // would be 01000 000110, or 6 * 32 + 8. A level of 0 is accepted in this form and still moves
    // the last index to 2.
    const std::tuple<const Format&, Levels, BitString> cases[] = {
        {kH261Inter, {{1, 6}, {3, -7}, {6, 5}}, {"0000000010110 0  0000000010101 1  0000000010100 0  10"}},
        {kH263InterExtended, {{0, 1}}, {"0000011 1 000000 10000000 00001 000000"}},
        {kH263InterExtended, {{2, 0}}, {"0000011 1 000010 10000000 00000 000000"}},
    };
    for (const auto& [format, levels, bits] : cases)
        EXPECT_EQ(decoded(format.reader(), bits), soundBlock(format, levels, bits.size())) << bits.digits();
}

// The digests pin the code lists and the choice among the escapes, which a round trip alone would not.
TEST(Mpeg4Coding, EveryEventHasItsCode) {
    const std::pair<const Format&, uint32_t> cases[] = {
        {kMpeg4Inter, 0x8D23293D}, {kMpeg4Intra, 0xBDC80301},   {kRvlcInter, 0x920427C2}, {kRvlcIntra, 0x53CE3D1A},
        {kH263Inter, 0x4DBDDB55},  {kH263Advanced, 0x0882A604}, {kH261Inter, 0xCF6C64C7}};
    for (const auto& [format, expected] : cases) {
        uint32_t digest = 0;
        for (int run = 0; run < 63; ++run) {
            // The limit falls with the run, from 68 at run 0 to 2 at run 62, which spends the
            // trials where the short codes are and still goes on into the escapes.
            for (int level = 1; level <= 2 + 54 / (run + 1) + 12 * (run < 10); ++level) {
                // Each event is coded once as the last of its block and once, with the opposite
                // sign, before another event. Runs stop at 62 so that `run + 1` stays inside the
                // block.
                for (const Levels& levels : {Levels{{run, level}}, Levels{{run, -level}, {run + 1, 1}}}) {
                    const std::string digits = format.encode(levels);
                    ASSERT_EQ(decoded(format.reader(), BitString(digits)), soundBlock(format, levels, digits.size()))
                        << format.name;
                    // Multiplication comes before the exclusive or and wraps at 32 bits. The
                    // result depends on the order of the digits, so changing the loops or their
                    // limits changes all the expected digests.
                    for (const char digit : digits) digest = digest * 16777619 ^ uint32_t(digit);
                }
            }
        }
        EXPECT_EQ(digest, expected) << format.name;
    }
}

TEST(Mpeg4Coding, BlocksSurviveARoundTripInEveryScan) {
    // What the values -2..3 of `scan` stand for.
    struct Scans {
        // Indexed by `scan + 2`. An entry of -1 means no reordering and 0 to 2 name a scan table;
        // `written` describes the encoder and `read` the decoder.
        std::array<ZynScanOrder, 6> written, read;
    };
    Random random;
    for (const Format* format : kFormats) {
        // The two sides differ for values outside the known scans: here -2 and 3 make the encoder
        // use zigzag but the decoder leave the order alone.
        Scans scans = {{0, -1, 0, 1, 2, 0}, {-1, -1, 0, 1, 2, -1}};
        // The inter functions do not know scan 2 either, and treat it like the other unknown
        // values.
        if (format == &kMpeg4Inter || format == &kRvlcInter) scans = {{0, -1, 0, 1, 0, 0}, {-1, -1, 0, 1, -1, -1}};
        if (format->name.starts_with("H.263")) scans.written = scans.read;
        // For H.261, -1 alone means no reordering, and all the other values tried mean zigzag on
        // both sides.
        if (format->name.starts_with("H.261")) scans.written = scans.read = {0, -1, 0, 0, 0, 0};
        for (int trial = 0; trial < 60; ++trial) {
            const int choice = trial % 6, scan = choice - 2, lead = random.between(0, 7);
            Levels levels = format->randomLevels(random);
            // `randomLevels` starts at position 1 for this format, so the DC is added here. It
            // stays within 1..254, the values that the 8-bit DC code can carry.
            if (format == &kH261Intra) levels[0] = random.between(1, 254);
            Block block = blockOf(levels, scans.written[choice]);
            // A DC that is not in the count stands in the block. The encoder must skip it, and the
            // decoder must keep what its own block held at position 0.
            if (!levels.contains(0) && format->first == 1) block[0] = 99;
            const std::string digits = format->encode(block, int(levels.size()), scan, lead);
            ASSERT_EQ(decoded(format->reader(scan), BitString(digits), lead),
                      soundBlock(*format, levels, digits.size(), scans.read[choice]))
                << format->name << ", scan " << scan;
        }
    }
}

// A count that is too small ends the block early, with its last permitted coefficient marked as
// the last. One that is too large means no event gets that mark: two coefficients with a count of
// 3 give 10 0 twice. H.261 has no such mark and writes its end code 10 either way.
TEST(Mpeg4Coding, WrongCountsAndOversizeLevels) {
    // Oversize levels lose their upper bits instead of being clamped. An H.261 DC of 259 becomes 3
    // in eight bits, and an RVLC level of -2051 keeps its sign while its magnitude shrinks to 2051
    // - 2048 = 3.
    const std::tuple<const Format&, Levels, int, BitString> cases[] = {
        {kMpeg4Inter, {{0, 1}, {1, 1}, {9, 5}, {63, 2}}, 2, {"10 0  0111 0"}},
        {kMpeg4Inter, {{0, 1}, {1, 1}}, 3, {"10 0  10 0"}},
        {kRvlcInter, {{0, 1}}, 64, {"110 0"}},
        {kMpeg4Ac, {{0, 1}}, 63, {""}},
        {kH263Inter, {{0, 1}, {1, 1}}, 1, {"0111 0"}},
        {kH263Inter, {{0, 1}, {1, 1}}, 3, {"10 0  0111 0"}},
        {kH263Ac, {{0, 1}}, 64, {""}},
        {kH261Inter, {{0, 1}, {1, 1}}, 1, {"1 0  10"}},
        {kH261Inter, {{1, 1}}, 9, {"011 0  10"}},
        {kH261Intra, {{0, 256 + 3}, {1, 1}}, 1, {"00000011  10"}},
        {kMpeg4Inter, {{0, -32768 + 3}}, 1, {"0000011 11 1 000000 1 000000000011 1"}},
        {kRvlcInter, {{0, -2048 - 3}}, 1, {"00001 1 000000 1 00000000011 1 0000 1"}},
        {kH263Inter, {{0, 200}}, 1, {"0000011 1 000000 11001000"}},
        {kH263InterExtended, {{0, 2048 + 33}}, 1, {"0000011 1 000000 10000000 00001 000001"}},
        {kH261Inter, {{0, -32768}}, 1, {"000001 000000 00000000  10"}},
    };
    for (const auto& [format, levels, count, bits] : cases)
        EXPECT_EQ(format.encode(blockOf(levels), count, zynScanNone, 3), bits.digits()) << format.name;
}

TEST(Mpeg4Coding, CodeErrors) {
    struct Case {
        const Format& format;
        BitString bits;
        // The levels stored before the error. The rest of the block is zero, except for a DC that
        // the format does not code.
        Levels kept;
        // The cursor stays at the start after an error. The exception is H.261 intra, where a good
        // DC has been consumed and leaves it 8 bits further on.
        int lastIndex, moved = 0;
    };
    // Runs that leave the block are reported differently. In MPEG-4 the index is where the run
    // would have led: after position 1, a run of 63 gives 1 + 63 + 1 = 65. In H.263 and H.261 it
    // stays at the last good position. With no event decoded it is -1, or 0 where the events start
    // at position 1.
    const Case cases[] = {
        {kMpeg4Inter, {"000000000 111"}, {}, -1},
        {kMpeg4Inter, {"10 0"}, {{0, 1}}, 0},  // cut short at the end of a byte
        {kMpeg4Ac, {"000000000 111"}, {{0, kDirt}}, 0},
        {kMpeg4Inter, {"110 1  0000011 0 0000011"}, {{1, -1}}, 1},
        {kMpeg4Intra, {"0000011 10 000000000"}, {}, -1},
        {kMpeg4Inter, {"0000011 11 1 000000 0 000000000001 1"}, {}, -1},
        {kMpeg4Inter, {"0000011 11 1 000000 1 000000000001 0"}, {}, -1},
        {kMpeg4Inter, {"0000011 11 1 000000 1 000000000000 1"}, {}, -1},
        {kMpeg4Intra, {"0000011 11 1 000000 1 100000000000 1"}, {}, -1},
        {kMpeg4Inter, {"110 0  0000011 11 1 111111 1 000000000001 1"}, {{1, 1}}, 65},
        {kMpeg4Inter, {"0000011 10 000001011111 0"}, {}, 81},
        {kRvlcAc, {"00001 1 111111 1 00000000001 1 0000 0"}, {{0, kDirt}}, 64},
        {kRvlcInter, {"110 0  00001 1 000000 0 00000000001 1 0000 0"}, {{0, 1}}, 0},
        {kRvlcInter, {"00001 1 000000 1 00000000001 0 0000 0"}, {}, -1},
        {kRvlcInter, {"00001 1 000000 1 00000000000 1 0000 0"}, {}, -1},
        {kRvlcInter, {"00001 1 000000 1 00000000001 1 0001 0"}, {}, -1},
        {kRvlcInter, {"00000 1 000000 1 00000000001 1 0000 0"}, {}, -1},
        {kRvlcIntra, {"011111111111111 0"}, {}, -1},
        {kH263Inter, {"0000011 1 000000 10000000 00001 000000"}, {}, -1},
        {kH263InterExtended, {"0000011 1 000000 00000000"}, {}, -1},
        {kH263Ac, {"000000000 111"}, {{0, kDirt}}, 0},
        {kH263Advanced, {"10 0  0000011 1 111111 00000001"}, {{0, 1}}, 0},
        {kH261Inter, {"1 0  000001 111111 00000001  10"}, {{0, 1}}, 0},
        {kH261Inter, {"000001 000000 10000000  10"}, {}, -1},
        {kH261Inter, {"000001 000000 00000000  10"}, {}, -1},
        {kH261Intra, {"00000101  000000000 1111"}, {{0, 5}}, 0, 8},
    };
    for (const auto& [format, bits, kept, lastIndex, moved] : cases)
        EXPECT_EQ(decoded(format.reader(), bits, 5), (Decoded{zynStatusVlcError, blockOf(kept), lastIndex, moved}))
            << format.name << ": " << bits.digits();
    // A refused DC is found before the block is cleared, so the block keeps its dirt. Both 0 and
    // 128 are invalid as DC codes.
    for (const BitString& bits : {BitString("00000000 10"), BitString("10000000 10")})
        EXPECT_EQ(decoded(kH261Intra.reader(), bits), (Decoded{zynStatusVlcError, Block(64, kDirt), -1, 0}));
}

// Reads back from the last of `bits`, with four bytes before them and none after.
Decoded decodedBackwards(const Format& format, const BitString& bits) {
    // Any format other than kRvlcInter is read as intra, and `first` doubles as the flag that
    // leaves the DC alone.
    const Decoder decode = &format == &kRvlcInter ? decoder(zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s)
                                                  : decoder(zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s, format.first);
    const BitString padded = BitString().put(0, 32).put(bits.digits());
    // A backward reader starts on the last code bit itself, hence the -1. The same bits are read
    // from buffers placed in both ways, and the result may not depend on that.
    const Decoded result = decodeAt(decode, {padded.bytes(), {.flushAtEnd = false}}, padded.size() - 1);
    EXPECT_EQ(decodeAt(decode, padded.bytes(), padded.size() - 1), result);
    return result;
}

TEST(Mpeg4Coding, ReversibleCodesReadBackwards) {
    Random random;
    for (const Format* format : {&kRvlcInter, &kRvlcIntra, &kRvlcAc}) {
        std::vector<Levels> blocks(1);
        // One full block, with levels 1 to 64, tests a decode that uses every position.
        for (int position = format->first; position < 64; ++position) blocks[0][position] = position + 1;
        // The two positions are chosen to give both events the same run, once before the end and
        // once as the last event. With `first` 0 and run 3 they are 3 and 7, each after three
        // zeros. From larger runs on, the second position is held at 63 and its run gets shorter.
        for (int run = 0; run < 46; ++run)
            for (int level = 1; level <= 2 + 32 / (run + 1); ++level)
                blocks.push_back({{format->first + run, level}, {std::min(63, 2 * run + 1 + format->first), -level}});
        for (int trial = 0; trial < 50; ++trial) blocks.push_back(format->randomLevels(random));
        for (const Levels& levels : blocks) {
            // Another block precedes the tested one, because a backward reader finds the start of
            // its block only by meeting the last event of the block before.
            const std::string before = format->encode({{random.between(1, 50), 1}}), digits = format->encode(levels);
            Decoded expected = soundBlock(*format, levels, digits.size());
            // The cursor goes back over exactly this block's bits, and so ends on the final bit of
            // the block before.
            expected.moved = -expected.moved;
            ASSERT_EQ(decodedBackwards(*format, BitString(before + digits)), expected) << format->name;
        }
    }
}

// Reading from the end, a decoder cannot know the positions until it reaches the start, so it
// fills the block downwards from 63. An error leaves the levels there, since they are moved into
// place only on success.
TEST(Mpeg4Coding, BackwardErrorsLeaveLevelsAtTheEndOfTheBlock) {
    // The index is the place for the next level. In the third case 1011 0 goes to 63 and 111 1,
    // with a run of 1, to 62; the index is then 62 - 1 - 1 = 60 when the zero level before them
    // fails. In the fifth, a run of 63 from 61 gives -3.
    const std::tuple<const Format&, BitString, Levels, int> cases[] = {
        {kRvlcInter, {"1011 0  110 0"}, {}, 63},
        {kRvlcInter, {"1011 0  00011 1 000000 1 00000000001 1 0000 0"}, {}, 63},
        {kRvlcInter, {"00001 1 000000 1 00000000000 1 0000 0  111 1  1011 0"}, {{62, -1}, {63, 1}}, 60},
        {kRvlcInter, {"1011 0  110 0  00001 1 111111 1 00000000011 1 0000 0"}, {{63, 3}}, -1},
        {kRvlcInter, {"1011 0  00001 0 111111 1 00000000011 1 0000 1  10010 0"}, {{61, -3}, {63, 1}}, -3},
        {kRvlcAc, {"1011 0  110 0  00001 1 111110 1 00000000011 1 0000 0"}, {{0, kDirt}, {63, 3}}, 0},
        {kRvlcAc, {"1011 0  00001 1 111111 1 00000000011 1 0000 0"}, {{0, kDirt}, {63, 3}}, -1},
    };
    for (const auto& [format, bits, kept, lastIndex] : cases)
        EXPECT_EQ(decodedBackwards(format, bits), (Decoded{zynStatusVlcError, blockOf(kept), lastIndex, 0}))
            << bits.digits();
}

TEST(Mpeg4Coding, NoiseStaysInsideTheBlock) {
    // Bytes that 65 events of at most 33 bits can cover, with some to spare: 2145 / 8 + 5 = 273.
    constexpr int kReach = 65 * 33 / 8 + 5;
    std::vector<Decoder> decoders = {decoder(zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s),
                                     decoder(zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s, 1)};
    for (const Format* format : kFormats) decoders.push_back(format->reader(zynScanZigzag));
    Random random;
    Buffer<uint8_t> stream(2 * kReach + 1);
    for (int trial = 0; trial < 200; ++trial) {
        // Odd trials combine two random values, so only about a quarter of the bits are ones. The
        // longer runs of zeros lead to long codes and escapes more often.
        for (int i = 0; i < stream.size(); ++i) stream[i] = uint8_t(random.bits() & (trial % 2 ? random.bits() : 0xFF));
        for (const Decoder& decode : decoders) {
            // Starting in the middle leaves kReach bytes in either direction, for the forward and
            // the backward readers alike.
            const Decoded result = decodeAt(decode, stream, 8 * kReach + trial % 8);
            ASSERT_TRUE(result.status == zynStatusVlcError ||
                        (result.status == zynStatusOk && result.lastIndex >= 0 && result.lastIndex <= 63))
                << result;
        }
    }
}

// The DC decoders, as if they filled position 0 of a block.
Decoder dcDecoder(ZynBlockType type) {
    // The last index is ignored, so `decodeAt` reports it as kDirt, and the block's pointer is
    // passed as the DC's.
    return [=](auto byte, auto bit, auto dc, auto) { return zyniDecodeDCIntra_MPEG4_1u16s(byte, bit, dc, type); };
}
const Decoder kIntraDcDecoder = [](auto byte, auto bit, auto dc, auto) {
    return zyniDecodeDCIntra_H263_1u16s(byte, bit, dc);
};

// What a DC decoder must leave: one value set, with the rest of the block and the last index still
// dirty.
Decoded onlyDc(ZynStatus status, int dc, int moved) {
    Decoded result = {status, Block(64, kDirt), kDirt, moved};
    result.block[0] = int16_t(dc);
    return result;
}

TEST(Mpeg4Coding, DcDifferentials) {
    // The size codes that follow no pattern, for luma and then chroma. Longer ones are zeros
    // followed by a 1, in `size - 1 + chroma` bits: 001 for luma size 4.
    const std::vector<std::string> shortCodes[] = {{"011", "11", "10", "010"}, {"11", "10"}};
    for (const int chroma : {0, 1}) {
        for (int size = 0; size <= 12; ++size) {
            // The range of magnitudes that need exactly `size` bits: 4 to 7 for size 3. Size 0
            // gives 0 for both.
            const int smallest = (1 << size) / 2, largest = (1 << size) - 1, lead = size % 8;
            for (const int dc : {smallest, largest, -smallest, -largest}) {
                BitString bits = size < std::ssize(shortCodes[chroma]) ? BitString(shortCodes[chroma][size])
                                                                       : BitString().put(1, size - 1 + chroma);
                // Negative values are sent with `largest` added: at size 3, -4 becomes 011 and -7
                // becomes 000. Sizes above 8 are followed by a marker bit; for the others the last
                // `put` has a width of 0.
                bits.put(dc < 0 ? dc + largest : dc, size).put(1, size > 8);
                // Type 2 is luma to the encoder and chroma to the decoder.
                for (const int type : {chroma, chroma ? 1 : 2}) {
                    const auto encode = [&](auto... cursor) {
                        return zyniEncodeDCIntra_MPEG4_16s1u(int16_t(dc), cursor..., type);
                    };
                    EXPECT_EQ(encoded(encode, lead), bits.digits()) << dc;
                }
                for (const int type : {chroma, 2 * chroma})
                    EXPECT_EQ(decoded(dcDecoder(type), bits, 7 - lead), onlyDc(zynStatusOk, dc, bits.size()));
            }
        }
    }
    EXPECT_EQ(decoded(dcDecoder(0), {"00000000000 11"}), onlyDc(zynStatusVlcError, kDirt, 0));
    EXPECT_EQ(decoded(dcDecoder(1), {"000000000000 11"}), onlyDc(zynStatusVlcError, kDirt, 0));
    // The marker after a 9-bit value is 0 here. The error is found after the value has been
    // stored, so 256 is left behind although the cursor does not move.
    EXPECT_EQ(decoded(dcDecoder(0), {"00000001 100000000 0"}), onlyDc(zynStatusVlcError, 256, 0));
}

TEST(Mpeg4Coding, IntraDc) {
    // 128 is sent as 11111111, because its own pattern 10000000 is not allowed.
    const std::pair<int, BitString> cases[] = {{1, {"00000001"}}, {128, {"11111111"}}, {254, {"11111110"}}};
    for (const auto& [dc, bits] : cases) {
        const auto encode = [dc = int16_t(dc)](auto... cursor) { return zyniEncodeDCIntra_H263_16s1u(dc, cursor...); };
        EXPECT_EQ(encoded(encode, dc % 8), bits.digits());
        EXPECT_EQ(decoded(kIntraDcDecoder, bits, dc % 8), onlyDc(zynStatusOk, dc, 8));
    }
    // A refused code leaves the output untouched and the cursor in place, unlike the bad marker in
    // DcDifferentials.
    for (const BitString& bits : {BitString("00000000 1"), BitString("10000000 1")})
        EXPECT_EQ(decoded(kIntraDcDecoder, bits, 2), onlyDc(zynStatusVlcError, kDirt, 0));
}

}  // namespace
}  // namespace zyn::test
