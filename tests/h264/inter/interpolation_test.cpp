/*
 * Checks H.264 luma and chroma interpolation functions against a model that computes one predicted
 * sample at a time. An Export names a function, its filter, form and sizes, and an adapter that
 * turns the common Call record into that function's arguments. checkExports walks such a list over
 * sizes and fractions; checkCall draws the geometry, builds source planes that end where the
 * filter's reach ends, makes the call and compares the destinations with the model. The same
 * clamped ranges shape both the source planes and the model's reads, so the two must change
 * together. The last test replaces random pictures with a pattern built for extreme sums.
 */
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The model: ITU-T H.264, 8.4.2.2, a sample at a time.

using Reference = std::function<int(int x, int y)>;

// Weighs six neighbours by 1, -5, 20, 20, -5 and 1; the wanted half position lies between value(0)
// and value(1). The weights add up to 32 and the sum is returned unscaled, so callers shift by 5
// bits after one pass and by 10 after two.
template <class Value>
int sixTaps(Value value) {
    return value(-2) - 5 * value(-1) + 20 * value(0) + 20 * value(1) - 5 * value(2) + value(3);
}

// dx and dy count quarters of a sample, 0 to 3. The result is the rounded mean of two samples on
// the half grid; where one alone is wanted, both picks are that same sample and the mean leaves it
// unchanged.
int lumaSample(const Reference& at, int x, int y, int dx, int dy, int largest) {
    const auto across = [&](int row) { return sixTaps([&](int i) { return at(x + i, row); }); };
    const auto down = [&](int column) { return sixTaps([&](int i) { return at(column, y + i); }); };
    // The sample that lies so many halves to the right and below.
    const auto half = [&](int right, int below) {
        // right and below are 0, 1 or 2: a 2 moves on to the next whole sample, a 1 stays with
        // this one. The centre, 1 and 1, is filtered from raw row sums, since rounding or clamping
        // those first would change the result.
        const int column = x + right / 2, row = y + below / 2;
        if (right == 1 && below == 1)
            return std::clamp((sixTaps([&](int i) { return across(y + i); }) + 512) >> 10, 0, largest);
        if (right == 1 || below == 1)
            return std::clamp(((right == 1 ? across(row) : down(column)) + 16) >> 5, 0, largest);
        return at(column, row);
    };
    // With both fractions odd, a half sample between columns is averaged with one between rows,
    // each from the nearer side: dx 3 and dy 1 take half(1, 0) in row y and half(2, 1) in column x
    // + 1.
    if (dx % 2 && dy % 2) return (half(1, dy - 1) + half(dx - 1, 1) + 1) >> 1;
    // Otherwise the two are the neighbours on the half grid, rounded down and up: dx 1 and dy 2
    // average half(0, 1) with half(1, 1), while dx 2 and dy 2 take half(1, 1) twice.
    return (half(dx / 2, dy / 2) + half((dx + 1) / 2, (dy + 1) / 2) + 1) >> 1;
}

// dx and dy count eighths, and the four weights add up to 64: dx 3 and dy 2 give 30, 18, 10 and 6.
// Such a mean cannot leave the range of its inputs, so no clamp is needed.
int chromaSample(const Reference& at, int x, int y, int dx, int dy, int /*largest*/) {
    // A neighbour of weight zero must not be read, because the source plane may end before it:
    // with dx 0 there is no column to the right of the block.
    const auto term = [&](int weight, int column, int row) { return weight ? weight * at(column, row) : 0; };
    return (term((8 - dx) * (8 - dy), x, y) + term(dx * (8 - dy), x + 1, y) + term((8 - dx) * dy, x, y + 1) +
            term(dx * dy, x + 1, y + 1) + 32) >>
           6;
}

struct Filter {
    // fractions is the number of steps from one sample to the next. before and after tell how many
    // samples an axis reads beyond the block on either side when its fraction is not zero.
    int fractions, before, after;
    int (*sample)(const Reference&, int x, int y, int dx, int dy, int largest);
};
constexpr Filter kLuma{4, 2, 3, lumaSample}, kChroma{8, 0, 1, chromaSample};

