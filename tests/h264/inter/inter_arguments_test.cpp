/*
 * Checks which arguments the interpolation, weighting and border exports refuse, and in what
 * order. Adapters turn the various signatures into one callable that takes a common set of
 * arguments, and a table lists for each export its pointers, served sizes, fraction range and
 * checked steps. One test tries sizes outside the served set, another stacks faults to fix the
 * order of the checks. Exports with rules of their own have separate tests at the end.
 */
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The arguments of all the exports. As they stand here, every export takes them.
struct Arguments {
    // One block stands behind all the pointers. It must outlive the arguments, which hold just its
    // address.
    Untouched* memory;
    ZynSize size{8, 8};
    int32_t dx = 1, dy = 1;
    // In order: first source, second source, destination.
    std::array<int32_t, 3> steps{32, 32, 32};
    int nullPointer = -1;  // sources are 0 and 1, destinations 2 and 3

    template <class Sample>
    Sample* pointer(int index) const {
        return index == nullPointer ? nullptr : static_cast<Sample*>(*memory);
    }
    uint8_t* bytes(int index) const { return pointer<uint8_t>(index); }
    uint16_t* words(int index) const { return pointer<uint16_t>(index); }

    // The overloads let withRecord fill a record chosen by its type alone. Each assigns the whole
    // record, which may be uninitialized before.
    void fill(ZynBlockInterpolationParams& params) const {
        params = {{bytes(0), bytes(1)}, steps[0], {bytes(2), bytes(3)}, steps[2], {32, 32}, size, 0, 0, dx, dy};
    }
    void fill(ZynBlockInterpolationParams16u& params) const {
        params = {{words(0), words(1)}, steps[0], {words(2), words(3)}, steps[2], {32, 32}, size, 0, 0, dx, dy, 10};
    }
    void fill(ZynFrameInterpolationParams16u& params) const {
        params = {words(0), steps[0], words(2), steps[2], dx, dy, size, 10};
    }
    void fill(ZynBiPredictionParams16u& params) const {
        params = {words(0), steps[0], words(1), steps[1], words(2), steps[2], size, 10};
    }
};
using In = const Arguments&;
using Call = std::function<ZynStatus(In)>;

// An export that takes a record; whatever follows the record is 1.
template <class Params, class... Rest>
Call withRecord(ZynStatus (*function)(const Params*, Rest...)) {
    return [function](In a) {
        // The null record is tried on every use of the adapter, so the tests below cover it
        // without a case of their own.
        EXPECT_EQ(function(nullptr, Rest{1}...), zynStatusNullPointer);
        Params params;
        a.fill(params);
        return function(&params, Rest{1}...);
    };
}

Call frameForm(decltype(&zyniInterpolateLuma_H264_8u_C1R) function) {
    return [function](In a) { return function(a.bytes(0), a.steps[0], a.bytes(2), a.steps[2], a.dx, a.dy, a.size); };
}

// The 1 between the fractions and the size is a fixed extra argument of the top and bottom
// exports.
Call edgeForm(decltype(&zyniInterpolateLumaTop_H264_8u_C1R) function) {
    return [function](In a) { return function(a.bytes(0), a.steps[0], a.bytes(2), a.steps[2], a.dx, a.dy, 1, a.size); };
}

Call oneWay(decltype(&zyniUniDirWeightBlock_H264_8u_C1R) function) {
    return [function](In a) { return function(a.bytes(2), a.steps[2], 1, 1, 1, a.size); };
}

