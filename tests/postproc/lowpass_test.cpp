/*
 * Checks the 3x3 and 5x5 box filters for three sample types, on one thread and on several.
 * expectBoxMeans does most of the work: it computes the means plainly, runs the filter under a
 * chosen rounding mode and compares the results. Other tests use calls that must fail, to learn
 * when work is spread over threads and in what order arguments are checked. The last one calls row
 * functions straight from their table.
 */
#include <omp.h>

#include <cmath>

#include "postproc/lowpass/engine.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using namespace postproc;

// Sets the thread count in the shared fake state and puts the old one back at the end of the
// scope, so that later tests are not affected.
class Threads {
public:
    explicit Threads(int count) : before_(std::exchange(fakeCoreState()->threads, count)) {}
    ~Threads() { fakeCoreState()->threads = before_; }

private:
    int before_;
};

// Floats are small whole numbers here, so that their sums are exact in any order.
template <int DataType>
void expectBoxMeans(Random& random, int side, ZynSize size, int channels) {
    using Sample = LowpassSample<DataType>;
    constexpr int kLowest = DataType == kLowpass8u ? 0 : INT16_MIN, kHighest = DataType == kLowpass8u ? 255 : INT16_MAX;
    const int reach = side / 2;
    // Channels are interleaved, so the window grows by reach whole pixels on each side: for side
    // 5, width 7 and 3 channels, x runs from -6 over 33 samples.
    const ZynRect window = {-reach * channels, -reach, (size.width + 2 * reach) * channels, size.height + 2 * reach};
    const auto source =
        randomPlane<Sample>(random, window, random.pick(kTopDownLayouts), random.pick(kShapes), kLowest, kHighest);
    const auto out = randomPlane<Sample>(random, {0, 0, size.width * channels, size.height},
                                         random.pick(kTopDownLayouts), Shape::noise, kLowest, kHighest);
    // Starts out as the destination's noise, so the fourth channel, which the model skips, must be
    // left untouched by the filter. It is filled in before the rounding mode changes.
    const Plane<Sample> expected = out;
    expected.forEach([&](int x, int y) {
        int sum = 0;
        for (int i = 0; i < side * side; ++i)
            sum += int(source(x + (i % side - reach) * channels, y + i / side - reach));
        if (channels == 4 && x % 4 == 3) return;
        // Floats are multiplied by the reciprocal, which can differ from a division in the last
        // bit. Integers go to the nearest, and with divisors of 9 and 25 no mean falls halfway.
        expected(x, y) = DataType == kLowpass32f ? Sample(float(sum) * (1.0f / float(side * side)))
                                                 : Sample(std::lround(double(sum) / (side * side)));
    });

    // Integer results must not depend on the caller's rounding mode, nor change it.
    const uint32_t mode = DataType == kLowpass32f ? _MM_ROUND_NEAREST : _MM_ROUND_TOWARD_ZERO;
    const uint32_t before = ownSetMxcsrMasked(mode, _MM_ROUND_MASK);
    const auto filter = side == 3 ? ownzyniFilterLowpass3x3 : ownzyniFilterLowpass5x5;
    EXPECT_EQ(filter(source.data(), source.step(), out.data(), out.step(), size, DataType, channels), zynStatusOk);
    // Restoring the old mode also returns the one in force after the filter, which shows whether
    // it was preserved.
    EXPECT_EQ(ownSetMxcsrMasked(before, _MM_ROUND_MASK) & _MM_ROUND_MASK, mode);
    EXPECT_TRUE(out.values() == expected.values()) << side << "x" << side << ", type " << DataType << ", " << channels
                                                   << " channels, " << size.width << "x" << size.height;
}

TEST(Lowpass, EveryWindowTypeAndLayout) {
    const Allocator allocator;
    Random random;
    for (const int side : {3, 5}) {
        for (const int channels : {1, 3, 4}) {
            for (const int width : {1, 2, 7, 16, 17, 33}) {
                expectBoxMeans<kLowpass8u>(random, side, {width, random.between(1, 6)}, channels);
                expectBoxMeans<kLowpass16s>(random, side, {width, random.between(1, 6)}, channels);
                expectBoxMeans<kLowpass32f>(random, side, {width, random.between(1, 6)}, channels);
            }
        }
    }
}

