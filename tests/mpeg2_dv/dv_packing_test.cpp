/*
 * Compares the converters from DV blocks to packed 4:2:2 pictures with a model that computes one
 * output byte at a time. A Form pairs a converter with its chroma shape and zoom and derives the
 * picture size and the expected bytes from them. A Conversion owns random macroblocks and zeroed
 * pictures, runs the converter once and compares all of the pictures, so output in a macroblock
 * that had to be left alone shows up too. The tests run the table of forms through this, first
 * with valid pointers and then with null ones; the DV100 converter has a model of its own.
 */
#include <bit>
#include <functional>

#include "tests/mpeg2_dv/blocks.h"

namespace zyn::test {
namespace {

// The shape settles the luma layout as well: four blocks in a row for wide411, two rows of two for
// edge411 and square420, and one row of two for wide422.
enum Chroma { wide411, edge411, square420, wide422 };
constexpr int kFrom4x4 = 0;  // in place of a zoom factor

using Convert = std::function<ZynStatus(const int16_t* const*, uint8_t* const*, int32_t)>;

// Gives a converter of one macroblock the signature of the others. A null array is passed on as a
// null pointer, so the null tests work for both kinds.
Convert single(ZynStatus (*convert)(const int16_t*, uint8_t*, int32_t)) {
    return [=](auto from, auto to, int32_t step) { return convert(from ? *from : nullptr, to ? *to : nullptr, step); };
}

// For converters without a step argument: their output is one row high, so the step has nothing to
// act on.
Convert oneRow(ZynStatus (*convert)(const int16_t* const*, uint8_t* const*)) {
    return [=](auto from, auto to, int32_t) { return convert(from, to); };
}

struct Form {
    Chroma shape;
    int zoom;
    Convert convert;

    // Output pixels along one edge of a luma block: 8, 4, 2 or 1 for zoom 1, 2, 4 or 8.
    int side() const { return zoom == kFrom4x4 ? 4 : 8 / zoom; }
    int width() const { return side() * (shape == wide411 ? 4 : 2); }
    int height() const { return side() * (shape == edge411 || shape == square420 ? 2 : 1); }
    int macroblocks() const { return shape == edge411 ? 1 : 5; }
    // The source buffer ends after these samples of block 5, so a converter that reads more of
    // that block than its form needs leaves the buffer.
    int lastBlockSamples() const { return zoom == kFrom4x4 ? 16 : zoom == 8 ? 1 : 64; }

    // The order of the additions is part of the result, because all shapes but wide422 saturate at
    // each step. Within a column 20000 + 20000 - 20000 gives 32767 - 20000 = 12767. Columns 0 and
    // 2 are then joined, as are 1 and 3, before the two halves meet. At most four columns are
    // supported.
    int mean(const int16_t* block, int top, int rows, int left, int columns) const {
        int sums[4] = {};
        for (int i = 0; i < rows * columns; ++i) {
            int& sum = sums[i % columns];
            sum += block[8 * (top + i / columns) + left + i % columns];
            if (shape != wide422) sum = saturate16(sum);
        }
        // This division rounds towards zero and the shift below rounds down: a sum of -3 over four
        // samples gives 0 here, but -1 there.
        if (shape == wide422) return (sums[0] + sums[1] + sums[2] + sums[3]) / (rows * columns);
        return saturate16(saturate16(sums[0] + sums[2]) + saturate16(sums[1] + sums[3])) >>
               std::countr_zero(unsigned(rows * columns));
    }

    int luma(const int16_t* blocks, int x, int y) const {
        // The two luma blocks of wide422 are blocks 0 and 2 of the macroblock; 1 and 3 are not
        // read. Chroma sits in blocks 4 and 5 for all shapes.
        const int16_t* block = blocks + 64 * (shape == wide422 ? x / side() * 2 : x / side() + y / side() * 2);
        if (zoom == kFrom4x4) return block[y % 4 * 4 + x % 4];
        return zoom == 8 ? block[0] : mean(block, y % side() * zoom, zoom, x % side() * zoom, zoom);
    }

