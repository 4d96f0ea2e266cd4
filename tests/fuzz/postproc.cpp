// The filters that have a state, a history or work memory.
#include <bit>

#include "tests/fuzz/picture.h"

namespace zyn::test {
namespace {

// Three consecutive frames, a destination, and a region that usually lies inside them.
struct Scene {
    // Draws one format for all three frames, since the filters take a single step for them.
    explicit Scene(Input& input) : Scene(input, Format(input, anySize(input))) {}

    // After a call that should have written the region, or nothing if it failed.
    void check(ZynStatus status) {
        // After a failure the empty rectangle makes every sample count as outside, so the whole
        // result must still be blank. After a success the samples within the region are not
        // judged.
        require(result.isBlankOutside(status == zynStatusOk ? region : ZynRect{}), "only the region is written");
    }

    ZynSize size;
    ZynRect region;
    // Taken from the region while it is still sound. The constructor may spoil the region
    // afterwards, so a state can be allocated for one size and then be used with another.
    ZynSize regionSize;
    Picture previous, current, next, result;
    // Must be declared after the pictures, because members are initialised in the order of their
    // declaration. The pointers stay valid as long as the scene, which cannot be copied because
    // Picture cannot.
    const uint8_t* frames[3] = {previous.row(), current.row(), next.row()};

private:
    Scene(Input& input, Format format)
        : size(format.size),
          region(Picture::regionOf(size, input)),
          regionSize{region.width, region.height},
          previous(format, input),
          current(format, input),
          next(format, input),
          result({input, size}) {
        // One value in sixteen spoils a single field of the region, which may then be negative,
        // zero or too large for the picture.
        if (input.between(0, 15) == 15)
            *input.pick({&region.x, &region.y, &region.width, &region.height}) = input.usually(-2, 90);
    }
};

}  // namespace

void tryBlend(Input& input) {
    int32_t thresholds[] = {input.usually(0, 255), input.usually(0, 255)};
    double weights[2];
    // A weight is either a fraction such as 51 / 255 = 0.2 or any 64 bits read as a double, which
    // includes NaN, the infinities and huge values.
    for (double& weight : weights)
        weight = input.flag() ? input.between(0, 255) / 255.0 : std::bit_cast<double>(input.any<uint64_t>());
    const int32_t firstField = input.flag(), keptField = input.flag(), copyKept = input.flag();
    Scene scene(input);
    ZynDeinterlaceBlendState* state = nullptr;
    // Odd thresholds or weights may be refused here, and then there is no state to use or free.
    if (zyniDeinterlaceBlendInitAlloc_8u_C1(scene.size, thresholds, weights, &state) != zynStatusOk) return;
    // Works on the whole picture, so the scene's region plays no part and a failure is not
    // accepted.
    requireOk(zyniDeinterlaceBlend_8u_C1(scene.frames, scene.current.step(), scene.result.row(), scene.result.step(),
                                         scene.size, firstField, keptField, copyKept, state));
    requireOk(zyniDeinterlaceBlendFree_8u_C1(state));
}

void tryAdaptive(Input& input) {
    // Limits the usual mask sides, so that small masks are frequent and large ones still occur.
    const int32_t reach = input.pick({1, 2, 4, 48});
    const ZynSize mask = {input.usually(1, reach), input.usually(1, reach)};
    const int32_t threshold = input.usually(0, 256), mode = input.usually(zynDenoiseNoWindow, zynDenoiseBothWindows);
    Scene scene(input);
    ZynDenoiseAdaptiveState* state = nullptr;
    if (zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(&state, scene.regionSize, mask) != zynStatusOk) return;
    scene.check(zyniFilterDenoiseAdaptive_8u_C1R(scene.frames, scene.current.step(), scene.result.row(),
                                                 scene.result.step(), scene.size, &scene.region, mask, threshold, mode,
                                                 state));
    // The state is freed whether or not the filter accepted the region.
    requireOk(zyniFilterDenoiseAdaptiveFree_8u_C1(state));
}

void tryMosquito(Input& input) {
    Scene scene(input);
    ZynDenoiseMosquitoState* state = nullptr;
    // Must succeed, because regionOf gives at least one sample each way: in a width of 10 with x =
    // 3, the region is 1 to 7 wide.
    requireOk(zyniFilterDenoiseMosquitoInitAlloc_8u_C1(&state, scene.regionSize));
    // The same state serves the previous and the current frame, then the current and the next.
    for (const uint8_t* const* pair : {scene.frames, scene.frames + 1})
        scene.check(zyniFilterDenoiseMosquito_8u_C1R(pair, scene.current.step(), scene.result.row(),
                                                     scene.result.step(), scene.size, &scene.region, state));
    requireOk(zyniFilterDenoiseMosquitoFree_8u_C1(state));
}

void trySmooth(Input& input) {
    const int32_t threshold = input.usually(0, 256);
    Scene scene(input);
    // A region that is larger than the picture is refused.
    const int32_t width = std::clamp(scene.region.width, 0, scene.size.width);
    const int32_t height = std::clamp(scene.region.height, 0, scene.size.height);
    // A region of 10 x 6 gets 2 * 13 * 9 = 234 bytes. The clamped sides keep the product positive
    // when the region was spoiled, as a width of -2 counts as 0.
    std::vector<uint8_t> work(size_t(2 * (width + 3) * (height + 3)));
    scene.check(zyniFilterDenoiseSmooth_8u_C1R(scene.current.row(), scene.current.step(), scene.result.row(),
                                               scene.result.step(), scene.size, &scene.region, threshold, work.data()));
}

void tryCast(Input& input) {
    ZynDenoiseCastParams params;
    requireOk(zyniFilterDenoiseCASTInit(&params));
    // Flips bits of the defaults, so a zero byte keeps a default and the other values may take a
    // field out of its range.
    for (uint8_t& field : std::span(reinterpret_cast<uint8_t*>(&params), sizeof params)) field ^= input.any<uint8_t>();
    const bool interleaved = input.flag(), hasPrevious = input.flag(), hasHistory = input.flag();
    const ZynSize size = anySize(input);
    // An interleaved row holds two bytes for each pixel, while the filter still gets the width in
    // pixels.
    const Format format(input, {interleaved ? 2 * size.width : size.width, size.height});
    Picture previous(format, input), current(format, input), edges({input, format.size}, input);
    Picture result({input, format.size});

    // Rounds up to whole blocks. The flipped bits can make a side 0, which must not become a
    // divisor.
    auto blocks = [](int length, int side) { return side ? size_t((length + side - 1) / side) : 0; };
    // For a width of 20 and blocks of 8, the planar form needs 3 entries in a row and the
    // interleaved one 4 * 2 = 8.
    const size_t blocksInRow =
        interleaved ? 4 * blocks(size.width, 2 * params.blockWidth) : blocks(size.width, params.blockWidth);
    auto history = input.values<uint8_t>(blocksInRow * blocks(size.height, params.blockHeight));
    (interleaved ? zyniFilterDenoiseCASTYUV422_8u_C2R : zyniFilterDenoiseCAST_8u_C1R)(
        current.row(), hasPrevious ? previous.row() : nullptr, current.step(), edges.row(), edges.step(), size,
        result.row(), result.step(), hasHistory ? history.data() : nullptr, &params);
}

}  // namespace zyn::test
