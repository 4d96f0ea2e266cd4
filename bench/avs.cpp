/*
 * Sets up the benchmark rows for the AVS functions: block decoding, reconstruction, encoding,
 * inter prediction and deblocking. Each helper prepares its input pictures once and hands `row` a
 * name and a lambda that makes a single library call. Those lambdas capture by value, because they
 * outlive the locals of the helper. Cursors, counts and other arguments that a call modifies are
 * created inside the lambda, so that every run starts from the same state. The object at the end
 * of the namespace ties the helpers together.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

// Within the limits of both luma (63) and chroma (51), so one value serves all rows.
constexpr int32_t kQp = 24;

void addDecodingRows() {
    const auto decoding = [](const std::string& name, auto decode) {
        // Random bits decode to blocks of all kinds.
        const Picture<uint32_t> stream(256, 1, Shape::noise, 0, UINT32_MAX);
        // `start` lives in the lambda and survives between runs, which is why the lambda is
        // mutable. Successive runs begin at successive words and so decode different blocks,
        // wrapping after 64; that leaves at least 193 of the 256 words ahead of any start.
        row("avs/decode " + name, [=, start = 0]() mutable {
            uint32_t* word = stream.data(start++ % 64);
            int32_t offset = 31, count = 0;
            int16_t block[64];
            return decode(&word, &offset, &count, block, zynAVSScanZigzag);
        });
    };
    decoding("intra luma block", zyniDecodeLumaBlockIntra_AVS_1u16s);
    decoding("inter luma block", zyniDecodeLumaBlockInter_AVS_1u16s);
    decoding("chroma block", zyniDecodeChromaBlock_AVS_1u16s);
}

void addReconstructionRows() {
    // Room for four blocks of 64 levels, which is what a luma macroblock with every block coded
    // consumes.
    const Picture<int16_t> levels(256, 1, Shape::noise, -3, 3);
    const Picture<uint8_t> picture;
    // One count for each path of the inverse transform: 1 takes the DC shortcut, 10 is the largest
    // that takes the reduced one, and 64 takes the full one.
    for (const int32_t count : {1, 10, 64}) {
        row("avs/inter luma residual, count " + std::to_string(count), [=] {
            // The call advances the cursor by 256 levels, so a cursor kept between runs would
            // leave the buffer on the second.
            const int16_t* cursor = levels.data();
            const int32_t counts[] = {count, count, count, count};
            return zyniReconstructLumaInter_AVS_16s8u_C1R(&cursor, picture.data(), picture.step(), counts, 15, kQp);
        });
    }
    for (int32_t mode = zynAVSLumaVertical; mode <= zynAVSLumaDownRight; ++mode) {
        row("avs/predict intra luma, mode " + std::to_string(mode), [=] {
            const int16_t* cursor = levels.data();
            const int32_t modes[] = {mode, mode, mode, mode};
            // With cbp 0 no residual is added, so the row measures prediction alone and the counts
            // may be null. The levels pointer is still checked and must be valid. Edge flags of 0
            // declare no outer neighbour missing.
            return zyniReconstructLumaIntra_AVS_16s8u_C1R(&cursor, picture.data(), picture.step(), modes, nullptr, 0,
                                                          kQp, 0);
        });
    }
    row("avs/predict intra chroma, plane", [=] {
        const int16_t* cursor = levels.data();
        // U and V share one picture, V starting at `data(32)`. As above, cbp 0 leaves only the
        // prediction to measure.
        return zyniReconstructChromaIntra_AVS_16s8u_C1R(&cursor, picture.data(), picture.data(32), picture.step(),
                                                        zynAVSChromaPlane, nullptr, 0, kQp, 0);
    });
}

void addEncodingRows() {
    // The 256 levels serve both rows: the transform writes 64, while encoding a macroblock may
    // need a slot for each of its four blocks.
    const Picture<int16_t> residual(64, 1, Shape::noise, -40, 40), levels(256, 1);
    const Picture<uint8_t> source, picture;
    row("avs/forward transform and quantise", [=] {
        int32_t count = 0;
        return zyniTransformQuant8x8Fwd_AVS_16s_C1(residual.data(), levels.data(), &count, kQp, 1);
    });
    row("avs/encode intra luma", [=] {
        int16_t* cursor = levels.data();
        int32_t modes[4], cbp = 0;
        return zyniDisassembleLumaIntra_AVS_16s8u_C1R(source.data(), source.step(), picture.data(), picture.step(),
                                                      &cursor, modes, &cbp, kQp, 0);
    });
}

void addInterPredictionRows() {
    const Picture<uint8_t> from, to;
    const auto luma = [&](const std::string& name, int32_t side, int32_t position, int32_t mvX, int32_t mvY) {
        // The parameters hold raw pointers obtained from `from` and `to`, so the lambda below
        // captures both pictures too, although its body uses only `params`.
        const ZynBlockInterpolationParams params{{from.data()}, from.step(), {to.data()}, to.step(), {64, 64},
                                                 {side, side},  position,    position,    mvX,       mvY};
        row("avs/luma " + name + ", position " + std::to_string(mvX) + "," + std::to_string(mvY),
            [from, to, params] { return zyniInterpolateLumaBlock_AVS_8u_P1R(&params); });
    };
    for (const int32_t side : {8, 16}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}})
            luma(size, side, 16, dx, dy);
        // A scale of 35 and widths of 8 and 16 select the signed-byte path of the weighting, so
        // the general one is not measured here.
        row("avs/weight " + size, [=] {
            return zyniWeightPrediction_AVS_8u_C1R(from.data(), from.step(), to.data(), to.step(), 35, -3,
                                                   {side, side});
        });
    }
    // The other luma rows place their block at 16,16, inside the 64x64 picture. This one starts at
    // 0,0, where a filter that reaches left or up needs samples from beyond the edge.
    luma("16x16 over the edge", 16, 0, 2, 2);
}

void addDeblockingRows() {
    const auto deblocking = [](const std::string& name, auto filter) {
        const Picture<uint8_t> picture;
        for (const uint8_t strength : {1, 2}) {
            row("avs/deblock " + name + ", strength " + std::to_string(strength), [=] {
                // Static, so the lambda can use the tables without capturing them. The strengths
                // depend on the captured value and are built in each run, before the parameters
                // that point to them.
                static constexpr uint8_t kAlpha[] = {30, 30}, kBeta[] = {9, 9}, kThresholds[] = {3, 3};
                const uint8_t strengths[] = {strength, strength, strength, strength};
                const ZynDeblockEdgeParams params{picture.data(), picture.step(), kAlpha,
                                                  kBeta,          kThresholds,    strengths};
                return filter(&params);
            });
        }
    };
    deblocking("luma, horizontal", zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR);
    deblocking("luma, vertical", zyniFilterDeblockingLuma_VerEdge_AVS_8u_C1IR);
    deblocking("chroma, horizontal", zyniFilterDeblockingChroma_HorEdge_AVS_8u_C1IR);
    deblocking("chroma, vertical", zyniFilterDeblockingChroma_VerEdge_AVS_8u_C1IR);
}

// Nothing refers to this object by name; it exists for its initialisation, which receives the
// function that calls all the helpers. A new helper has to be added to this list, or its rows will
// not appear.
const Registration rows([] {
    addDecodingRows();
    addReconstructionRows();
    addEncodingRows();
    addInterPredictionRows();
    addDeblockingRows();
});

}  // namespace
}  // namespace zyn::bench
