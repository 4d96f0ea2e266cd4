// The coefficient coders behind one pair of signatures, and the streams and records that they work on.
#pragma once

#include <functional>
#include <map>

#include "tests/support/scans.h"
#include "tests/support/support.h"

namespace zyn::test {

using Block = std::vector<int16_t>;
using Levels = std::map<int, int>;  // by position

// Lays out levels given by coded position as a raster block, with zeros elsewhere. With a scan,
// the table turns the position into a raster index, so the scan's value must be 0, 1 or 2 or
// `zynScanNone`.
inline Block blockOf(const Levels& levels, ZynScanOrder scan = zynScanNone) {
    const ScanTable* orders[] = {&kZigzag, &kAlternateVertical, &kAlternateHorizontal};
    Block block(64);
    for (const auto& [position, level] : levels)
        block[scan == zynScanNone ? position : (*orders[scan])[position]] = int16_t(level);
    return block;
}

// What a decoder leaves. The block starts as kDirt.
constexpr int16_t kDirt = 0x5A5A;
// The last index starts as kDirt too, so a decoder that never writes it is told apart from one
// that does. `moved` is negative for a reader that goes backwards.
struct Decoded {
    ZynStatus status;
    Block block;
    int32_t lastIndex;
    int moved;  // in bits

    bool operator==(const Decoded&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Decoded& decoded) {
        return out << "status " << decoded.status << ", last " << decoded.lastIndex << ", moved " << decoded.moved
                   << ", " << testing::PrintToString(decoded.block);
    }
};

using Decoder = std::function<ZynStatus(uint8_t**, int32_t*, int16_t*, int32_t*)>;
using Encoder = std::function<ZynStatus(uint8_t**, int32_t*)>;

template <class Function, class... Modes>
Decoder decoder(Function function, Modes... modes) {
    // The modes are copied into the lambda and follow the four cursor and output arguments in the
    // call.
    return [=](auto... first) { return function(first..., modes...); };
}

// Runs `decode` from absolute bit `start` of the stream: 13 means byte 1, bit 5. The stream must
// outlast the call, since the cursor points into it.
inline Decoded decodeAt(const Decoder& decode, const Buffer<uint8_t>& stream, int start) {
    Buffer<int16_t> block(Block(64, kDirt));
    uint8_t* byte = stream.data() + start / 8;
    int32_t bit = start % 8, lastIndex = kDirt;
    const ZynStatus status = decode(&byte, &bit, block.data(), &lastIndex);
    EXPECT_TRUE(bit >= 0 && bit <= 7);
    // The distance is taken between absolute bit positions, so a cursor that went from bit 5 to
    // byte 1, bit 2 has moved 8 + 2 - 5 = 5.
    return {status, block.values(), lastIndex, int(byte - stream.data()) * 8 + bit - start};
}

// Decodes `bits`, which start `lead` bits into a byte and have just the four bytes after them that readers may touch.
inline Decoded decoded(const Decoder& decode, const BitString& bits, int lead = 0) {
    return decodeAt(decode, BitString(std::string(size_t(lead), '1') + bits.digits()).bytes(4), lead);
}

// What `encode` writes from bit `lead` of a dirty stream. It must change nothing else, but pad its last byte with 0.
inline std::string encoded(const Encoder& encode, int lead = 0) {
    // A full block fits: 64 events of at most 33 bits take 264 bytes, and the lead adds less than
    // one.
    std::vector<uint8_t> stream(300, 0xFF);
    uint8_t* byte = stream.data();
    int32_t bit = lead;
    EXPECT_EQ(encode(&byte, &bit), zynStatusOk);
    EXPECT_TRUE(bit >= 0 && bit <= 7);
    const int end = int(byte - stream.data()) * 8 + bit;
    std::string digits;
    // Bits are numbered from the top of each byte, so bit 0 of the stream is the 0x80 of byte 0.
    for (int i = lead; i < end; ++i) digits += char('0' + (stream[i / 8] >> (7 - i % 8) & 1));
    std::vector<uint8_t> expected;
    // With nothing written, not even the padding may appear. At lead 3 the first byte must then
    // stay 0xFF, whereas building it from the three lead bits would expect 0xE0.
    if (end > lead) expected = BitString(std::string(size_t(lead), '1') + digits).bytes();
    expected.resize(stream.size(), 0xFF);
    EXPECT_TRUE(stream == expected) << "bits outside the codes " << digits;
    return digits;
}

// A way of coding a block.
struct Format {
    std::string name;
    int first;  // the first position that is sent as an event
    // Bounds the magnitudes that `randomLevels` draws, so that a round trip returns them
    // unchanged.
    int largestLevel;
    std::function<ZynStatus(const int16_t*, uint8_t**, int32_t*, int32_t count, ZynScanOrder)> write;
    std::function<ZynStatus(uint8_t**, int32_t*, int16_t*, int32_t*, ZynScanOrder)> read;

