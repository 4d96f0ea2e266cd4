// Buffers that catch a call which strays: they lie flush against a guard page, and finally check their surroundings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/guarded_pages.h"
#include "tests/support/random.h"
#include "zynvc/types.h"

namespace zyn::test {

struct Layout {
    bool flushAtEnd = true;  // else the first byte follows the guard page
    int gap = 0;             // samples between rows; an odd gap also misaligns every row
    bool bottomUp = false;   // the step is negative

    friend std::ostream& operator<<(std::ostream& out, Layout layout) {
        return out << "flush at " << (layout.flushAtEnd ? "end" : "start") << ", gap " << layout.gap
                   << (layout.bottomUp ? ", bottom up" : "");
    }
};
inline constexpr Layout kTopDownLayouts[] = {{true, 0}, {false, 3}, {true, 21}};
inline constexpr Layout kLayouts[] = {{true, 0}, {false, 3}, {true, 21}, {true, 5, true}, {false, 16, true}};

// The samples of `area` and no others. The area may start before the origin, (0, 0), which is what data() points to.
// A copy has the same layout and samples in memory of its own: let the model work on it, then compare the two.
template <class Sample>
class Plane {
public:
    Plane(ZynRect area, Layout layout = {}) : area_(area), layout_(layout), pages_(new GuardedPages(bytes())) {
        std::memset(pages_->begin(), kFiller, size_t(pages_->end() - pages_->begin()));
        fill(0);
    }
    Plane(int width, int height, Layout layout = {}) : Plane({0, 0, width, height}, layout) {}
    Plane(const Plane& other) : Plane(other.area_, other.layout_) { assign(other.values()); }
    Plane(Plane&&) noexcept = default;
    ~Plane() {
        if (pages_) expectSurroundingsIntact();
    }

    Sample* data(int x = 0, int y = 0) const {
        const int row = layout_.bottomUp ? area_.y + area_.height - 1 - y : y - area_.y;
        return lowest() + ptrdiff_t{row} * pitch() + (x - area_.x);
    }
    Sample& operator()(int x, int y) const { return *data(x, y); }

    int32_t stepInSamples() const { return layout_.bottomUp ? -pitch() : pitch(); }
    int32_t step() const { return stepInSamples() * int32_t{sizeof(Sample)}; }
    ZynRect area() const { return area_; }

    // Calls visit(x, y) for every sample.
    template <class Visit>
    void forEach(Visit visit) const {
        for (int y = area_.y; y < area_.y + area_.height; ++y)
            for (int x = area_.x; x < area_.x + area_.width; ++x) visit(x, y);
    }

    void fill(Sample value) {
        forEach([&](int x, int y) { (*this)(x, y) = value; });
    }

    void fill(Random& random, Shape shape, int64_t lowest = std::numeric_limits<Sample>::min(),
              int64_t highest = std::numeric_limits<Sample>::max()) {
        assign(random.values<Sample>(area_.width, area_.height, shape, lowest, highest));
    }

    // Both go row by row.
    void assign(const std::vector<Sample>& samples) {
        size_t i = 0;
        forEach([&](int x, int y) { (*this)(x, y) = samples.at(i++); });
    }

    std::vector<Sample> values() const {
        std::vector<Sample> samples;
        forEach([&](int x, int y) { samples.push_back((*this)(x, y)); });
        return samples;
    }

private:
    static constexpr uint8_t kFiller = 0xA5;

    int pitch() const { return area_.width + layout_.gap; }
    size_t bytes() const { return area_.height ? (size_t(pitch()) * area_.height - layout_.gap) * sizeof(Sample) : 0; }
    Sample* lowest() const {
        return reinterpret_cast<Sample*>(layout_.flushAtEnd ? pages_->end() - bytes() : pages_->begin());
    }

    void expectSurroundingsIntact() {
        for (int y = 0; y < area_.height; ++y)
            std::memset(static_cast<void*>(data(area_.x, area_.y + y)), kFiller, area_.width * sizeof(Sample));
        const uint8_t* all = pages_->begin();
        if (*all != kFiller || std::memcmp(all, all + 1, size_t(pages_->end() - all - 1)) != 0)
            ADD_FAILURE() << "written outside a plane of " << area_.width << "x" << area_.height << ", " << layout_;
    }

    ZynRect area_;
    Layout layout_;
    std::unique_ptr<GuardedPages> pages_;
};

// A plane of one row: a bitstream, a table, a block of coefficients.
template <class Value>
class Buffer : public Plane<Value> {
public:
    explicit Buffer(int size, Layout layout = {}) : Plane<Value>(size, 1, layout) {}
    Buffer(const std::vector<Value>& values, Layout layout = {}) : Buffer(int(values.size()), layout) {
        this->assign(values);
    }

    int size() const { return this->area().width; }
    Value& operator[](ptrdiff_t i) const { return this->data()[i]; }
};

template <class Sample>
Plane<Sample> randomPlane(Random& random, ZynRect area, Layout layout, Shape shape,
                          int64_t lowest = std::numeric_limits<Sample>::min(),
                          int64_t highest = std::numeric_limits<Sample>::max()) {
    Plane<Sample> plane(area, layout);
    plane.fill(random, shape, lowest, highest);
    return plane;
}

// Samples of `depth` bits in any shape and layout.
template <class Sample>
Plane<Sample> randomBlock(Random& random, ZynSize size, int depth = 8 * sizeof(Sample)) {
    const int lowest = std::is_signed_v<Sample> ? -(1 << (depth - 1)) : 0, highest = lowest + (1 << depth) - 1;
    auto block = randomPlane<Sample>(random, {0, 0, size.width, size.height}, random.pick(kLayouts),
                                     random.pick(kShapes), lowest, highest);
    // Flat blocks at opposite ends of the range make every sum peak.
    if (random.oneIn(3)) block.fill(Sample(random.oneIn(2) ? lowest : highest));
    return block;
}

// Whether every sample equals expected(x, y), which may be a model or another plane. Names the first that does not.
template <class Sample, class Expected>
testing::AssertionResult matches(const Plane<Sample>& actual, const Expected& expected) {
    testing::AssertionResult result = testing::AssertionSuccess();
    actual.forEach([&](int x, int y) {
        const auto wanted = expected(x, y);
        if (result && int64_t(actual(x, y)) != int64_t(wanted))
            result = testing::AssertionFailure()
                     << "(" << x << ", " << y << ") is " << +actual(x, y) << ", not " << +wanted;
    });
    return result;
}

}  // namespace zyn::test
