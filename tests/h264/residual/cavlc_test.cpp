/*
 * Tests CAVLC block coding for 16, 4 and 8 coefficients in 16 and 32 bits, and the Exp-Golomb
 * readers. Cavlc ties the parts together: split has an encoder function take a block apart into
 * Elements, write turns these into bits without the library's help, and decode runs a decoder and
 * records in Decoded what it returned and left behind. A round trip needs the same nC and number
 * of places in write and decode. The tests go from blocks worked by hand through random ones to
 * damaged bits, missing or odd tables and noise.
 */
#include <array>
#include <bit>
#include <map>

#include "tests/h264/residual/cavlc_codes.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Fills the count and the block before a decoder runs, so that a comparison also shows what was
// left unwritten.
constexpr int kStale = 77;

// One of the standard's tables, for writing and for reading.
struct CodeTable {
    // Both directions come from one list: the map leads from a meaning to its digits for write,
    // the table serves the decoders. The meaning of a token is count * 256 + ones.
    CodeTable(const char* text, bool ofTokens) {
        const std::vector<Code> list = cavlcCodes(text, ofTokens);
        for (const Code& code : list) codes[code.meaning[0]] = code.digits;
        table = buildTable(zyniHuffmanTableInitAlloc_32s, codeList({5, 6, 5}, list));
    }

    std::map<int, std::string> codes;
    Table table;
};

template <class Coeff>
struct Elements {
    // ones counts the trailing ones, three at most. signs holds one bit for each, and the last
    // coefficient in scan order has the highest bit.
    int ones, signs, count, zeros;
    // The other coefficients, count - ones of them, from the end of the scan to its start.
    std::vector<Coeff> levels;
    // The zeros before each coefficient, in the same order. The first coefficient of the scan has
    // no entry, as its run is whatever remains.
    std::vector<uint8_t> runs;

    bool operator==(const Elements&) const = default;
};

template <class Coeff>
struct Decoded {
    ZynStatus status;
    int bits, count;
    bool appended;
    std::vector<Coeff> block;

    bool operator==(const Decoded&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Decoded& d) {
        return out << "status " << d.status << ", " << d.bits << " bits, count " << d.count
                   << (d.appended ? ", appended " : ", left ") << testing::PrintToString(d.block);
    }
};

// The exports and tables for blocks of 16, 4 or 8 values.
template <class Coeff>
class Cavlc {
public:
    explicit Cavlc(int size) : size_(size) {
        for (const char* text : kCoeffTokenCodes) tokens_.emplace_back(text, true);
        for (const char* text : size == 16 ? kTotalZerosCodes : size == 4 ? kTotalZeros420Codes : kTotalZeros422Codes)
            zeros_.emplace_back(text, false);
        for (const char* text : kRunBeforeCodes) runs_.emplace_back(text, false);
        // Set 3 serves write for nC from 8 on and is not handed to the decoders. Chroma DC has a
        // single set, 4 for size 4 and 5 for size 8, which fills all three places.
        for (int i = 0; i < 3; ++i) tokenTables[i] = tokens_[size == 16 ? i : 3 + size / 4].table.get();
        for (int i = 1; i < size; ++i) {
            // Indexed by the number of coefficients. Entry 0 stays null, and a full block needs no
            // entry because it has no zeros to code.
            zerosTables[i] = zeros_[i - 1].table.get();
            // Indexed by the zeros still left; from 7 on the entries share the seventh set.
            runTables[i] = runs_[std::min(i, 7) - 1].table.get();
        }
    }

    // first and last bound the scan and matter to blocks of 16 only; an AC block starts at 1.
    Elements<Coeff> split(const std::vector<Coeff>& values, int first = 0, int last = 15) const {
        const Buffer<Coeff> block(values);
        const Buffer<int32_t> scan(kZigzag4x4);
        uint8_t ones = 0, signs = 0, count = 0, zeros = 0;
        const auto call = [&](Coeff* levels, uint8_t* runs) {
            if (size_ == 16)
                return pick(zyniEncodeCoeffsCAVLC_H264_16s, zyniEncodeCoeffsCAVLC_H264_32s)(
                    block.data(), first, scan.data(), last, &ones, &signs, &count, &zeros, levels, runs);
            return (size_ == 4
                        ? pick(zyniEncodeChromaDcCoeffsCAVLC_H264_16s, zyniEncodeCoeffsCAVLCChromaDC2x2_H264_32s)
                        : pick(zyniEncodeCoeffsCAVLCChromaDC2x4_H264_16s, zyniEncodeCoeffsCAVLCChromaDC2x4_H264_32s))(
                block.data(), &ones, &signs, &count, &zeros, levels, runs);
        };
        // The first call tells how long the lists are; the second has no room beyond that.
        EXPECT_EQ(call(Buffer<Coeff>(16).data(), Buffer<uint8_t>(15).data()), zynStatusOk);
        const Buffer<Coeff> levels(count - ones);
        const Buffer<uint8_t> runs(std::max(count - 1, 0));
        call(levels.data(), runs.data());
        return {ones, signs, count, zeros, levels.values(), runs.values()};
    }