TEST(Lowpass, BandsOnSeveralThreadsGiveTheSameMeans) {
    const Allocator allocator;
    const Threads threads(4);
    Random random;
    // The pool's threads keep this mode, which the filter must override in each of them.
#pragma omp parallel num_threads(4)
    if (omp_get_thread_num() > 0) ownSetMxcsrMasked(_MM_ROUND_TOWARD_ZERO, _MM_ROUND_MASK);

    // Heights 1 and 3 give fewer rows than threads, and 403 does not divide evenly by 4.
    for (const int height : {1, 3, 10, 403}) {
        expectBoxMeans<kLowpass8u>(random, 5, {37, height}, 3);
        expectBoxMeans<kLowpass16s>(random, 5, {21, height}, 4);
        expectBoxMeans<kLowpass16s>(random, 5, {21, height}, 1);
        expectBoxMeans<kLowpass32f>(random, 5, {9, height}, 4);
    }

    // Where the runtime grants no team, one thread does it all.
    const int levels = omp_get_max_active_levels();
    omp_set_max_active_levels(0);
    expectBoxMeans<kLowpass8u>(random, 5, {37, 10}, 4);
    omp_set_max_active_levels(levels);
}

// The buffers of this many threads cannot be had, which shows the work that asks for them.
TEST(Lowpass, OnlyHeavyWorkIsSpreadOverThreads) {
    const Allocator allocator;
    const Threads threads(INT32_MAX);
    Untouched memory;
    // No memory means that the call wanted threads: one row is enough for 8-bit with 3 channels or
    // 16-bit with 4, while 16-bit with 1 channel is tried at 400 rows. The calls further down must
    // succeed under the same thread count, so they have to stay on one thread.
    for (const auto& [type, channels, height] :
         {std::tuple{kLowpass8u, 3, 1}, {kLowpass16s, 4, 1}, {kLowpass16s, 1, 400}})
        EXPECT_EQ(ownzyniFilterLowpass5x5(memory, 1, memory, 1, {1, height}, type, channels), zynStatusNoMemory);

    Random random;
    expectBoxMeans<kLowpass8u>(random, 5, {1, 400}, 1);
    expectBoxMeans<kLowpass16s>(random, 5, {1, 399}, 3);
    expectBoxMeans<kLowpass32f>(random, 5, {1, 400}, 4);
}

TEST(Lowpass, EntryChecksAndPicksTheWindow) {
    Untouched memory;
    expectNullsRefused(ownFilterLowpass_8u_C1R);
    // Each call also carries the faults that are checked later, so the answers prove the order:
    // size, then steps, then mask.
    EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 0, memory, 0, {1, 0}, 34), zynStatusSizeError);
    EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 0, memory, 1, {1, 1}, 34), zynStatusStepError);
    EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 1, memory, 0, {1, 1}, 34), zynStatusStepError);
    EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 1, memory, 1, {1, 1}, 34), zynStatusMaskSizeError);

    const Plane<uint8_t> source({-2, -2, 5, 5});
    // The one bright sample is spread over the window: 225 / 9 = 25 and 225 / 25 = 9.
    source(0, 0) = 225;
    for (const auto& [mask, mean] : {std::pair{33, 25}, {55, 9}}) {
        uint8_t out = 0;
        EXPECT_EQ(ownFilterLowpass_8u_C1R(source.data(), source.step(), &out, 1, {1, 1}, mask), zynStatusOk);
        EXPECT_EQ(out, mean);
        EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 1, memory, 1, {INT32_MAX, 1}, mask), zynStatusNoMemory);
        // Declared after the calls above so that they run without it; it ends with each pass of
        // the loop.
        const Allocator allocator(0);
        EXPECT_EQ(ownFilterLowpass_8u_C1R(memory, 1, memory, 1, {1, 1}, mask), zynStatusNoMemory);
    }
}

template <class Sample, class Entry>
void expectRowSums(int slot, int centreWeight, int bias, int lowest, int highest) {
    constexpr int kCount = 19;
    Random random;
    const auto rows = randomPlane<Sample>(random, {0, 0, kCount, 3}, {}, Shape::noise, lowest, highest);
    const Buffer<Entry> sums(kCount);
    ownLowpass3x3RowFuncs[slot](rows.data(), sums.data(), kCount, rows.step());
    EXPECT_TRUE(matches(sums, [&](int x, int) { return rows(x, 0) + centreWeight * rows(x, 1) + rows(x, 2) + bias; }))
        << "slot " << slot;
}

TEST(Lowpass, RowFunctionsThatNoDriverTakes) {
    expectRowSums<uint8_t, uint16_t>(1, 2, 0, 0, 255);
    // The bias keeps the sums from going negative: four times -32768 is -131072, which it brings
    // to 0.
    expectRowSums<int16_t, int32_t>(3, 2, 131072, INT16_MIN, INT16_MAX);
    expectRowSums<float, float>(5, 2, 0, -1000, 1000);
    for (const int slot : {6, 7}) expectRowSums<uint8_t, uint16_t>(slot, 1, 0, 0, 255);
    expectRowSums<int8_t, int16_t>(8, 1, 0, INT8_MIN, INT8_MAX);
}

}  // namespace
}  // namespace zyn::test
