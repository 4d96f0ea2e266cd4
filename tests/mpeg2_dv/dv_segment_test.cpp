/*
 * Packs random DV blocks into 400-byte segments and checks that the decoders recover them. A coded
 * block carries its bits together with the coefficient that each code stands for, so the expected
 * output needs no second decoder. The segment lays the bits down in three passes, into the block's
 * own area, then into what its macroblock has left, then into what the whole segment has left, and
 * keeps the count after the first pass for the decoder that stops there. The comparison then
 * applies just the codes whose last bit found room.
 */
#include "tests/mpeg2_dv/blocks.h"
#include "tests/mpeg2_dv/codes.h"
#include "tests/support/scans.h"

namespace zyn::test {
namespace {

constexpr ScanTable kScan248 = {0,  32, 1,  33, 8,  40, 2,  34, 9,  41, 16, 48, 24, 56, 17, 49, 10, 42, 3,  35, 4,  36,
                                11, 43, 18, 50, 25, 57, 26, 58, 19, 51, 12, 44, 5,  37, 6,  38, 13, 45, 20, 52, 27, 59,
                                28, 60, 21, 53, 14, 46, 7,  39, 15, 47, 22, 54, 29, 61, 30, 62, 23, 55, 31, 63};
// Sizes in bits. Both lists add up to 608, the 76 bytes that follow the four leading bytes of an
// 80-byte macroblock.
const std::vector<int> kDvAreas = {112, 112, 112, 112, 80, 80}, kDv100Areas = {80, 80, 80, 80, 80, 80, 64, 64};
// Decoded values are multiples of 64, so 7 cannot be mistaken for one.
constexpr int16_t kUnwritten = 7;

// The bits of a block, and what they stand for.
struct CodedBlock {
    struct Step {
        // `end` counts the block's bits up to and including this code, `index` is a position in
        // the scan, and `value` is already scaled.
        int end, index, value;  // the last step, which ends the block, stores nothing
    };

    BitString bits;
    int dc, modeAndClass;
    std::vector<Step> steps;
    bool hasEndCode;
    int placed = 0;  // how many of the bits have found room in the segment
};

// Ends with the end-of-block code, or with a pair that leads out of the block.
CodedBlock randomCodedBlock(Random& random, int mostCodes) {
    CodedBlock block = {{}, random.between(-256, 255), random.between(0, 7), {}, false};
    block.bits.put(uint32_t(block.dc), 9).put(block.modeAndClass, 3);
    // Drawing from two pairs alone makes blocks with many codes, which overflow their areas.
    const bool dense = random.oneIn(3);
    for (int codes = random.between(0, mostCodes), index = 0; codes > 0; --codes) {
        PairCode pair = dense ? kDvPairs[random.between(0, 1)] : random.pick(kDvPairs);
        bool hasSign = pair.level != 0;
        if (random.oneIn(60)) {
            // An escape for a run alone: level 0 and no sign bit. The level escape below has a
            // sign bit even when its level is 0.
            pair = {random.between(0, 63), 0, nullptr};
            block.bits.put("1111110").put(pair.run, 6);
            hasSign = false;
        } else if (random.oneIn(12)) {
            pair = {0, random.between(0, 255), nullptr};
            block.bits.put("1111111").put(pair.level, 8);
            hasSign = true;
        } else {
            block.bits.put(pair.digits);
        }
        const bool negative = random.oneIn(2);
        // The width is 0 or 1, so nothing is written for a code without a sign.
        block.bits.put(negative, hasSign);
        // Index 0 belongs to the DC. A first code with run 2 and level -3 therefore goes to index
        // 3 with the value -192.
        block.steps.push_back({block.bits.size(), index += pair.run + 1, pair.level * (negative ? -64 : 64)});
        if (index > 63) return block;
    }
    block.steps.push_back({block.bits.put("0110").size(), 64, 0});
    block.hasEndCode = true;
    return block;
}

// A segment as an encoder fills it. Whatever finds no room is lost, and unused bits are noise.
struct Segment {
    Segment(Random& random, const std::vector<int>& areas) : perMacroblock(int(areas.size())) {
        bytes.fill(random, Shape::noise);
        const int mostCodes = random.pick({4, 15, 25, 70});
        Room inSegment;
        for (int m = 0; m < 5; ++m) {
            Room inMacroblock;
            // Bit numbers run through the whole segment, and 0 is the top bit of byte 0.
            int place = (80 * m + 4) * 8;
            for (const int size : areas) {
                blocks.push_back(randomCodedBlock(random, random.oneIn(20) ? 70 : mostCodes));
                Room own(static_cast<size_t>(size));
                for (int& bit : own) bit = place++;
                fill(own, blocks.size() - 1, inMacroblock);
                // Must be noted before the next pass adds bits from the macroblock's spare room.
                placedInOwnArea.push_back(blocks.back().placed);
            }
            // Starts at this macroblock's first block, so spare bits go to its own blocks before
            // the rest of the segment can have them.
            fill(inMacroblock, blocks.size() - areas.size(), inSegment);
        }
        Room unused;
        fill(inSegment, 0, unused);
    }