    // Adapts a library pair to one signature by inserting the same flags before the scan argument
    // of both. The H.261 pair has no flags and gets the scan directly. The functions and flags are
    // captured by value because the format outlives the constructor's arguments.
    template <class Write, class Read, class... Flags>
    Format(std::string name, int first, int largestLevel, Write write, Read read, Flags... flags)
        : name(std::move(name)),
          first(first),
          largestLevel(largestLevel),
          write([=](auto block, auto byte, auto bit, int count, int scan) {
              return write(block, byte, bit, count, flags..., scan);
          }),
          read([=](auto byte, auto bit, auto block, auto last, int scan) {
              return read(byte, bit, block, last, flags..., scan);
          }) {}

    // The count is passed on as given, so a test can state a wrong one on purpose.
    std::string encode(const Block& block, int count, ZynScanOrder scan = zynScanNone, int lead = 0) const {
        return encoded([&](uint8_t** byte, int32_t* bit) { return write(block.data(), byte, bit, count, scan); }, lead);
    }
    // Takes the count from the map, so an entry with level 0 would be counted although the block
    // holds no coefficient for it.
    std::string encode(const Levels& levels, ZynScanOrder scan = zynScanNone, int lead = 0) const {
        return encode(blockOf(levels, scan), int(levels.size()), scan, lead);
    }
    // The decoder holds its own copy of `read` and of the scan, and does not depend on the
    // format's lifetime.
    Decoder reader(ZynScanOrder scan = zynScanNone) const { return decoder(read, scan); }