// One call, in the terms of every form. The sources hold exactly the samples that it may read.
template <class Sample>
struct Call {
    const Sample* source[2];  // sample (0, 0)
    // Steps count samples, not bytes, and one step serves both planes.
    int32_t sourceStep;
    Sample* destination[2];
    int32_t destinationStep;
    ZynSize size, frame;
    int32_t x, y, mvX, mvY, dx, dy, outPixels, bitDepth;
};

// The block lies at (0, 0) except in the block form.
enum class Form { frame, top, bottom, block };
// With two, each destination has a source plane of its own; with interleaved, one source of sample
// pairs is split into two destinations.
enum class Planes { one, two, interleaved };

template <class Sample>
struct Export {
    const char* name;
    Filter filter;
    Form form;
    std::vector<ZynSize> sizes;
    ZynStatus (*call)(const Call<Sample>&);
    Planes planes = Planes::one;
};

// The coordinates that exist along one axis. Clamping to them repeats the edge sample, and the
// input has 64 bits because a position plus a vector can exceed 32.
struct Range {
    int64_t first, last;
    int clamp(int64_t value) const { return int(std::clamp(value, first, last)); }
};

// Draws the picture's edges and the vector, and returns the picture's columns and rows.
template <class Sample>
std::pair<Range, Range> drawGeometry(Random& random, const Export<Sample>& tested, Call<Sample>& call) {
    Range columns{INT32_MIN, INT32_MAX}, rows = columns;
    const int height = call.size.height;
    call.outPixels = random.oneIn(10) ? random.pick({-3000, 3000}) : random.between(-5, height + 5);
    // With outPixels 3, the rows above row 3 repeat it. With -5 the bound lies beyond the filter's
    // reach and changes nothing; with 3000 row 3000 is the one row read. The bottom form mirrors
    // this: height 8 and outPixels 3 make row 4 the last.
    if (tested.form == Form::top) rows.first = call.outPixels;
    if (tested.form == Form::bottom) rows.last = height - 1 - call.outPixels;
    if (tested.form != Form::block) return {columns, rows};

    const auto drawAxis = [&](int side, int32_t& extent, int32_t& position, int32_t& vector) {
        extent = random.between(1, random.oneIn(3) ? side + 6 : 3 * side + 20);
        if (random.oneIn(20)) {
            position = random.pick({INT32_MIN, 0, INT32_MAX});
            // Both addends are multiples of 8, so the fraction already in the vector survives, in
            // quarters or eighths. INT32_MAX - 7 plus the largest fraction, 7, still fits.
            vector += random.pick({INT32_MIN, INT32_MAX - 7});
        } else {
            position = random.between(0, extent);
            // Picks the place where the block shall land, from wholly before the picture to past
            // its end, and works back to the vector. The product adds whole samples, so the
            // fraction stays.
            vector += (random.between(-side - 4, extent + 3) - position) * tested.filter.fractions;
        }
        return Range{0, extent - 1};
    };
    const Range across = drawAxis(call.size.width, call.frame.width, call.x, call.mvX);
    const Range down = drawAxis(height, call.frame.height, call.y, call.mvY);
    // A zero vector falls through here, and so does half of those without a fraction, which are
    // then made zero. Vectors with a fraction return, as dx and dy are the case under test.
    if ((call.mvX != 0 || call.mvY != 0) && (call.dx != 0 || call.dy != 0 || random.oneIn(2))) return {across, down};
    // A zero vector pays no heed to the picture's size.
    call.mvX = call.mvY = 0;
    // The new position may lie outside the frame drawn above. The ranges returned with it have no
    // edges, so the model expects a plain copy of the block.
    call.x = random.between(0, 50);
    call.y = random.between(0, 50);
    return {columns, rows};
}