    BitString write(const Elements<Coeff>& e, int nC, int maxCoeff) const {
        // For blocks of 16, nC 0 and 1 take the first set, 2 and 3 the second, 4 to 7 the third
        // and larger ones the fourth.
        const int table = size_ != 16 ? 3 + size_ / 4 : nC < 4 ? nC / 2 : nC < 8 ? 2 : 3;
        BitString bits(tokens_[table].codes.at(e.count * 256 + e.ones));
        bits.put(e.signs, e.ones);
        // After fewer than three ones, the first level cannot be 1 or -1, or it would have been
        // counted among them. Its code therefore starts at 2, and the exchange below returns to 1
        // for the rest.
        int suffixLength = e.count > 10 && e.ones < 3, smallest = e.ones < 3 ? 2 : 1;
        for (const int64_t level : e.levels) {
            writeLevel(bits, 2 * (std::abs(level) - std::exchange(smallest, 1)) + (level < 0), suffixLength);
            // The suffix has at least one bit after the first level and grows when a level passes
            // 3, 6, 12 and so on. A first level of 5 thus goes from length 0 straight to 2.
            suffixLength = std::max(suffixLength, 1);
            if (suffixLength < 6 && std::abs(level) > 3 << (suffixLength - 1)) ++suffixLength;
        }
        if (e.count > 0 && e.count < maxCoeff) bits.put(zeros_[e.count - 1].codes.at(e.zeros));
        int zerosLeft = e.zeros;
        for (const int run : e.runs) {
            // Once the zeros are used up, the remaining runs must be 0 and take no bits.
            if (zerosLeft > 0) bits.put(runs_[std::min(zerosLeft, 7) - 1].codes.at(run));
            zerosLeft -= run;
        }
        return bits;
    }

    Decoded<Coeff> decode(const BitString& bits, int nC = 0, int maxCoeff = 16, int lead = 29, Layout layout = {}) {
        WordStream stream(bits, lead);
        const Buffer<Coeff> block(stale(), layout);
        const Buffer<int32_t> scan(kZigzag4x4, layout);
        Coeff* cursor = block.data();
        int16_t count = kStale;
        const auto chroma =
            size_ == 4 ? pick(zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s, zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s)
                       : pick(zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s, zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s);
        const ZynStatus status = size_ == 16
                                     ? pick(zyniDecodeCAVLCCoeffs_H264_1u16s, zyniDecodeCAVLCCoeffs_H264_1u32s)(
                                           &stream.word, &stream.offset, &count, &cursor, nC, int16_t(maxCoeff),
                                           tokenTables.data(), zerosTables.data(), runTables.data(), scan.data())
                                     : chroma(&stream.word, &stream.offset, &count, &cursor, tokenTables[0],
                                              zerosTables.data(), runTables.data());
        // A decoder either leaves the cursor alone or moves it by exactly one block.
        EXPECT_TRUE(cursor == block.data() || cursor == block.data() + size_);
        return {status, stream.consumed(), count, cursor != block.data(), block.values()};
    }

    std::vector<Coeff> stale() const { return std::vector<Coeff>(size_, kStale); }

    std::vector<Coeff> block(std::map<int, Coeff> values = {}) const {
        std::vector<Coeff> all(size_);
        for (const auto& [position, value] : values) all[position] = value;
        return all;
    }

    // Plain pointers into the sets held below, open to the tests so that they can replace or
    // remove single entries.
    std::array<const ZynVlcTable*, 3> tokenTables{};
    std::array<const ZynVlcTable*, 16> zerosTables{}, runTables{};

private:
    // The index is 0 for int16_t and 1 for int32_t. The two functions differ in type, so the
    // choice must fall at compile time.
    static auto pick(auto narrow, auto wide) { return std::get<sizeof(Coeff) / 4>(std::pair{narrow, wide}); }