bool among(int side, std::initializer_list<int> sides) { return std::count(sides.begin(), sides.end(), side) != 0; }
bool tallLuma(int w, int h) { return among(w, {4, 8, 16}) && h > 0 && h % 4 == 0; }
bool luma(int w, int h) { return tallLuma(w, h) && h <= 16; }
// The last two conditions bar sides that differ by more than a factor of two: 8x16 is served, 4x16
// is not.
bool partition(int w, int h) { return among(w, {4, 8, 16}) && among(h, {4, 8, 16}) && w <= 2 * h && h <= 2 * w; }
bool deepLumaBlock(int w, int h) { return among(w, {4, 8, 12, 16}) && among(h, {4, 8, 12, 16}); }
// Above width 2, the height must be a multiple of half the width: 4x6 is served, 8x6 is not.
// Testing h > 0 first keeps out zero and negative multiples.
bool tallChroma(int w, int h) { return w == 2 ? among(h, {2, 4, 8}) : among(w, {4, 8}) && h > 0 && h % (w / 2) == 0; }
bool chroma(int w, int h) { return tallChroma(w, h) && h <= 16; }
bool deepChromaBlock(int w, int h) { return among(w, {2, 4, 6, 8, 10, 12, 14}) && h > 0 && h % 2 == 0; }
bool powersOfTwo(int w, int h) { return among(w, {2, 4, 8, 16}) && among(h, {2, 4, 8, 16}); }
bool upTo16(int w, int h) { return w >= 2 && w <= 16 && h >= 2 && h <= 16; }

struct Checks {
    const char* name;
    Call call;
    // Indices as in nullPointer. An in-place export lists its plane as 2, because its adapter
    // takes it from there.
    std::vector<int> pointers;
    bool (*serves)(int width, int height);
    // dx and dy must be from 0 to below this. With 0 the export is expected to ignore them, even
    // if its record carries them.
    int fractions = 0;
    // Indices into Arguments::steps. Adapters that pass a literal 32 leave this empty, since
    // changing the array would not reach the export.
    std::vector<int> steps = {};  // those that must be at least the width
    // A floor that holds for narrow blocks too: with 8, a block of width 4 still needs a step of
    // 8.
    int smallestStep = 0;         // in its place
};