template <class Sample>
void checkCall(Random& random, const Export<Sample>& tested, ZynSize size, int dx, int dy) {
    const Filter& filter = tested.filter;
    Call<Sample> call{};
    call.size = size;
    call.mvX = call.dx = dx;
    call.mvY = call.dy = dy;
    call.bitDepth = sizeof(Sample) == 1 ? 8 : random.pick({8, 10, 10, 10, 11, 14, 16});
    const int largest = (1 << call.bitDepth) - 1;
    const auto geometry = drawGeometry(random, tested, call);
    const Range columns = geometry.first, rows = geometry.second;
    // Taking the fraction off first makes the division exact for negative vectors too: -7 with dx
    // 1 in quarters gives -2.
    const int64_t x = call.x + (int64_t{call.mvX} - dx) / filter.fractions;
    const int64_t y = call.y + (int64_t{call.mvY} - dy) / filter.fractions;

    const int channels = tested.planes == Planes::interleaved ? 2 : 1;
    // The reach of the filter after clamping: a luma block 8 wide reads columns -2 to 10 at dx 2,
    // thus 13, but 0 to 7 at dx 0. A block wholly outside the picture shrinks to a single edge
    // column or row.
    const int left = columns.clamp(x - (dx ? filter.before : 0)), top = rows.clamp(y - (dy ? filter.before : 0));
    const int right = columns.clamp(x + size.width - 1 + (dx ? filter.after : 0));
    const int bottom = rows.clamp(y + size.height - 1 + (dy ? filter.after : 0));
    const ZynRect readable{left * channels, top, (right - left + 1) * channels, bottom - top + 1};

    // The 16-bit frame forms want positive steps that are not too small.
    const auto drawLayout = [&] {
        return sizeof(Sample) == 1 || tested.form == Form::block ? random.pick(kLayouts)
                                                                 : Layout{random.oneIn(2), random.between(6, 9)};
    };
    const Layout sourceLayout = drawLayout(), destinationLayout = drawLayout();
    // Luma samples keep to the bit depth, since the result is clamped to it. Chroma draws from the
    // whole type, because its mean needs no such limit.
    const int highest = filter.sample == lumaSample ? largest : std::numeric_limits<Sample>::max();
    std::vector<Plane<Sample>> sources, destinations;
    for (int plane = 0; plane < (tested.planes == Planes::one ? 1 : 2); ++plane) {
        if (plane == 0 || channels == 1) {
            sources.push_back(randomPlane<Sample>(random, readable, sourceLayout, random.pick(kShapes), 0, highest));
            call.source[plane] = sources[plane].data();
        }
        destinations.emplace_back(size.width, size.height, destinationLayout);
        call.destination[plane] = destinations[plane].data();
    }
    call.sourceStep = sources[0].stepInSamples();
    call.destinationStep = destinations[0].stepInSamples();

    ASSERT_EQ(tested.call(call), zynStatusOk);
    for (int plane = 0; plane < std::ssize(destinations); ++plane) {
        const Reference at = [&](int i, int j) {
            // The column is clamped before it is scaled, so a repeated edge keeps its channel.
            // Plane 1 reads the odd samples of sources[0] when interleaved, and sources[1]
            // otherwise.
            return sources[plane / channels](columns.clamp(x + i) * channels + plane % channels, rows.clamp(y + j));
        };
        ASSERT_TRUE(
            matches(destinations[plane], [&](int i, int j) { return filter.sample(at, i, j, dx, dy, largest); }))
            << size.width << "x" << size.height << ", fraction " << dx << ", " << dy << ", plane " << plane
            << ", depth " << call.bitDepth << ", area " << readable.width << "x" << readable.height;
    }
}

// Every size at every fraction, `rounds` times.
template <class Sample>
void checkExports(int rounds, std::initializer_list<Export<Sample>> exports) {
    Random random;
    for (const Export<Sample>& tested : exports) {
        SCOPED_TRACE(tested.name);
        const int fractions = tested.filter.fractions;
        // dx runs fastest: for luma, i = 6 means dx 2 and dy 1. A failed ASSERT leaves checkCall
        // alone, so the wrapper around it is what ends these loops.
        for (const ZynSize size : tested.sizes)
            for (int i = 0; i < rounds * fractions * fractions; ++i)
                ASSERT_NO_FATAL_FAILURE(checkCall(random, tested, size, i % fractions, i / fractions % fractions));
    }
}