    // `pair` counts pairs of output pixels, which share one chroma value, and y is the output row.
    int chroma(const int16_t* block, int pair, int y) const {
        if (zoom == 8) return block[0];
        if (shape == wide422)
            return zoom == kFrom4x4 ? block[4 * y + pair] : mean(block, zoom * y, zoom, zoom * pair, zoom);
        if (shape == square420) {
            if (zoom == kFrom4x4) return block[y / 2 * 4 + pair];
            // Rows keep their parity, as interlaced fields need: output rows 0 to 3 read chroma
            // rows 0, 1, 0, 1, and rows 4 to 7 read 2, 3, 2, 3.
            if (zoom == 1) return block[8 * (y / 4 * 2 + y % 2) + pair];
            return mean(block, zoom == 2 ? y / 2 * 2 : 2 * y, 2, zoom * pair, zoom);
        }
        // In edge411 the left half of a chroma block serves the upper luma blocks and the right
        // half the lower ones. For wide411 `lower` stays 0.
        const int lower = y / side(), row = y % side();
        if (zoom == kFrom4x4) return block[4 * row + 2 * lower + pair / 2];
        if (zoom > 1) return mean(block, zoom * row, zoom, 4 * lower + zoom / 2 * pair, zoom / 2);
        const int16_t* sample = block + 8 * row + 4 * lower + pair / 2;
        // A sample covers two pairs. The odd pair takes the mean with the next sample, so 10 and
        // 13 give 11, except at the right edge, where no next sample belongs to the row and the
        // last one is repeated.
        return pair % 2 && 2 * pair + 2 < width() ? saturate16(sample[0] + sample[1]) >> 1 : sample[0];
    }

    int byte(const int16_t* blocks, int x, int y) const {
        // Even bytes are luma. Of the odd ones, the first in a group of four comes from block 5
        // and the second from block 4.
        const int sample = x % 2 ? chroma(blocks + 64 * (x % 4 == 1 ? 5 : 4), x / 4, y) : luma(blocks, x / 2, y);
        return std::clamp(sample + 128, 0, 255);
    }
};

const Form kForms[] = {
    {wide411, 1, zyniYCrCb411ToYCbCr422_5MBDV_16s8u_P3C2R},
    {edge411, 1, single(zyniYCrCb411ToYCbCr422_EdgeDV_16s8u_P3C2R)},
    {square420, 1, zyniYCrCb420ToYCbCr422_5MBDV_16s8u_P3C2R},
    {wide422, 1, zyniYCrCb422ToYCbCr422_5MBDV_16s8u_P3C2R},
    {wide411, kFrom4x4, zyniYCrCb411ToYCbCr422_16x4x5MB_DV_16s8u_P3C2R},
    {edge411, kFrom4x4, single(zyniYCrCb411ToYCbCr422_8x8MB_DV_16s8u_P3C2R)},
    {square420, kFrom4x4, zyniYCrCb420ToYCbCr422_8x8x5MB_DV_16s8u_P3C2R},
    {wide422, kFrom4x4, zyniYCrCb422ToYCbCr422_8x4x5MB_DV_16s8u_P3C2R},
    {wide411, 2, zyniYCrCb411ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R},
    {edge411, 2, single(zyniYCrCb411ToYCbCr422_ZoomOut2_EdgeDV_16s8u_P3C2R)},
    {square420, 2, zyniYCrCb420ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R},
    {wide422, 2, zyniYCrCb422ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R},
    {wide411, 4, zyniYCrCb411ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R},
    {edge411, 4, single(zyniYCrCb411ToYCbCr422_ZoomOut4_EdgeDV_16s8u_P3C2R)},
    {square420, 4, zyniYCrCb420ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R},
    {wide422, 4, zyniYCrCb422ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R},
    {wide411, 8, oneRow(zyniYCrCb411ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R)},
    {edge411, 8, single(zyniYCrCb411ToYCbCr422_ZoomOut8_EdgeDV_16s8u_P3C2R)},
    {square420, 8, zyniYCrCb420ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R},
    {wide422, 8, oneRow(zyniYCrCb422ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R)},
};

// Macroblocks, each with a picture of its own that starts as zeros.
struct Conversion {
    Conversion(const Form& form, Random& random) : form(form) {
        const Layout layout = random.pick(kLayouts);
        for (int m = 0; m < form.macroblocks(); ++m) {
            // Sums of the extremes saturate and then cancel, which shows the order of the additions.
            const int bound = random.pick({140, 300, 20000, 32767});
            blocks.emplace_back(5 * 64 + form.lastBlockSamples(), layout);
            blocks[m].fill(random, bound > 300 ? Shape::extremes : Shape::noise, -bound, bound);
            pictures.emplace_back(2 * form.width(), form.height(), layout);
            // These addresses are taken while the vectors still grow, so a buffer or plane must
            // keep its storage when it is moved.
            sources.push_back(blocks[m].data());
            destinations.push_back(pictures[m].data());
        }
    }

