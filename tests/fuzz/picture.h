// Pictures of any size, step and content.
#pragma once

#include <sanitizer/asan_interface.h>

#include "tests/fuzz/fuzzer.h"
#include "tests/support/random.h"

namespace zyn::test {

// Mostly small. Some filters work in strips, so a few are wide enough for several.
inline ZynSize anySize(Input& input) {
    if (input.between(0, 31) == 31) return {input.between(1, 2200), input.between(1, 24)};
    return {input.between(1, 96), input.between(1, 48)};
}

// Pictures of one format have the same step.
struct Format {
    Format(Input& input, ZynSize size) : size(size), gap(input.pick({0, 0, 1, 21})), bottomUp(input.flag()) {}

    int32_t pitch() const { return size.width + gap; }
    int32_t step() const { return bottomUp ? -pitch() : pitch(); }

    ZynSize size;
    int32_t gap;
    bool bottomUp;
};

// The gaps between rows are poisoned too, as far as AddressSanitizer's granules allow.
class Picture {
public:
    static constexpr uint8_t kBlank = 0xA5;

    explicit Picture(Format format)
        : format_(format), bytes_(size_t(format.pitch()) * format.size.height - format.gap, kBlank) {
        for (int y = 1; y < format.size.height; ++y)
            ASAN_POISON_MEMORY_REGION(&bytes_[size_t(y) * format.pitch() - format.gap], format.gap);
    }

    // A background and a few patches, each of its own shape and range: flat areas, textures and the edges between them.
    Picture(Format format, Input& input) : Picture(format) {
        paint({0, 0, format.size.width, format.size.height}, input);
        for (int patches = input.between(0, 2); patches > 0; --patches) paint(regionOf(format.size, input), input);
    }

    Picture(const Picture&) = delete;

    static ZynRect regionOf(ZynSize size, Input& input) {
        const int32_t x = input.between(0, size.width - 1), y = input.between(0, size.height - 1);
        return {x, y, size.width - input.between(x, size.width - 1), size.height - input.between(y, size.height - 1)};
    }

    uint8_t* row(int y = 0) {
        return &bytes_[size_t(format_.bottomUp ? format_.size.height - 1 - y : y) * format_.pitch()];
    }
    int32_t step() const { return format_.step(); }

    bool isBlankOutside(ZynRect region) {
        auto blank = [](const uint8_t* from, const uint8_t* to) { return std::count(from, to, kBlank) == to - from; };
        for (int y = 0; y < format_.size.height; ++y) {
            const int32_t skipped = y >= region.y && y < region.y + region.height ? region.width : 0;
            const uint8_t *first = row(y), *left = first + region.x;
            if (!blank(first, left) || !blank(left + skipped, first + format_.size.width)) return false;
        }
        return true;
    }

private:
    void paint(ZynRect area, Input& input) {
        const int lowest = input.between(0, 255), highest = std::min(lowest + input.between(0, 255), 255);
        const Shape shape = input.pick(kShapes);
        const auto samples =
            Random(input.any<uint8_t>()).values<uint8_t>(area.width, area.height, shape, lowest, highest);
        for (int y = 0; y < area.height; ++y)
            std::copy_n(&samples[size_t(y) * area.width], area.width, row(area.y + y) + area.x);
    }

    Format format_;
    std::vector<uint8_t> bytes_;
};

}  // namespace zyn::test
