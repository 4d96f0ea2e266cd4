/*
 * Times post-processing of standard-definition video: deinterlacing, conversion with rotation or
 * reduction, and denoising. One synthetic clip feeds all the rows; its still and moving areas give
 * motion-dependent filters both cases. Filters that need a state have it allocated beforehand,
 * outside the timed call, and a shared pointer in the closure frees it with the library's matching
 * function. Results go to the clip's single output picture, except for the RGB rows, which have
 * their own.
 */
#include <array>

#include "bench/bench.h"

namespace zyn::bench {
namespace {

// Every row times one frame of standard definition.
constexpr ZynSize kSize = {720, 576};
// Has static storage, so the denoisers can be given its address from closures that run later.
constexpr ZynRect kWhole = {0, 0, kSize.width, kSize.height};

using Frame = Picture<uint8_t>;

// Four frames of one scene, with a little noise. The middle half of the rows moves. Rows are wide enough for 4:2:2, and
// the destination is high enough to take a turned picture.
struct Clip {
    Clip() {
        // The range leaves headroom: 200 + 40 + 2 is 242 and 60 - 2 is 58, so the sums below fit a
        // byte without wrapping.
        const Frame scene(2 * kSize.width, kSize.height, Shape::smooth, 60, 200);
        Random random;
        for (int i = 0; i < 4; ++i) {
            const Frame& frame = frames.emplace_back(2 * kSize.width, kSize.height);
            for (int y = 0; y < kSize.height; ++y) {
                // For 576 rows this picks rows 144 to 431.
                const bool moves = y >= kSize.height / 4 && y < kSize.height * 3 / 4;
                for (int x = 0; x < 2 * kSize.width; ++x) {
                    // A checkerboard of 24x24 tiles that moves 3 columns to the left per frame. At
                    // row 144, column 21 gives 0 / 24... 21 / 24 + 6 = 6, even, so no tile in
                    // frame 0; in frame 1, 24 / 24 + 6 = 7 is odd and adds 40.
                    const int tile = moves && ((x + 3 * i) / 24 + y / 24) % 2 ? 40 : 0;
                    *frame.data(x, y) = uint8_t(*scene.data(x, y) + tile + random.between(-2, 2));
                }
            }
            // The pointer is kept while the vector grows and while closures copy the clip, so this
            // counts on a Frame keeping its samples at the same address when copied or moved.
            sources[i] = frame.data();
        }
    }

