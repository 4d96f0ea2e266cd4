/*
 * Runs the transposes and Hadamard transforms on random vectors, and compares each stored lane
 * with a scalar formula for its position.
 */
#include "core/hadamard.h"
#include "core/transpose.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Runs `work` on `Count` rows of noise, and expects model(input, x, y) in lane x of vector y.
template <class Lane, size_t Count, class Work, class Model>
void expectLanes(Work work, Model model) {
    Random random;
    const auto input = randomPlane<Lane>(random, {0, 0, 16 / sizeof(Lane), Count}, {}, Shape::noise);
    const auto output = input;
    storeBlock(output.data(), work(loadBlock<Count>(input.data())));
    // The cast cuts the wide result of a model down to the lane, as wrapping arithmetic does.
    EXPECT_TRUE(matches(output, [&](int x, int y) { return Lane(model(input, x, y)); }));
}

TEST(Simd, TransposesYieldColumnsInOrder) {
    const auto columns = [](const auto& input, int x, int y) {
        // Output lanes are numbered in reading order and run down the input's columns. With 8 rows
        // of 16 bytes, lane 9 of vector 0 is column 1, row 1: a vector then holds two columns.
        const int index = y * input.area().width + x, height = input.area().height;
        return input(index / height, index % height);
    };
    expectLanes<uint8_t, 16>([](auto rows) { return transpose8(rows); }, columns);
    expectLanes<uint8_t, 8>([](auto rows) { return transpose8(rows); }, columns);
    expectLanes<int16_t, 8>([](auto rows) { return transpose16(rows); }, columns);
    expectLanes<int32_t, 4>([](auto rows) { return transpose32(rows); }, columns);
}

TEST(Simd, HadamardIsInNaturalOrder) {
    const auto sums = [](const auto& input, int x, int y) {
        int64_t sum = 0;
        // Row j is subtracted when y & j has an odd number of set bits. For y = 3 that means rows
        // 1 and 2 of the first four.
        for (int j = 0; j < input.area().height; ++j)
            sum += input(x, j) * int64_t{std::popcount(unsigned(y & j)) % 2 ? -1 : 1};
        return sum;
    };
    expectLanes<int16_t, 8>([](auto rows) { return hadamard<Wrapping16>(rows); }, sums);
    expectLanes<int32_t, 4>([](auto rows) { return hadamard<Wrapping32>(rows); }, sums);
}

}  // namespace
}  // namespace zyn::test