    // Expects every whole code among the bits that the decoder can reach to have been applied.
    template <class Decode>
    void expectDecoded(Decode decode, bool shares, int limit) const {
        Plane<int16_t> coefficients(64, int(blocks.size()), {shares});
        coefficients.fill(kUnwritten);
        const Plane<int16_t> expected = coefficients;
        const Buffer<uint32_t> parameters(std::vector<uint32_t>(blocks.size(), ~0u));
        ASSERT_EQ(decode(bytes.data(), nullptr, nullptr, coefficients.data(), parameters.data()), zynStatusOk);
        for (int b = 0; b < int(blocks.size()); ++b) {
            const CodedBlock& block = blocks[b];
            // The top bit of the three-bit field selects the 2-4-8 scan, but just for macroblocks
            // of six blocks; DV100 stays with the zigzag.
            const ScanTable& scan = perMacroblock == 6 && block.modeAndClass >= 4 ? kScan248 : kZigzag;
            expected(0, b) = int16_t(block.dc * 128);
            int last = 0;
            bool complete = false;
            for (const CodedBlock::Step& step : block.steps) {
                // A code that is cut off has no effect, and neither has anything after it.
                if (step.end > (shares ? block.placed : placedInOwnArea[b])) break;
                // Set before the limit is tested, because the end code has index 64 and would
                // leave the loop there. A run out of the block does not count as complete.
                complete = block.hasEndCode && &step == &block.steps.back();
                if (step.index >= limit) break;
                expected(scan[last = step.index], b) = int16_t(step.value);
            }
            const int quantNumber = bytes[b / perMacroblock * 80 + 3] & 15;
            // Bit 0 tells whether the end code was reached, bits 4 to 6 hold mode and class, the
            // byte from bit 8 the last index, and the bits from 16 the low half of the
            // macroblock's fourth byte.
            ASSERT_EQ(parameters[b], uint32_t(complete | block.modeAndClass << 4 | last << 8 | quantNumber << 16)) << b;
        }
        ASSERT_TRUE(matches(coefficients, expected));
    }

private:
    using Room = std::vector<int>;  // numbers of free bits

    // Gives `room` to the blocks from `first` on, and what they leave of it to `wider`.
    void fill(const Room& room, size_t first, Room& wider) {
        auto place = room.begin();
        for (size_t b = first; b < blocks.size(); ++b) {
            // `placed` carries over from pass to pass, so a block goes on where its earlier bits
            // ended, and a finished block takes nothing.
            for (CodedBlock& block = blocks[b]; block.placed < block.bits.size() && place != room.end(); ++place) {
                const int mask = 0x80 >> *place % 8;
                uint8_t& byte = bytes[*place / 8];
                byte = uint8_t(block.bits.digits()[block.placed++] == '1' ? byte | mask : byte & ~mask);
            }
        }
        wider.insert(wider.end(), place, room.end());
    }

    int perMacroblock;
    Buffer<uint8_t> bytes{400};
    std::vector<CodedBlock> blocks;
    std::vector<int> placedInOwnArea;
};

TEST(DvSegment, SharesSpareBitsWithinMacroblockAndSegment) {
    Random random;
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        Segment(random, kDvAreas).expectDecoded(zyniHuffmanDecodeSegment_DV_8u16s, true, 64);
        Segment(random, kDv100Areas).expectDecoded(zyniHuffmanDecodeSegment_DV100_8u16s, true, 64);
    }
}

TEST(DvSegment, OnePassStopsAtTheAreaAndAtAnyLimit) {
    Random random;
    for (int limit = 0; limit < 256 && !HasFailure(); ++limit) {
        const auto decode = [&](auto... arguments) {
            return zyniHuffmanDecodeSegmentOnePass_DV_8u16s(arguments..., uint8_t(limit));
        };
        // A limit of 0 works as 1, which leaves the DC alone, and limits above 64 work as 64.
        Segment(random, kDvAreas).expectDecoded(decode, false, std::clamp(limit, 1, 64));
    }
}

// 0x66 ends every block at once, 0x00 and 0xFF end none: the most spare bits, and the most blocks in need of them.
TEST(DvSegment, UniformBytesStayInBounds) {
    // With 0xFF the 12 bits of the head leave 68 of the 80. Four level escapes of 7 + 8 + 1 bits
    // fit and a fifth does not, hence last index 4, mode and class 7, quantiser number 15 and no
    // end: 0xF0470.
    for (const auto& [byte, parameter] : {std::pair{0x66, 0x60061u}, {0x00, 0x1600u}, {0xFF, 0xF0470u}}) {
        const Buffer<uint8_t> bytes(std::vector<uint8_t>(400, uint8_t(byte)), {false});
        const Buffer<int16_t> coefficients(40 * 64);
        const Buffer<uint32_t> parameters(40);
        EXPECT_EQ(zyniHuffmanDecodeSegment_DV100_8u16s(bytes.data(), nullptr, nullptr, coefficients.data(),
                                                       parameters.data()),
                  zynStatusOk);
        EXPECT_EQ(parameters[0], parameter);
    }
}

}  // namespace
}  // namespace zyn::test