    // Levels of every size, from a few to a full block.
    Levels randomLevels(Random& random) const {
        Levels levels;
        // Repeated positions overwrite each other, so the map may hold fewer entries than were
        // drawn. Callers must take the count from its size, which is at least 1.
        for (int count = random.pick({1, 3, 12, 400}); count > 0; --count) {
            // The limit is drawn first, which favours small magnitudes while still reaching the
            // largest. Zero is never drawn, so each entry is a real coefficient.
            const int magnitude = random.between(1, random.pick({1, 4, 30, largestLevel}));
            levels[random.between(first, 63)] = random.oneIn(2) ? magnitude : -magnitude;
        }
        return levels;
    }
};

inline const Format kMpeg4Inter("MPEG-4 inter", 0, 2047, zyniEncodeCoeffsInter_MPEG4_16s1u,
                                zyniDecodeCoeffsInter_MPEG4_1u16s, 0);
inline const Format kMpeg4Intra("MPEG-4 intra", 0, 2047, zyniEncodeCoeffsIntra_MPEG4_16s1u,
                                zyniDecodeCoeffsIntra_MPEG4_1u16s, 0, 0);
// The same functions as for kMpeg4Intra; the nonzero last flag makes them leave position 0 alone,
// which `first` has to match.
inline const Format kMpeg4Ac("MPEG-4 AC", 1, 2047, zyniEncodeCoeffsIntra_MPEG4_16s1u, zyniDecodeCoeffsIntra_MPEG4_1u16s,
                             0, 5);
inline const Format kRvlcInter("RVLC inter", 0, 2047, zyniEncodeCoeffsInter_MPEG4_16s1u,
                               zyniDecodeCoeffsInter_MPEG4_1u16s, 2);
inline const Format kRvlcIntra("RVLC intra", 0, 2047, zyniEncodeCoeffsIntra_MPEG4_16s1u,
                               zyniDecodeCoeffsIntra_MPEG4_1u16s, 2, 0);
inline const Format kRvlcAc("RVLC AC", 1, 2047, zyniEncodeCoeffsIntra_MPEG4_16s1u, zyniDecodeCoeffsIntra_MPEG4_1u16s, 1,
                            1);
// An 8-bit escape carries levels up to 127. The pattern 10000000 is not a level but introduces the
// longer form that the extended formats use.
inline const Format kH263Inter("H.263 inter", 0, 127, zyniEncodeCoeffsInter_H263_16s1u,
                               zyniDecodeCoeffsInter_H263_1u16s, 0);
// The flag 256 has a zero low byte, so it only works if the whole integer is tested.
inline const Format kH263InterExtended("H.263 inter, extended", 0, 1023, zyniEncodeCoeffsInter_H263_16s1u,
                                       zyniDecodeCoeffsInter_H263_1u16s, 256);
inline const Format kH263Ac("H.263 AC", 1, 127, zyniEncodeCoeffsIntra_H263_16s1u, zyniDecodeCoeffsIntra_H263_1u16s, 0,
                            0);
inline const Format kH263AcExtended("H.263 AC, extended", 1, 1023, zyniEncodeCoeffsIntra_H263_16s1u,
                                    zyniDecodeCoeffsIntra_H263_1u16s, 0, 1);
inline const Format kH263Advanced("H.263 advanced", 0, 127, zyniEncodeCoeffsIntra_H263_16s1u,
                                  zyniDecodeCoeffsIntra_H263_1u16s, 2, 0);
inline const Format kH263AdvancedExtended("H.263 advanced, extended", 0, 1023, zyniEncodeCoeffsIntra_H263_16s1u,
                                          zyniDecodeCoeffsIntra_H263_1u16s, 1, 1);
inline const Format kH261Inter("H.261 inter", 0, 127, zyniEncodeCoeffsInter_H261_16s1u,
                               zyniDecodeCoeffsInter_H261_1u16s);
// Events start at position 1, yet these functions also code the DC, as eight bits ahead of the
// events. Levels for this format therefore need an entry at 0.
inline const Format kH261Intra("H.261 intra", 1, 127, zyniEncodeCoeffsIntra_H261_16s1u,
                               zyniDecodeCoeffsIntra_H261_1u16s);

// An MPEG-4 quantiser's record, in a dirty buffer of just the reported size, one byte past a 16-byte boundary.
class QuantiserRecord {
public:
    // The order matters: the values index the function tables below, and tests use `kind ^ 1` to
    // swap inter and intra and `kind + 2` to go from forward to inverse.
    enum Kind { forwardInter, forwardIntra, inverseInter, inverseIntra };

    // No weights select uniform quantisation.
    QuantiserRecord(Kind kind, int depth, const std::vector<uint8_t>& weights = {}, ZynStatus expected = zynStatusOk)
        : buffer_(std::vector<uint8_t>(1 + sizeOf(kind), 0xFF), {.flushAtEnd = false}) {
        const std::array inits = {zyniQuantInterInit_MPEG4, zyniQuantIntraInit_MPEG4, zyniQuantInvInterInit_MPEG4,
                                  zyniQuantInvIntraInit_MPEG4};
        const Buffer<uint8_t> matrix(weights);
        // The record starts at offset 1 of the buffer, as `data` returns it, so the functions may
        // not assume an aligned record.
        EXPECT_EQ(inits[kind](weights.empty() ? nullptr : matrix.data(), buffer_.data(1), depth), expected);
    }

    const uint8_t* data() const { return buffer_.data(1); }

private:
    // Static because the constructor needs the size before `buffer_` exists. It also pins the
    // sizes of both directions.
    static size_t sizeOf(Kind kind) {
        const std::array getSizes = {zyniQuantInterGetSize_MPEG4, zyniQuantIntraGetSize_MPEG4,
                                     zyniQuantInvInterGetSize_MPEG4, zyniQuantInvIntraGetSize_MPEG4};
        int32_t size = 0;
        EXPECT_EQ(getSizes[kind](&size), zynStatusOk);
        EXPECT_EQ(size, kind <= forwardIntra ? 412 : 156);
        return size_t(size);
    }

    Buffer<uint8_t> buffer_;
};

inline std::vector<uint8_t> randomWeights(Random& random) {
    // An empty result makes QuantiserRecord pass a null matrix, so half of the records are
    // uniform.
    return random.oneIn(2) ? std::vector<uint8_t>{} : random.values<uint8_t>(8, 8, random.pick(kShapes), 1, 255);
}

}  // namespace zyn::test