const Checks kChecks[] = {
    {"luma", frameForm(zyniInterpolateLuma_H264_8u_C1R), {0, 2}, tallLuma, 4},
    {"luma top", edgeForm(zyniInterpolateLumaTop_H264_8u_C1R), {0, 2}, luma, 4},
    {"luma bottom", edgeForm(zyniInterpolateLumaBottom_H264_8u_C1R), {0, 2}, luma, 4},
    {"luma block", withRecord(zyniInterpolateLumaBlock_H264_8u_P1R), {0, 2}, luma},
    {"deep luma", withRecord(zyniInterpolateLuma_H264_16u_C1R), {0, 2}, partition, 4, {0, 2}},
    {"deep luma top", withRecord(zyniInterpolateLumaTop_H264_16u_C1R), {0, 2}, partition, 4, {0, 2}},
    {"deep luma bottom", withRecord(zyniInterpolateLumaBottom_H264_16u_C1R), {0, 2}, partition, 4, {0, 2}},
    {"deep luma block", withRecord(zyniInterpolateLumaBlock_H264_16u_P1R), {0, 2}, deepLumaBlock},
    {"chroma", frameForm(zyniInterpolateChroma_H264_8u_C1R), {0, 2}, tallChroma, 8},
    {"interleaved",
     [](In a) {
         return zyniInterpolateChroma_H264_8u_C2P2R(a.bytes(0), 32, a.bytes(2), a.bytes(3), 32, a.dx, a.dy, a.size);
     },
     {0, 2, 3},
     chroma,
     8},
    {"chroma top", edgeForm(zyniInterpolateChromaTop_H264_8u_C1R), {0, 2}, chroma, 8},
    {"chroma bottom", edgeForm(zyniInterpolateChromaBottom_H264_8u_C1R), {0, 2}, chroma, 8},
    {"chroma block", withRecord(zyniInterpolateChromaBlock_H264_8u_P2R), {0, 1, 2, 3}, chroma},
    {"interleaved block", withRecord(zyniInterpolateChromaBlock_H264_8u_C2P2R), {0, 2, 3}, chroma},
    {"deep chroma", withRecord(zyniInterpolateChroma_H264_16u_C1R), {0, 2}, powersOfTwo, 8, {0, 2}, 8},
    {"deep chroma top", withRecord(zyniInterpolateChromaTop_H264_16u_C1R), {0, 2}, powersOfTwo, 8, {0, 2}, 8},
    {"deep chroma bottom", withRecord(zyniInterpolateChromaBottom_H264_16u_C1R), {0, 2}, powersOfTwo, 8, {0, 2}, 8},
    {"deep chroma block", withRecord(zyniInterpolateChromaBlock_H264_16u_P2R), {0, 1, 2, 3}, deepChromaBlock},
    {"average, one step",
     [](In a) {
         return zyniInterpolateBlock_H264_8u_P2P1R(a.bytes(0), a.bytes(1), a.bytes(2), a.size.width, a.size.height, 32);
     },
     {0, 1, 2},
     upTo16},
    {"average",
     [](In a) {
         return zyniInterpolateBlock_H264_8u_P3P1R(a.bytes(0), a.bytes(1), a.bytes(2), a.size.width, a.size.height, 32,
                                                   32, 32);
     },
     {0, 1, 2},
     upTo16},
    {"deep average", withRecord(zyniBidir_H264_16u_P2P1R), {0, 1, 2}, upTo16},
    {"explicit, one source step",
     [](In a) {
         return zyniBiDirWeightBlock_H264_8u_P2P1R(a.bytes(0), a.bytes(1), a.bytes(2), a.steps[0], a.steps[2], 1, 1, 1,
                                                   1, 1, a.size);
     },
     {0, 1, 2},
     powersOfTwo,
     0,
     {0, 2}},
    {"explicit",
     [](In a) {
         return zyniBiDirWeightBlock_H264_8u_P3P1R(a.bytes(0), a.bytes(1), a.bytes(2), a.steps[0], a.steps[1],
                                                   a.steps[2], 1, 1, 1, 1, 1, a.size);
     },
     {0, 1, 2},
     powersOfTwo,
     0,
     {0, 1, 2}},
    {"implicit, one source step",
     [](In a) {
         return zyniBiDirWeightBlockImplicit_H264_8u_P2P1R(a.bytes(0), a.bytes(1), a.bytes(2), a.steps[0], a.steps[2],
                                                           1, 1, a.size);
     },
     {0, 1, 2},
     powersOfTwo,
     0,
     {0, 2}},
    {"deep explicit", withRecord(zyniBidirWeight_H264_16u_P2P1R), {0, 1, 2}, powersOfTwo, 0, {0, 1, 2}},
    {"deep implicit", withRecord(zyniBidirWeightImplicit_H264_16u_P2P1R), {0, 1, 2}, powersOfTwo, 0, {0, 1, 2}},
    {"one-way", oneWay(zyniUniDirWeightBlock_H264_8u_C1R), {2}, powersOfTwo, 0, {2}},
    {"one-way, second name", oneWay(zyniUniDirWeightBlock_H264_8u_C1IR), {2}, powersOfTwo, 0, {2}},
    {"deep one-way",
     [](In a) { return zyniUnidirWeight_H264_16u_IP2P1R(a.words(2), a.steps[2], 1, 1, 1, a.size, 10); },
     {2},
     powersOfTwo,
     0,
     {2}},
    {"weighted average",
     [](In a) { return zyniWeightedAverage_H264_8u_C1IR(a.bytes(0), a.bytes(2), a.steps[2], 1, 1, 1, 1, a.size); },
     {0, 2},
     powersOfTwo,
     0,
     {2}},
};