    static void writeLevel(BitString& bits, uint64_t code, int suffixLength) {
        const uint64_t escape = suffixLength == 0 ? 30 : 15 << suffixLength;
        if (code >= escape) {
            const uint64_t marked = code - escape + 4096;  // its leading 1 ends the prefix
            const int width = int(std::bit_width(marked));
            // Code 30 at suffix length 0 gives marked 4096, 13 bits wide: 15 zeros, the 1 and 12
            // bits. Each doubling of marked adds a bit to both prefix and suffix.
            bits.put(0, width + 2).put(marked, width);
        } else if (suffixLength == 0 && code >= 14) {
            // Without a suffix, codes 14 to 29 share the prefix of 14 zeros and are told apart by
            // four bits.
            bits.put(1, 15).put(code - 14, 4);
        } else {
            // Code 4 at length 1 becomes 001 and then its low bit, 0.
            bits.put(1, int(code >> suffixLength) + 1).put(code, suffixLength);
        }
    }

    int size_;
    std::vector<CodeTable> tokens_, zeros_, runs_;
};

template <class Coeff>
class CavlcBlocks : public testing::Test {};
using CoeffTypes = testing::Types<int16_t, int32_t>;
TYPED_TEST_SUITE(CavlcBlocks, CoeffTypes);