std::vector<ZynSize> sizes(std::initializer_list<int> widths, std::initializer_list<int> heights,
                           std::vector<ZynSize> others = {}) {
    for (const int width : widths)
        for (const int height : heights) others.push_back({width, height});
    return others;
}

// The function is a template argument, so each instance is a plain function that fits
// Export::call.
template <auto Function>
ZynStatus byArguments(const Call<uint8_t>& c) {
    return Function(c.source[0], c.sourceStep, c.destination[0], c.destinationStep, c.dx, c.dy, c.size);
}

template <auto Function>
ZynStatus byArgumentsAtEdge(const Call<uint8_t>& c) {
    return Function(c.source[0], c.sourceStep, c.destination[0], c.destinationStep, c.dx, c.dy, c.outPixels, c.size);
}

template <auto Function>
ZynStatus byFrameRecord(const Call<uint16_t>& c) {
    const ZynFrameInterpolationParams16u params{c.source[0], c.sourceStep, c.destination[0], c.destinationStep,
                                                c.dx,        c.dy,         c.size,           c.bitDepth};
    // Frame functions take the record alone, the top and bottom ones outPixels as well; the call
    // that does not fit must not be compiled.
    if constexpr (std::is_invocable_v<decltype(Function), decltype(&params)>)
        return Function(&params);
    else
        return Function(&params, c.outPixels);
}

template <auto Function, class Sample>
ZynStatus byVector(const Call<Sample>& c) {
    std::conditional_t<sizeof(Sample) == 1, ZynBlockInterpolationParams, ZynBlockInterpolationParams16u> params{};
    std::copy_n(c.source, 2, params.pSrc);
    std::copy_n(c.destination, 2, params.pDst);
    std::tie(params.srcStep, params.dstStep) = std::tie(c.sourceStep, c.destinationStep);
    std::tie(params.frameSize, params.blockSize) = std::tie(c.frame, c.size);
    std::tie(params.blockX, params.blockY, params.mvX, params.mvY) = std::tie(c.x, c.y, c.mvX, c.mvY);
    if constexpr (sizeof(Sample) == 2) params.bitDepth = c.bitDepth;
    return Function(&params);
}

TEST(H264Interpolation, Luma) {
    const auto served = sizes({4, 8, 16}, {4, 8, 12, 16});
    checkExports<uint8_t>(
        3, {
               {"frame", kLuma, Form::frame, sizes({4, 8, 16}, {36}, served),
                byArguments<zyniInterpolateLuma_H264_8u_C1R>},
               {"top", kLuma, Form::top, served, byArgumentsAtEdge<zyniInterpolateLumaTop_H264_8u_C1R>},
               {"bottom", kLuma, Form::bottom, served, byArgumentsAtEdge<zyniInterpolateLumaBottom_H264_8u_C1R>},
               {"block", kLuma, Form::block, served, byVector<zyniInterpolateLumaBlock_H264_8u_P1R>},
           });
}

TEST(H264Interpolation, DeepLuma) {
    const auto served = sizes({4, 8}, {4, 8}, {{8, 16}, {16, 8}, {16, 16}});
    checkExports<uint16_t>(
        3, {
               {"frame", kLuma, Form::frame, served, byFrameRecord<zyniInterpolateLuma_H264_16u_C1R>},
               {"top", kLuma, Form::top, served, byFrameRecord<zyniInterpolateLumaTop_H264_16u_C1R>},
               {"bottom", kLuma, Form::bottom, served, byFrameRecord<zyniInterpolateLumaBottom_H264_16u_C1R>},
               {"block", kLuma, Form::block, sizes({4, 8, 12, 16}, {4, 8, 12, 16}),
                byVector<zyniInterpolateLumaBlock_H264_16u_P1R>},
           });
}