    std::vector<Frame> frames;
    const uint8_t* sources[4];
    // 720 rows, because a 720x576 picture turned by a quarter is 576x720.
    Frame out{2 * kSize.width, kSize.width};
    // Must be declared after `out`, which it reads during initialisation. It also serves as the
    // step of the sources, which have the same width as `out`.
    int32_t step = out.step();
};

// The clip arrives by reference, but [=] copies the object, so the rows outlive the caller's clip.
void addDeinterlacers(const Clip& clip) {
    row("postproc/deinterlace edge-directed", [=] {
        // Doubled steps make a field of every other row: 288 rows are read from row 0 on, and the
        // output goes to the odd rows.
        return zyniDeinterlaceEdgeDetect_8u_C1R(clip.sources[0], 2 * clip.step, clip.out.data(0, 1), 2 * clip.step,
                                                {kSize.width, kSize.height / 2}, 1, 1);
    });
    for (const uint32_t weight : {128, 160}) {
        row("postproc/deinterlace triangle, weight " + std::to_string(weight), [=] {
            return zyniDeinterlaceFilterTriangle_8u_C1R(clip.sources[0], clip.step, clip.out.data(), clip.step, kSize,
                                                        weight, zynSliceWholeFrame);
        });
    }
    row("postproc/deinterlace median", [=] {
        return zyniDeinterlaceMedianThreshold_8u_C1R(clip.sources[0], clip.step, clip.out.data(), clip.step, kSize, 8,
                                                     1, 1);
    });
    row("postproc/deinterlace motion-adaptive", [=] {
        return zyniDeinterlaceMotionAdaptive_8u_C1(clip.sources, clip.step, clip.out.data(), clip.step, kSize, 12, 0, 0,
                                                   1, 1);
    });

    int32_t thresholds[] = {4, 24};
    double weights[] = {0, 1};
    ZynDeinterlaceBlendState* ramp = nullptr;
    zyniDeinterlaceBlendInitAlloc_8u_C1(kSize, thresholds, weights, &ramp);
    // The closure owns the state: when its last copy goes, the shared pointer calls the library's
    // free function.
    row("postproc/deinterlace blend",
        [=, state = std::shared_ptr<ZynDeinterlaceBlendState>(ramp, zyniDeinterlaceBlendFree_8u_C1)] {
            return zyniDeinterlaceBlend_8u_C1(clip.sources, clip.step, clip.out.data(), clip.step, kSize, 0, 0, 1,
                                              state.get());
        });
}

void addConversions(const Clip& clip) {
    // Three planes side by side in one 1440-wide picture: 720 columns of luma, then 360 for each
    // chroma plane, ending at 1080 + 360 = 1440.
    const std::array planes = {clip.out.data(), clip.out.data(720, 0), clip.out.data(1080, 0)};
    const std::array steps = {clip.step, clip.step, clip.step};
    for (const ZynRotation rotation : {zynRotateNone, zynRotateClockwise, zynRotateHalfTurn}) {
        const std::string suffix = ", rotation " + std::to_string(rotation);
        row("postproc/interleaved to 4:2:0" + suffix, [=] {
            return zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(clip.sources[0], clip.step, kSize, planes.data(),
                                                          steps.data(), rotation);
        });
        row("postproc/planar to 4:2:0" + suffix, [=] {
            // The first three frames of the clip stand in for the three source planes, and `steps`
            // serves both sides.
            return zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(clip.sources, steps.data(), kSize, planes.data(), steps.data(),
                                                        rotation);
        });
    }
    // Sized for the largest result: 720x576 reduced by 2 is 360x288, and turned clockwise 288x360,
    // so 360 rows are needed.
    const Picture<uint16_t> rgb(kSize.width / 2, kSize.width / 2);
    for (const int zoom : {2, 4, 8}) {
        row("postproc/RGB reduced by " + std::to_string(zoom), [=] {
            return zyniResizeCCRotate_8u_C2R(clip.sources[0], clip.step, kSize, rgb.data(), rgb.step(), zoom,
                                             zynReduceAverage, zynRgb565, zynRotateClockwise);
        });
    }
}

void addDenoisers(const Clip& clip) {
    for (const int reach : {1, 2}) {
        ZynDenoiseAdaptiveState* made = nullptr;
        // The state is made for one size and reach, and the filter call below passes the same
        // values.
        zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(&made, kSize, {reach, reach});
        const std::shared_ptr<ZynDenoiseAdaptiveState> state(made, zyniFilterDenoiseAdaptiveFree_8u_C1);
        row("postproc/denoise adaptive, reach " + std::to_string(reach), [=] {
            return zyniFilterDenoiseAdaptive_8u_C1R(clip.sources, clip.step, clip.out.data(), clip.step, kSize, &kWhole,
                                                    {reach, reach}, 8, zynDenoiseBothWindows, state.get());
        });
    }

    ZynDenoiseMosquitoState* made = nullptr;
    zyniFilterDenoiseMosquitoInitAlloc_8u_C1(&made, kSize);
    const std::shared_ptr<ZynDenoiseMosquitoState> state(made, zyniFilterDenoiseMosquitoFree_8u_C1);
    row("postproc/denoise mosquito", [=] {
        return zyniFilterDenoiseMosquito_8u_C1R(clip.sources, clip.step, clip.out.data(), clip.step, kSize, &kWhole,
                                                state.get());
    });

    // Three columns and rows more than the frame, and twice the width for two bytes per pixel in
    // 4:2:2. The smooth and CAST rows all use `work`.
    const Frame work(2 * (kSize.width + 3), kSize.height + 3),
        edges(2 * kSize.width, kSize.height, Shape::noise, 0, 16);
    row("postproc/denoise smooth", [=] {
        return zyniFilterDenoiseSmooth_8u_C1R(clip.sources[0], clip.step, clip.out.data(), clip.step, kSize, &kWhole, 8,
                                              work.data());
    });
    for (const bool interleaved : {false, true}) {
        // Both functions must have the same signature, since one variable holds either.
        const auto denoise = interleaved ? zyniFilterDenoiseCASTYUV422_8u_C2R : zyniFilterDenoiseCAST_8u_C1R;
        row(interleaved ? "postproc/denoise CAST, 4:2:2" : "postproc/denoise CAST", [=] {
            return denoise(clip.sources[1], clip.sources[0], clip.step, edges.data(), edges.step(), kSize,
                           clip.out.data(), clip.step, work.data(), nullptr);
        });
    }
}

const Registration rows([] {
    // Built when the registration runs rather than as a global. It dies with this lambda, so the
    // rows keep copies.
    const Clip clip;
    addDeinterlacers(clip);
    addConversions(clip);
    addDenoisers(clip);
});

}  // namespace
}  // namespace zyn::bench
