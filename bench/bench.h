// The frame of the benchmarks. Each file adds its rows with `const Registration rows([] { row(...); ... });`.
#pragma once

#include <benchmark/benchmark.h>
#include <zynvc.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/random.h"

namespace zyn::bench {

using test::Random;
using test::Shape;

struct Registration {
    explicit Registration(void (*addRows)()) { addRows(); }
};

// Times `call`, which returns the status of the export that it calls.
template <class Call>
void row(const std::string& name, Call call) {
    benchmark::RegisterBenchmark(name.c_str(), [call](benchmark::State& state) mutable {
        ZynStatus statuses = zynStatusOk;
        for ([[maybe_unused]] auto iteration : state) statuses |= call();
        if (statuses != zynStatusOk) state.SkipWithError("the call failed");
    });
}

// Samples with a margin all round. Copies share them, so a row can capture a picture by value.
template <class Sample>
class Picture {
public:
    static constexpr int kMargin = 32;

    explicit Picture(int width = 64, int height = 64, Shape shape = Shape::smooth, int64_t lowest = 0,
                     int64_t highest = 255)
        : pitch_(width + 2 * kMargin),
          samples_(std::make_shared<std::vector<Sample>>(
              Random(nextSeed()).values<Sample>(pitch_, height + 2 * kMargin, shape, lowest, highest))),
          origin_(samples_->data() + kMargin * pitch_ + kMargin) {}

    Sample* data(int x = 0, int y = 0) const { return origin_ + y * pitch_ + x; }
    int32_t stepInSamples() const { return pitch_; }
    int32_t step() const { return pitch_ * int32_t{sizeof(Sample)}; }

private:
    static uint64_t nextSeed() {
        static uint64_t seed = 0;
        return ++seed;
    }

    int32_t pitch_;
    std::shared_ptr<std::vector<Sample>> samples_;
    Sample* origin_;
};

}  // namespace zyn::bench