TEST(H264InterArguments, SizesThatAreNotServed) {
    // 0x10008 would look like a valid 8 if a side were cut to 16 bits.
    std::vector<int> sides = {INT32_MIN, -16, -4, -2, 24, 28, 32, 34, 36, 40, 48, 0x10008, INT32_MAX};
    for (int side = -1; side <= 20; ++side) sides.push_back(side);
    for (const Checks& checks : kChecks) {
        Untouched memory;
        Arguments arguments{&memory};
        // Steps are checked before the size, so they must be wide enough for a width of INT32_MAX.
        // Otherwise a step error would hide the size error.
        arguments.steps.fill(INT32_MAX);
        for (const int width : sides) {
            for (const int height : sides) {
                // Served sizes are skipped because the export would go on to access the memory.
                if (checks.serves(width, height)) continue;
                arguments.size = {width, height};
                ASSERT_EQ(checks.call(arguments), zynStatusSizeError) << checks.name << ", " << width << "x" << height;
            }
        }
    }
}

// Each fault comes on top of those that are checked after it.
TEST(H264InterArguments, PointersThenStepsThenFractionsThenSize) {
    for (const Checks& checks : kChecks) {
        SCOPED_TRACE(checks.name);
        Untouched memory;
        Arguments arguments{&memory};
        // No row of the table serves 4x1, so the size stays wrong throughout the test.
        arguments.size = {4, 1};
        // The last pair leaves dy out of range for the step and pointer checks that follow. Where
        // fractions is 0, the size error must come through.
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {checks.fractions, 0}, {0, checks.fractions}}) {
            arguments.dx = dx;
            arguments.dy = dy;
            EXPECT_EQ(checks.call(arguments), checks.fractions ? zynStatusBadArgument : zynStatusSizeError);
        }
        for (const int index : checks.steps) {
            // The second value is one below the limit: 3 for width 4, or 7 where the floor is 8.
            for (const int step : {-16, std::max(checks.smallestStep, arguments.size.width) - 1}) {
                // Resetting the steps leaves a single bad one at a time. The last bad step then
                // remains while the pointers are checked.
                arguments.steps.fill(32);
                arguments.steps[index] = step;
                EXPECT_EQ(checks.call(arguments), zynStatusStepError) << "step " << index;
            }
        }
        for (const int index : checks.pointers) {
            // Replacing the index restores the previous pointer, so exactly one is null in each
            // call.
            arguments.nullPointer = index;
            EXPECT_EQ(checks.call(arguments), zynStatusNullPointer) << "pointer " << index;
        }
    }
}

// Empty and negative sizes succeed here without touching the memory, and the zero steps draw no
// error. The other weighting exports report such sizes.
TEST(H264InterArguments, ImplicitWeightsWithThreeStepsCheckOnlyPointers) {
    expectNullsRefused(zyniBiDirWeightBlockImplicit_H264_8u_P3P1R);
    Untouched memory;
    for (const ZynSize size : {ZynSize{0, 4}, {4, 0}, {-4, 4}, {4, -4}, {INT32_MIN, 1}})
        EXPECT_EQ(zyniBiDirWeightBlockImplicit_H264_8u_P3P1R(memory, memory, memory, 0, 0, 0, 99, 99, size),
                  zynStatusOk);
}

TEST(H264InterArguments, Borders) {
    expectNullsRefused(zyniExpandPlane_H264_8u_C1R);
    Untouched memory;
    // Widths and heights must be positive, heights even and borders not negative. The structure 3
    // is invalid as well, so these cases also show that the size is checked first.
    for (const auto& [width, height, pels] :
         {std::tuple{0, 2, 0}, {-1, 2, 1}, {4, 3, 0}, {4, 0, 1}, {4, -2, 1}, {4, 2, -1}})
        EXPECT_EQ(zyniExpandPlane_H264_8u_C1R(memory, width, height, 32, pels, 3), zynStatusSizeError);
    // Without a border there is nothing to write, and the structure 7 goes unexamined. With a
    // border of 1, a bad structure is refused.
    EXPECT_EQ(zyniExpandPlane_H264_8u_C1R(memory, 4, 2, 32, 0, 7), zynStatusOk);
    EXPECT_EQ(zyniExpandPlane_H264_8u_C1R(memory, 4, 2, 32, 1, 3), zynStatusBadArgument);
}

}  // namespace
}  // namespace zyn::test