    // Bit m of `written` tells whether macroblock m is to be converted.
    void expect(ZynStatus status, int written) const {
        SCOPED_TRACE(testing::Message() << "shape " << form.shape << ", zoom " << form.zoom);
        EXPECT_EQ(form.convert(sources.data(), destinations.data(), pictures[0].step()), status);
        for (int m = 0; m < form.macroblocks(); ++m)
            EXPECT_TRUE(matches(
                pictures[m], [&](int x, int y) { return written >> m & 1 ? form.byte(blocks[m].data(), x, y) : 0; }));
    }

    const Form& form;
    std::vector<Buffer<int16_t>> blocks;
    std::vector<Plane<uint8_t>> pictures;
    std::vector<const int16_t*> sources;
    std::vector<uint8_t*> destinations;
};

TEST(DvPacking, MatchesModel) {
    Random random;
    for (const Form& form : kForms)
        for (int round = 0; round < 100 / form.macroblocks() && !HasFailure(); ++round)
            Conversion(form, random).expect(zynStatusOk, 0b11111);
}

TEST(DvPacking, NullsStopSkipOrFail) {
    Random random;
    for (const Form& form : kForms) {
        Conversion noSource(form, random), noDestination(form, random);
        EXPECT_EQ(form.convert(nullptr, noSource.destinations.data(), 64), zynStatusNullPointer);
        EXPECT_EQ(form.convert(noSource.sources.data(), nullptr, 64), zynStatusNullPointer);
        if (form.shape == edge411) continue;
        // Entry 2 is null, so macroblocks 0 and 1 must be converted in any case. What follows
        // depends on the form: a null source ends the wide411 conversions early with success,
        // except at zoom 8, where it is an error. A null destination is an error too, but wide411
        // at zoom 8 passes over it and goes on with 3 and 4.
        noSource.sources[2] = nullptr;
        noDestination.destinations[2] = nullptr;
        const bool stops = form.shape == wide411 && form.zoom != 8, skips = form.shape == wide411 && form.zoom == 8;
        noSource.expect(stops ? zynStatusOk : zynStatusNullPointer, 0b00011);
        noDestination.expect(skips ? zynStatusOk : zynStatusNullPointer, skips ? 0b11011 : 0b00011);
    }
}

TEST(DvPacking, Dv100HalvesUpToANullEntry) {
    expectNullsRefused(zyniYCrCb422ToYCbCr422_10HalvesMB16x8_DV100_16s8u_P3C2R);
    Random random;
    for (const int halves : {10, 7}) {
        // One row of the plane is one block of 64 samples: five macroblocks of eight blocks.
        const auto blocks = randomPlane<int16_t>(random, {0, 0, 64, 40}, {}, Shape::noise, -140, 140);
        const Plane<uint8_t> picture(32, 8 * halves, random.pick(kLayouts));
        uint8_t* destinations[10] = {};
        for (int i = 0; i < halves; ++i) destinations[i] = picture.data(0, 8 * i);
        EXPECT_EQ(zyniYCrCb422ToYCbCr422_10HalvesMB16x8_DV100_16s8u_P3C2R(blocks.data(), destinations, picture.step()),
                  halves == 10 ? zynStatusOk : zynStatusNullPointer);
        EXPECT_TRUE(matches(picture, [&](int x, int y) {
            // Two halves share a macroblock. At x = 17, y = 8 the lower half reads block 6 + 1 =
            // 7, sample 17 / 4 = 4 of its first row.
            const int half = y / 8 % 2, block = x % 2 == 0 ? 2 * half + x / 16 : (x % 4 == 1 ? 6 : 4) + half;
            return std::clamp(blocks(y % 8 * 8 + (x % 2 ? x / 4 : x / 2 % 8), y / 16 * 8 + block) + 128, 0, 255);
        }));
    }
}

}  // namespace
}  // namespace zyn::test
