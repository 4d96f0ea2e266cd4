// What all trials share. A trial makes calls that keep to the headers' preconditions, and takes all else from its
// input. Its buffers are heap blocks of exactly the documented size, so AddressSanitizer reports a call that strays.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <vector>

#include <zynvc.h>

namespace zyn::test {

// The fuzzer's bytes as numbers. They never run out: values() repeats those that are left, and then come zeros.
class Input {
public:
    explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    template <class Value>
    Value any() {
        return Value(take(sizeof(Value)));
    }

    // Both ends included, at most 65535 apart.
    int32_t between(int32_t lowest, int32_t highest) {
        const int32_t choices = highest - lowest + 1;
        return lowest + int32_t(take(choices > 256 ? 2 : 1) % choices);
    }

    bool flag() { return between(0, 1); }

    // Mostly within the range, but now and then anything: for arguments that are checked, or may have any value.
    int32_t usually(int32_t lowest, int32_t highest) {
        return between(0, 15) < 15 ? between(lowest, highest) : any<int32_t>();
    }

    template <class Range>
    const auto& pick(const Range& choices) {
        return std::begin(choices)[between(0, int32_t(std::size(choices)) - 1)];
    }

    template <class Value>
    Value pick(std::initializer_list<Value> choices) {
        return pick<std::initializer_list<Value>>(choices);
    }

    // Repetition lets a short input make the longest blocks.
    template <class Value>
    std::vector<Value> values(size_t count) {
        const std::span<const uint8_t> left = bytes_;
        std::vector<Value> all(count);
        for (Value& value : all) {
            if (bytes_.empty()) bytes_ = left;
            value = any<Value>();
        }
        if (count * sizeof(Value) >= left.size()) bytes_ = {};
        return all;
    }

private:
    // The first byte is the most significant, as in a bitstream.
    uint64_t take(size_t count) {
        uint64_t bits = 0;
        for (size_t i = 0; i < count; ++i) bits = bits << 8 | (i < bytes_.size() ? bytes_[i] : 0);
        bytes_ = bytes_.subspan(std::min(count, bytes_.size()));
        return bits;
    }

    std::span<const uint8_t> bytes_;
};

inline void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

inline void requireOk(ZynStatus status) { require(status == zynStatusOk, "sound arguments are accepted"); }

using Trial = void(Input&);
Trial tryDecodeTable, tryEncodeTable;
Trial tryExpGolomb, tryCavlc, tryScaleTables;
Trial tryMpeg2Block, tryDvSegment, tryDvTable;
Trial tryMpeg4Block, tryMpeg4Backwards, tryMpeg4Quantisers, tryWarp;
Trial tryAvsBlock;
Trial tryBlend, tryAdaptive, tryMosquito, trySmooth, tryCast;

}  // namespace zyn::test
