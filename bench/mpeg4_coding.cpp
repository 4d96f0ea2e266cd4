/*
 * Times block coding for MPEG-4, H.263 and H.261: entropy coding, decoding, reconstruction and
 * quantisation. The decoders have no bit stream of their own, so each group of rows encodes a
 * fixed value or block once and lets its decode rows read that result. Closures passed to row()
 * hold their buffers through shared pointers, which keeps streams and quantiser records alive
 * after the function that made them returns.
 */
#include <array>

#include "bench/bench.h"

namespace zyn::bench {
namespace {

using Block = std::array<int16_t, 64>;

// Eight levels, one of which needs an escape.
constexpr Block kLevels = {5, -2, 0, 1, 0, 0, 0, 0, 3, -1, 0, 0, 0, 0, 0, 0, 1, 0, -40, 0, 0, 0, 0, 0, 0, 1};
// kCount has to equal the number of nonzero entries in kLevels (5, -2, 1, 3, -1, 1, -40, 1),
// because the encoders are handed it as an argument.
constexpr int kCount = 8, kQp = 6;

// Times the encoder, then both kinds of decoder on what it wrote. `flags` follow the count and the last index.
template <class Encode, class Decode, class Reconstruct, class... Flags>
void coderRows(const std::string& name, Encode encode, Decode decode, Reconstruct reconstruct, Flags... flags) {
    const auto stream = std::make_shared<std::array<uint8_t, 64>>();
    // Position and bit offset start afresh in every call, so repeated runs overwrite the same
    // bytes instead of moving through the stream.
    const auto write = [=] {
        uint8_t* byte = stream->data();
        int32_t bit = 0;
        return encode(kLevels.data(), &byte, &bit, kCount, flags..., zynScanZigzag);
    };
    // Builds a closure with its own output block, mutable because the block is written. `modes`
    // are whatever the reader takes after the last index.
    const auto reading = [=](auto read, auto... modes) {
        return [=, block = Block{}]() mutable {
            uint8_t* byte = stream->data();
            int32_t bit = 0, last = 0;
            return read(&byte, &bit, block.data(), &last, modes...);
        };
    };
    // Fills the stream before the decode rows are made, so they don't depend on the encode row
    // having run.
    write();
    row("mpeg4/encode block, " + name, write);
    row("mpeg4/decode block, " + name, reading(decode, flags..., zynScanZigzag));
    // No modes here: `reconstruct` receives the four common arguments and adds its own.
    row("mpeg4/reconstruct block, " + name, reading(reconstruct));
}

void dcRows() {
    const auto stream = std::make_shared<std::array<uint8_t, 8>>();
    const auto write = [=] {
        uint8_t* byte = stream->data();
        int32_t bit = 0;
        return zyniEncodeDCIntra_MPEG4_16s1u(-21, &byte, &bit, zynBlockLuma);
    };
    write();
    row("mpeg4/encode DC differential", write);
    row("mpeg4/decode DC differential", [=] {
        uint8_t* byte = stream->data();
        int32_t bit = 0;
        int16_t dc = 0;
        return zyniDecodeDCIntra_MPEG4_1u16s(&byte, &bit, &dc, zynBlockLuma);
    });
}

// The quantisers work in place, so each call includes a copy of its block.
template <class Call>
void blockRow(const std::string& name, Call call) {
    row("mpeg4/" + name, [=, levels = kLevels] {
        Block block = levels;
        return call(block.data());
    });
}

// All initialisers passed in must share one signature. Null weights select the uniform method. The
// weights last only for the call to init, while the returned buffer lives as long as a closure
// holds it.
auto record(decltype(&zyniQuantInterInit_MPEG4) init, bool weighted, int depth = 8) {
    const auto buffer = std::make_shared<std::array<uint8_t, 412>>();
    const auto weights = Random().values<uint8_t>(8, 8, Shape::noise, 16, 40);
    init(weighted ? weights.data() : nullptr, buffer->data(), depth);
    return buffer;
}

const Registration rows([] {
    // Static, so the closures can write to it without capturing it, and its address outlives this
    // lambda.
    static int32_t count = 0;
    for (const int reversible : {0, 1}) {
        const auto reconstruct = [=, spec = record(zyniQuantInvInterInit_MPEG4, false)](auto... first) {
            return zyniReconstructCoeffsInter_MPEG4_1u16s(first..., reversible, zynScanZigzag, spec->data(), kQp);
        };
        coderRows(reversible ? "reversible" : "MPEG-4", zyniEncodeCoeffsInter_MPEG4_16s1u,
                  zyniDecodeCoeffsInter_MPEG4_1u16s, reconstruct, reversible);
    }
    coderRows(
        "H.263", zyniEncodeCoeffsInter_H263_16s1u, zyniDecodeCoeffsInter_H263_1u16s,
        [](auto... first) { return zyniReconstructCoeffsInter_H263_1u16s(first..., kQp, 0); }, 0);
    // H.261 has no flags: the scan directly follows the count or the last index.
    coderRows("H.261", zyniEncodeCoeffsInter_H261_16s1u, zyniDecodeCoeffsInter_H261_1u16s,
              [](auto... first) { return zyniReconstructCoeffsInter_H261_1u16s(first..., kQp); });
    dcRows();

    for (const bool weighted : {false, true}) {
        const std::string method = weighted ? "weighted" : "uniform";
        for (const int depth : {8, 12})
            blockRow("quantise, " + method + ", " + std::to_string(depth) + " bits",
                     [spec = record(zyniQuantIntraInit_MPEG4, weighted, depth)](int16_t* block) {
                         return zyniQuantIntra_MPEG4_16s_C1I(block, spec->data(), kQp, &count, zynBlockLuma);
                     });
        // The depth stays at its default of 8, so there are two dequantising rows against four
        // quantising ones.
        blockRow("dequantise, " + method, [spec = record(zyniQuantInvInterInit_MPEG4, weighted)](int16_t* block) {
            return zyniQuantInvInter_MPEG4_16s_C1I(block, 63, spec->data(), kQp);
        });
    }
    blockRow("quantise, H.263", [](int16_t* block) { return zyniQuantInter_H263_16s_C1I(block, kQp, &count, 0); });
    blockRow("dequantise, H.263", [](int16_t* block) { return zyniQuantInvInter_H263_16s_C1I(block, 63, kQp, 0); });
});

}  // namespace
}  // namespace zyn::bench