TEST(H264Interpolation, Chroma) {
    const auto served = sizes({4, 8}, {4, 8, 12, 16}, sizes({4}, {2, 6, 10, 14}, sizes({2}, {2, 4, 8})));
    // Without captures, the lambda converts to the function pointer that Export wants.
    const auto interleaved = [](const Call<uint8_t>& c) {
        return zyniInterpolateChroma_H264_8u_C2P2R(c.source[0], c.sourceStep, c.destination[0], c.destination[1],
                                                   c.destinationStep, c.dx, c.dy, c.size);
    };
    checkExports<uint8_t>(
        1,
        {
            {"frame", kChroma, Form::frame, served, byArguments<zyniInterpolateChroma_H264_8u_C1R>},
            {"tall", kChroma, Form::frame, {{4, 18}, {4, 32}, {8, 36}}, byArguments<zyniInterpolateChroma_H264_8u_C1R>},
            {"interleaved", kChroma, Form::frame, served, interleaved, Planes::interleaved},
            {"top", kChroma, Form::top, served, byArgumentsAtEdge<zyniInterpolateChromaTop_H264_8u_C1R>},
            {"bottom", kChroma, Form::bottom, served, byArgumentsAtEdge<zyniInterpolateChromaBottom_H264_8u_C1R>},
            {"block", kChroma, Form::block, served, byVector<zyniInterpolateChromaBlock_H264_8u_P2R>, Planes::two},
            {"interleaved block", kChroma, Form::block, served, byVector<zyniInterpolateChromaBlock_H264_8u_C2P2R>,
             Planes::interleaved},
        });
}

TEST(H264Interpolation, DeepChroma) {
    const auto served = sizes({2, 4, 8, 16}, {2, 4, 8, 16});
    checkExports<uint16_t>(
        1, {
               {"frame", kChroma, Form::frame, served, byFrameRecord<zyniInterpolateChroma_H264_16u_C1R>},
               {"top", kChroma, Form::top, served, byFrameRecord<zyniInterpolateChromaTop_H264_16u_C1R>},
               {"bottom", kChroma, Form::bottom, served, byFrameRecord<zyniInterpolateChromaBottom_H264_16u_C1R>},
               {"block", kChroma, Form::block, sizes({2, 6, 8, 14}, {2, 14, 16, 38}),
                byVector<zyniInterpolateChromaBlock_H264_16u_P2R>, Planes::two},
           });
}

// Samples that follow the signs of the taps drive the centre sum to its two ends, which random pictures do not reach.
TEST(H264Interpolation, CentreSumsAtTheirExtremes) {
    for (const bool peak : {true, false}) {
        // The negative taps lie at offsets -1 and 2, where (x + 3) % 3 is 2; adding 3 keeps the
        // operand from going below zero. A product of two taps is positive when both or neither
        // are negative, and peak sets just those samples high.
        const auto isHigh = [peak](int x, int y) { return (((x + 3) % 3 == 2) == ((y + 3) % 3 == 2)) == peak; };
        Plane<uint8_t> bytes({-2, -2, 13, 9}), byteResult(8, 4);
        bytes.forEach([&](int x, int y) { bytes(x, y) = isHigh(x, y) ? 255 : 0; });
        ASSERT_EQ(zyniInterpolateLuma_H264_8u_C1R(bytes.data(), bytes.step(), byteResult.data(), 8, 2, 2, {8, 4}),
                  zynStatusOk);
        // The positive products of taps add up to 1864 and the negative ones to 840, so the sums
        // before the shift are 475320 and -214200, and the clamp must act at either end.
        EXPECT_EQ(byteResult(0, 0), peak ? 255 : 0);

        // At 16 bits the sums grow to 122157240 and -55049400, which need 32-bit arithmetic
        // throughout.
        for (const int bitDepth : {10, 16}) {
            const int largest = (1 << bitDepth) - 1;
            Plane<uint16_t> words({-2, -2, 13, 9}), wordResult(8, 4);
            words.forEach([&](int x, int y) { words(x, y) = uint16_t(isHigh(x, y) ? largest : 0); });
            const ZynFrameInterpolationParams16u params{words.data(), 13, wordResult.data(), 8, 2, 2, {8, 4}, bitDepth};
            ASSERT_EQ(zyniInterpolateLuma_H264_16u_C1R(&params), zynStatusOk);
            EXPECT_EQ(wordResult(0, 0), peak ? largest : 0);
        }
    }
}

}  // namespace
}  // namespace zyn::test
