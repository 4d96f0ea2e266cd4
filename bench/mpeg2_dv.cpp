/*
 * Registers rows that time the block transforms, quantisers and block coders of MPEG-2 and DV, and
 * the unpacking and repacking of DV segments. Coefficients are pictures one row high, so their
 * values are contiguous and rows can share them by copying. Rows that change a block in place go
 * through inPlaceRow, which gives them a new copy each time. The decoding rows need a valid
 * stream, so the encoder runs once during registration to make it.
 */
#include <array>
#include <cstring>

#include "bench/bench.h"
#include "tests/mpeg2_dv/codes.h"
#include "tests/support/scans.h"

namespace zyn::bench {
namespace {

using Coefficients = Picture<int16_t>;

Coefficients coefficients(int count, int lowest, int highest) {
    return Coefficients(count, 1, Shape::noise, lowest, highest);
}

// Times an in-place export on a fresh copy of one block.
template <class Call>
void inPlaceRow(const std::string& name, Call call) {
    // Without the copy, each call would transform the output of the last and the values would
    // drift. The time of a row includes copying these 128 bytes.
    row(name, [call, from = coefficients(64, -100, 100)]() mutable {
        int16_t block[64];
        std::memcpy(block, from.data(), sizeof block);
        return call(block);
    });
}

void addTransforms() {
    const Coefficients u = coefficients(64, -100, 100), v = coefficients(64, -100, 100);
    const Picture<uint8_t> picture;
    const Picture<int16_t> residual;
    // The counts cover an empty block, a sparse one and a full one, as the inverse transform is
    // told how many coefficients to expect.
    for (const int count : {0, 9, 64}) {
        const std::string suffix = ", count " + std::to_string(count);
        row("dct/inverse to samples" + suffix,
            [=] { return zyniDCT8x8Inv_AANTransposed_16s8u_C1R(u.data(), picture.data(), picture.step(), count); });
        row("dct/inverse to two residuals" + suffix, [=] {
            return zyniDCT8x8Inv_AANTransposed_16s_P2C2R(u.data(), v.data(), residual.data(), residual.step(), count,
                                                         count);
        });
    }
    // The outputs are one row apart, 128 values, so two blocks of 64 coefficients do not overlap.
    row("dct/interleaved forward",
        [=] { return zyniDCT8x8Fwd_8u16s_C2P2(picture.data(), picture.step(), residual.data(0, 1), residual.data()); });
    row("dct/interleaved inverse",
        [=] { return zyniDCT8x8InvOrSet_16s8u_P2C2(u.data(), v.data(), picture.data(), picture.step(), 0); });
    inPlaceRow("dct/2-4-8 forward", zyniDCT2x4x8Frw_16s_C1I);
    inPlaceRow("dct/2-4-8 inverse", zyniDCT2x4x8Inv_16s_C1I);
    inPlaceRow("dv/2-4-8 inverse at half size", zyniDCT8x4x2To4x4Inv_DV_16s_C1I);
}

void addQuantisers() {
    const Coefficients weights = coefficients(64, 16, 40);
    int32_t count = 0;
    // `count` is captured by value, so its address is that of the lambda's own copy, not of the
    // local that goes away. The lambda must be mutable for the export to write there.
    inPlaceRow("mpeg2/quantise intra",
               [=](int16_t* block) mutable { return zyniQuantIntra_MPEG2_16s_C1I(block, 8, nullptr, &count); });
    inPlaceRow("mpeg2/quantise flat",
               [=](int16_t* block) mutable { return zyniQuant_MPEG2_16s_C1I(block, 8, nullptr, &count); });
    inPlaceRow("mpeg2/dequantise intra",
               [=](int16_t* block) { return zyniQuantInvIntra_MPEG2_16s_C1I(block, 8, weights.data()); });
    inPlaceRow("mpeg2/dequantise non-intra",
               [=](int16_t* block) { return zyniQuantInv_MPEG2_16s_C1I(block, 8, weights.data()); });
    inPlaceRow("dv/dequantise", [=](int16_t* block) {
        return zyniQuantWeightBlockInv_DV_16s_C1I(block, weights.data(), weights.data());
    });
    inPlaceRow("dv/dequantise DV100",
               [=](int16_t* block) { return zyniQuantWeightBlockInv_DV100_16s_C1I(block, weights.data(), 3); });
}

// A table of MPEG's coefficient codes. `build` is one of the library's builders.
std::shared_ptr<int32_t> mpegTable(ZynStatus (*build)(const int32_t*, int32_t**)) {
    // Indexed by code length, from 1 to 17 bits, with three words in each record: code, run and
    // level.
    std::array<std::vector<int32_t>, 18> recordsOfLength;
    recordsOfLength[2] = {0b10, zynVlcRunEndOfBlock, 0};
    recordsOfLength[6] = {0b000001, zynVlcRunEscape, 0};
    for (const auto& [run, level, digits] : test::kMpegPairs) {
        // `digits` lacks the sign bit, which is the last bit of the code: 0 for a positive level
        // and 1 for a negative one. Digits of 011 give 0110 for the level and 0111 for its
        // negative, both stored under length 4.
        const int32_t code = 2 * std::stoi(digits, nullptr, 2);
        for (const int32_t word : {code, run, level, code + 1, run, -level})
            recordsOfLength[std::strlen(digits) + 1].push_back(word);
    }
    // The header splits the lookup into two steps of 9 and 8 bits, which together cover the
    // longest code, 17.
    std::vector<int32_t> list = {0, 2, 9, 8};
    for (int length = 1; length <= 17; ++length) {
        // Each length contributes its number of records and then the records, so a length without
        // codes still needs its 0.
        list.push_back(int32_t(recordsOfLength[length].size() / 3));
        for (const int32_t word : recordsOfLength[length]) list.push_back(word);
    }
    list.push_back(-1);
    int32_t* table = nullptr;
    build(list.data(), &table);
    // The library's own function frees the table when the last row that holds a copy is gone.
    return {table, zyniHuffmanTableFree_32s};
}

void addBlockCoders() {
    constexpr int kLevels = 16;
    std::array<int16_t, 64> levels{};
    // Places levels in scan order with a zero after every two: scan positions 0, 1, 3, 4, 6 and so
    // on up to 22. The values begin -10, 5, -4, 3, -2 and shrink to 1 in size, which gives a mix
    // of runs and levels.
    for (int i = 0; i < kLevels; ++i) levels[test::kZigzag[i + i / 2]] = int16_t((i % 2 ? 1 : -1) * (1 + 9 / (i + 1)));
    using Words = std::array<uint32_t, 8>;
    const auto encode = [=, table = mpegTable(zyniCreateRLEncodeTable)](Words& words) {
        uint32_t* word = words.data();
        int32_t free = 32;
        // 2 and 0b10 are the length and the bits of the end-of-block code, the same as in
        // mpegTable. The output must fit the eight words, 256 bits.
        return zyniPutNonIntraBlock(&word, &free, levels.data(), table.get(), test::kZigzag.data(), 2, 0b10, kLevels);
    };
    row("mpeg2/encode block", [=] {
        Words words{};
        return encode(words);
    });
    Words words{};
    // Fills `words` once, so that the decoding rows below copy a finished stream.
    encode(words);
    const auto table = mpegTable(zyniHuffmanRunLevelTableInitAlloc_32s);
    const Coefficients weights = coefficients(64, 16, 40), block = coefficients(64, 0, 0);
    for (const auto& [name, decode] : {std::pair{"mpeg2/decode MPEG-1 block", &zyniReconstructDCTBlock_MPEG1_32s},
                                       {"mpeg2/decode MPEG-2 block", &zyniReconstructDCTBlock_MPEG2_32s}}) {
        row(name, [=, decode = decode]() mutable {
            // Points into the row's own copy of the stream. The position is reset on each call, so
            // the same block is decoded every time.
            uint32_t* word = words.data();
            int32_t offset = 31, last = 0;
            return decode(&word, &offset, table.get(), table.get(), test::kZigzag.data(), 8, weights.data(),
                          block.data(), &last);
        });
    }
}

void addSegments() {
    // Noise decodes to blocks of about as many codes as those of a picture.
    const Picture<uint8_t> segment(400, 1, Shape::noise), picture(5 * 64, 16);
    // `decoded` has room for 40 blocks of 64, to match the 40 entries of `parameters`. `samples`
    // has 30 blocks, six for each of five macroblocks.
    const Coefficients decoded = coefficients(40 * 64, 0, 0), samples = coefficients(30 * 64, -128, 127);
    std::array<ZynDVBlockParam, 40> parameters{};
    row("dv/decode segment", [=]() mutable {
        return zyniHuffmanDecodeSegment_DV_8u16s(segment.data(), nullptr, nullptr, decoded.data(), parameters.data());
    });
    row("dv/decode DV100 segment", [=]() mutable {
        return zyniHuffmanDecodeSegment_DV100_8u16s(segment.data(), nullptr, nullptr, decoded.data(),
                                                    parameters.data());
    });

    std::array<const int16_t*, 5> sources;
    std::array<uint8_t*, 5> destinations;
    for (int m = 0; m < 5; ++m) {
        // The sources are 6 * 64 = 384 values apart. The destinations are 64 bytes apart, which
        // holds 32 pixels of interleaved 4:2:2 at two bytes each.
        sources[m] = samples.data(6 * 64 * m);
        destinations[m] = picture.data(64 * m);
    }
    const auto packRow = [&](const std::string& name, auto pack) {
        // The copy of `samples` keeps the sources alive.
        row("dv/pack " + name,
            [=, samples = samples] { return pack(sources.data(), destinations.data(), picture.step()); });
    };
    packRow("4:1:1", zyniYCrCb411ToYCbCr422_5MBDV_16s8u_P3C2R);
    packRow("4:2:0", zyniYCrCb420ToYCbCr422_5MBDV_16s8u_P3C2R);
    packRow("4:2:2", zyniYCrCb422ToYCbCr422_5MBDV_16s8u_P3C2R);
    packRow("4:2:0 from 4x4", zyniYCrCb420ToYCbCr422_8x8x5MB_DV_16s8u_P3C2R);
    packRow("4:1:1 at a half", zyniYCrCb411ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R);
    packRow("4:2:2 at a quarter", zyniYCrCb422ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R);
}

const Registration rows([] {
    addTransforms();
    addQuantisers();
    addBlockCoders();
    addSegments();
});

}  // namespace
}  // namespace zyn::bench