TYPED_TEST(CavlcBlocks, KnownBlocks) {
    using Split = Elements<TypeParam>;
    Cavlc<TypeParam> luma(16), dc420(4), dc422(8);
    // In zigzag order this reads 0, 3, 0, 1, -1, -1, 0, 1. From the end, 1, -1 and -1 are the
    // trailing ones; the next 1 is a fourth and so goes to the levels.
    const auto block = luma.block({{1, 3}, {2, -1}, {5, -1}, {6, 1}, {8, 1}});
    EXPECT_EQ(luma.split(block), (Split{3, 0b011, 5, 3, {1, 3}, {1, 0, 0, 1}}));
    EXPECT_EQ(luma.decode({"0000100 011 1 0010 111 10 1 1 01"}), (Decoded<TypeParam>{zynStatusOk, 24, 5, true, block}));

    EXPECT_EQ(luma.split(luma.block()), (Split{0, 0, 0, 16, {}, {}}));
    // Both nines lie outside scan places 1 to 14, which leaves fourteen zeros.
    EXPECT_EQ(luma.split(luma.block({{0, 9}, {15, 9}}), 1, 14), (Split{0, 0, 0, 14, {}, {}}));
    // The -1 is no trailing one, because the 2 comes after it in the scan.
    EXPECT_EQ(dc420.split({-1, 2, 0, 0}), (Split{0, 0, 2, 0, {2, -1}, {0}}));
    EXPECT_EQ(dc420.split({5, 0, 0, 1}), (Split{1, 0, 2, 2, {5}, {2}}));
    // The values grow along the scan, which visits 0, 2, 1, 4, 6, 3, 5, 7; the levels come out
    // from its end.
    EXPECT_EQ(dc422.split({2, 4, 3, 7, 5, 8, 6, 9}).levels, (std::vector<TypeParam>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TYPED_TEST(CavlcBlocks, SplitBlocksReadBack) {
    Random random;
    for (const int size : {16, 4, 8}) {
        Cavlc<TypeParam> cavlc(size);
        for (int trial = 0; trial < 700; ++trial) {
            // density is a chance in eighths: 0 leaves the block empty and 8 fills each place from
            // first on.
            const int first = size == 16 && random.oneIn(2), nC = random.between(0, 10), density = random.between(0, 8);
            const int widest = random.pick({1, 4, 7, sizeof(TypeParam) == 2 ? 15 : 30});
            auto block = cavlc.block();
            for (int p = first; p < size; ++p)
                if (random.between(0, 7) < density)
                    block[p] =
                        TypeParam(random.pick({-1, 1}) * random.between(1, (1 << random.between(1, widest)) - 1));
            // An empty block is just a token: the decoder reports count 0 but leaves block and
            // cursor alone, hence the stale values expected below.
            const int count = size - int(std::ranges::count(block, 0));
            const BitString bits = cavlc.write(cavlc.split(block, first), nC, size - first);
            ASSERT_EQ(
                cavlc.decode(bits, nC, 16 - first, trial % 32, random.pick(kLayouts)),
                (Decoded<TypeParam>{zynStatusOk, bits.size(), count, count > 0, count > 0 ? block : cavlc.stale()}))
                << bits.digits();
        }
    }
}

TYPED_TEST(CavlcBlocks, DamagedBlocks) {
    using Result = Decoded<TypeParam>;
    Cavlc<TypeParam> luma(16);
    const Result refused{zynStatusCodeError, 0, kStale, false, luma.stale()};
    EXPECT_EQ(luma.decode({"0000 0000 0000 0000"}), refused) << "no token";
    EXPECT_EQ(luma.decode({"111100"}, 8, 15), refused) << "16 coefficients in an AC block";
    // At nC 8 a token has four bits for the count less one and two for the ones, so 000010 claims
    // two ones among one coefficient.
    for (const char* token : {"000010", "000111"}) EXPECT_EQ(luma.decode({token}, 8), refused) << "too many ones";

    // Once the token is valid, the count is stored and the block cleared before the error shows,
    // yet no bits are consumed and the cursor stays.
    const Result oneLevel{zynStatusCodeError, 0, 1, false, luma.block()};
    EXPECT_EQ(luma.decode(BitString("000101").put(1, 36)), oneLevel) << "level_prefix 35";
    EXPECT_EQ(luma.decode({"01 0 000000000"}), oneLevel) << "no total_zeros";
    EXPECT_EQ(luma.decode({"01 0 000000001"}, 0, 15), oneLevel) << "15 zeros in an AC block";

    // Three ones among seven zeros, the first two of them neighbours.
    const std::string start = "00011 010 011 111";
    // Three coefficients and seven zeros put the last at scan place 9, which is position 12. The
    // next belongs at place 8 but is not stored, because the run read after it fails.
    const auto firstPlaced = luma.block({{12, 1}});
    EXPECT_EQ(luma.decode({start + "00000000000"}), (Result{zynStatusCodeError, 0, 3, false, firstPlaced}));
    EXPECT_EQ(luma.decode({start + "00000000001"}),
              (Result{zynStatusOk, 25, 3, true, luma.block({{12, 1}, {9, -1}, {0, 1}})}))
        << "a run of 14 counts as 7";
}

TYPED_TEST(CavlcBlocks, MissingTablesLeaveTheCursorWhereItIs) {
    using Result = Decoded<TypeParam>;
    Cavlc<TypeParam> luma(16);
    const BitString bits("00011 010 011 110 111");
    // Tables vanish from the last one used to the first, so each call stops earlier: after 14
    // bits, 8 and 0. The first run takes one of seven zeros, which makes entry 6 the next. Unlike
    // a bad code, a missing table leaves the stream at the point reached.
    luma.runTables[6] = nullptr;
    EXPECT_EQ(luma.decode(bits), (Result{zynStatusNullPointer, 14, 3, false, luma.block({{12, 1}})}));
    luma.zerosTables[3] = nullptr;
    EXPECT_EQ(luma.decode(bits), (Result{zynStatusNullPointer, 8, 3, false, luma.block()}));
    luma.tokenTables[0] = nullptr;
    EXPECT_EQ(luma.decode(bits), (Result{zynStatusNullPointer, 0, kStale, false, luma.stale()}));
}

// Chroma DC blocks read with the tables of luma blocks meet counts and runs that are too large for them.
TYPED_TEST(CavlcBlocks, NoiseStaysInsideTheBuffers) {
    Random random;
    const Cavlc<TypeParam> luma(16);
    for (const int size : {16, 4, 8}) {
        Cavlc<TypeParam> cavlc(size);
        cavlc.tokenTables = luma.tokenTables;
        cavlc.zerosTables = luma.zerosTables;
        for (int trial = 0; trial < 500; ++trial) {
            BitString bits;
            // Rare ones make long strings of zeros, and with them long prefixes and codes that no
            // table holds.
            for (const int sparseness = random.pick({2, 4, 20}); bits.size() < 1200;)
                bits.put(random.oneIn(sparseness), 1);
            const auto result =
                cavlc.decode(bits, random.between(0, 8), random.between(15, 16), 0, random.pick(kLayouts));
            ASSERT_TRUE(result.status == zynStatusOk
                            ? result.count <= size
                            : result.status == zynStatusCodeError && result.bits == 0 && !result.appended)
                << result;
        }
    }
}

TEST(Cavlc, NegativeTableValuesStayInsideTheBlock) {
    using Result = Decoded<int16_t>;
    Cavlc<int16_t> luma(16);
    const Table negative = buildTable(zyniHuffmanTableInitAlloc_32s, codeList({1}, {{"1", {-9}}}));
    const BitString bits("00011 010 011 1");
    // The single code here means -9. As a run it leaves no zeros, so the second coefficient lands
    // at scan place 1 and the third at 0; as a total of zeros, further down, it is refused.
    luma.runTables[7] = negative.get();
    EXPECT_EQ(luma.decode(bits), (Result{zynStatusOk, 12, 3, true, luma.block({{12, 1}, {1, -1}, {0, 1}})}))
        << "the run takes all seven zeros";
    luma.zerosTables[3] = negative.get();
    EXPECT_EQ(luma.decode({"00011 010 1"}), (Result{zynStatusCodeError, 0, 3, false, luma.block()}));
}

TEST(Cavlc, OnlyThe16BitFormsWrapLevelCodes) {
    Cavlc<int32_t> wide(16);
    Cavlc<int16_t> narrow(16);
    // The narrow forms keep 16 bits of the level code: 40000 has code 2 * 39999 = 79998, which
    // wraps to 14462 and reads as 14462 / 2 + 1 = 7232.
    const std::pair<int32_t, int16_t> levels[] = {
        {32768, -32768}, {-32768, -32768}, {40000, 7232}, {-2147481615, -30735}};
    for (const auto& [level, wrapped] : levels) {
        const BitString bits = wide.write(wide.split(wide.block({{0, level}})), 0, 16);
        EXPECT_EQ(wide.decode(bits).block[0], level);
        EXPECT_EQ(narrow.decode(bits).block[0], wrapped);
    }
}

TEST(Cavlc, CommonChromaBlocksNeedNoTables) {
    // An empty block, then a single -1 after three zeros, then a token that cannot be read without
    // tables.
    WordStream stream(BitString("01 11000 001"));
    int16_t count = kStale;
    const auto decode = [&](int16_t** buffer) {
        return zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s(&stream.word, &stream.offset, &count, buffer, nullptr, nullptr,
                                                        nullptr);
    };
    // An empty block writes no coefficients, so even a null buffer will do.
    EXPECT_EQ(decode(nullptr), zynStatusOk);
    EXPECT_EQ(count, 0);
    const Buffer<int16_t> block({9, 9, 9, 9});
    int16_t* cursor = nullptr;
    EXPECT_EQ(decode(nullptr), zynStatusNullPointer);
    EXPECT_EQ(decode(&cursor), zynStatusNullPointer);
    cursor = block.data();
    EXPECT_EQ(decode(&cursor), zynStatusOk);
    EXPECT_EQ(block.values(), (std::vector<int16_t>{0, 0, 0, -1}));
    EXPECT_EQ(decode(&cursor), zynStatusNullPointer);
    // 2 and 5 bits for the two blocks read; the failed calls did not move the stream.
    EXPECT_EQ(stream.consumed(), 7);
}

TEST(ExpGolomb, CodesOfEveryLengthAtEveryOffset) {
    Random random;
    for (int zeros = 0; zeros < 32; ++zeros) {
        for (int lead = 0; lead < 32; ++lead) {
            const int64_t smallest = (int64_t{1} << zeros) - 1;
            // The first two leads take the largest code of this length; with 31 zeros that is
            // 4294967294, which both forms return as -2 when unsigned.
            const int64_t codeNum = smallest + (lead < 2 ? smallest : random.between(0, smallest));
            // The flag is 2, and 512 in the wide form, so a reader that looked for exactly 1, or
            // at the low byte alone, would fail.
            const uint8_t isSigned = lead % 2 * 2;
            const int64_t expected = !isSigned ? codeNum : codeNum % 2 ? (codeNum + 1) / 2 : -codeNum / 2;
            // codeNum + 1 has zeros + 1 bits, so the width pads it with the right prefix: 6
            // becomes 00111.
            const BitString bits = BitString().put(codeNum + 1, 2 * zeros + 1);
            WordStream first(bits, lead), second(bits, lead);
            int16_t narrow = 0;
            int32_t wide = 0;
            ASSERT_EQ(zyniDecodeExpGolombOne_H264_1u16s(&first.word, &first.offset, &narrow, isSigned), zynStatusOk);
            ASSERT_EQ(zyniDecodeExpGolombOne_H264_1u32s(&second.word, &second.offset, &wide, isSigned << 8),
                      zynStatusOk);
            ASSERT_EQ(std::tuple(narrow, wide, first.consumed(), second.consumed()),
                      std::tuple(int16_t(expected), int32_t(expected), bits.size(), bits.size()))
                << bits.digits();
        }
    }
}

TEST(ExpGolomb, StopsAtThe32ndZero) {
    Untouched memory;
    for (const int lead : {0, 31}) {
        // Here 32 zeros come before the 1, one more than the longest code above, and both forms
        // must refuse without moving the stream.
        WordStream stream(BitString().put(1, 33), lead, 0);
        EXPECT_EQ(zyniDecodeExpGolombOne_H264_1u16s(&stream.word, &stream.offset, memory, 0), zynStatusCodeError);
        EXPECT_EQ(zyniDecodeExpGolombOne_H264_1u32s(&stream.word, &stream.offset, memory, 1), zynStatusCodeError);
        EXPECT_EQ(stream.consumed(), 0);
    }
}

}  // namespace
}  // namespace zyn::test
