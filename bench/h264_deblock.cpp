/*
 * Registers rows that time the H.264 deblocking filters on luma and chroma edges, once with intra
 * strengths and once with inter ones. Four adapters in addRows hide how the exports take their
 * arguments: as a plain list, with a doubled step and single thresholds, or in a record for 8-bit
 * or 16-bit samples. Each row holds a copy of its picture, which keeps the samples alive after
 * addRows returns.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

// The filters do not branch on samples, so it does not matter that repeated calls flatten the picture.
constexpr uint8_t kIntra[16] = {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// Four strengths for each of four edges. The second edge is all 0, which in H.264 means no
// filtering, so the two tables give the filters different work. In kIntra the first edge has 4,
// the strongest, and the others 3.
constexpr uint8_t kInter[16] = {1, 2, 0, 1, 0, 0, 0, 0, 2, 2, 1, 0, 0, 2, 0, 0};

template <class Sample>
struct Thresholds {
    // Static members need no capture and outlive addRows. The MBAFF rows pass the same 32 and 9 as
    // plain numbers.
    static constexpr Sample kAlpha[] = {32, 32}, kBeta[] = {9, 9};
    static constexpr Sample kTc0[] = {1, 2, 0, 1, 3, 3, 3, 3, 2, 2, 1, 0, 3, 2, 3, 3};
};

void addRows(const std::string& coding, const uint8_t* strengths) {
    using Bytes = Thresholds<uint8_t>;
    using Words = Thresholds<uint16_t>;
    const Picture<uint8_t> picture;
    const Picture<uint16_t> deep(64, 64, Shape::smooth, 0, 1023);
    const auto name = [&](const char* work) { return std::string("h264 deblock/") + work + ", " + coding; };
    // The outer lambda can borrow by reference because it runs only inside addRows. The inner one
    // runs later, so it copies the filter, the picture and the pointer to the strengths.
    const auto edges = [&](const char* work, auto filter) {
        row(name(work), [=] {
            return filter(picture.data(), picture.step(), Bytes::kAlpha, Bytes::kBeta, Bytes::kTc0, strengths);
        });
    };
    const auto mbaff = [&](const char* work, auto filter) {
        // The doubled step visits every second line, as for one field of a frame.
        row(name(work), [=] { return filter(picture.data(), 2 * picture.step(), 32, 9, Bytes::kTc0, strengths); });
    };
    const auto record = [&](const char* work, auto filter) {
        row(name(work), [=] {
            const ZynDeblockEdgeParams params = {picture.data(), picture.step(), Bytes::kAlpha,
                                                 Bytes::kBeta,   Bytes::kTc0,    strengths};
            return filter(&params);
        });
    };
    const auto deepRecord = [&](const char* work, auto filter) {
        row(name(work), [=] {
            // This record takes its step in samples, 64 + 2 * 32 = 128, where step() would give
            // 256 bytes.
            const ZynDeblockEdgeParams16u params = {
                deep.data(), deep.stepInSamples(), Words::kAlpha, Words::kBeta, Words::kTc0, strengths, 10};
            return filter(&params);
        });
    };

    edges("luma, vertical", zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR);
    edges("luma, horizontal", zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR);
    mbaff("luma, MBAFF", zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR);
    edges("chroma, vertical", zyniFilterDeblockingChroma_VerEdge_H264_8u_C1IR);
    edges("chroma, horizontal", zyniFilterDeblockingChroma_HorEdge_H264_8u_C1IR);
    mbaff("chroma, MBAFF", zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR);
    edges("interleaved chroma, vertical", zyniFilterDeblockingChroma_VerEdge_H264_8u_C2IR);
    edges("interleaved chroma, horizontal", zyniFilterDeblockingChroma_HorEdge_H264_8u_C2IR);
    record("4:2:2 chroma, vertical", zyniFilterDeblockingChroma422VerEdge_H264_8u_C1IR);
    record("4:2:2 chroma, horizontal", zyniFilterDeblockingChroma422HorEdge_H264_8u_C1IR);
    deepRecord("10-bit luma, vertical", zyniFilterDeblockingLumaVerEdge_H264_16u_C1IR);
    deepRecord("10-bit luma, horizontal", zyniFilterDeblockingLumaHorEdge_H264_16u_C1IR);
    deepRecord("10-bit chroma, vertical", zyniFilterDeblockingChromaVerEdge_H264_16u_C1IR);
    deepRecord("10-bit chroma, horizontal", zyniFilterDeblockingChromaHorEdge_H264_16u_C1IR);
}

const Registration rows([] {
    addRows("intra", kIntra);
    addRows("inter", kInter);
});

}  // namespace
}  // namespace zyn::bench
