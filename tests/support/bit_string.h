#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/plane.h"

namespace zyn::test {

// A bitstream under construction, held as '0' and '1'.
class BitString {
public:
    BitString(std::string_view digits = "") { put(digits); }

    // Skips everything but digits, so that codes can be set apart by spaces.
    BitString& put(std::string_view digits) {
        for (const char digit : digits)
            if (digit == '0' || digit == '1') digits_ += digit;
        return *this;
    }

    BitString& put(uint64_t value, int length) {
        while (length-- > 0) digits_ += char('0' + (value >> length & 1));
        return *this;
    }

    int size() const { return int(digits_.size()); }
    const std::string& digits() const { return digits_; }

    // Both fill the last unit with zeros, and add `spare` units of zeros.
    std::vector<uint32_t> words(int spare = 1) const { return units<uint32_t>(spare); }
    std::vector<uint8_t> bytes(int spare = 0) const { return units<uint8_t>(spare); }

private:
    template <class Unit>
    std::vector<Unit> units(int spare) const {
        constexpr size_t kBits = 8 * sizeof(Unit);
        std::vector<Unit> all((digits_.size() + kBits - 1) / kBits + size_t(spare));
        for (size_t i = 0; i < digits_.size(); ++i) all[i / kBits] |= Unit(digits_[i] - '0') << (kBits - 1 - i % kBits);
        return all;
    }

    std::string digits_;
};

// A reader's cursor over `bits`, which start `lead` bits into the buffer; `spare` words precede the guard page.
// The generic code decoders take their cursor as a pointer to const words, the codecs' readers as a plain one.
template <class Word = uint32_t>
struct WordStream {
    explicit WordStream(const BitString& bits, int lead = 0, int spare = 1)
        : words(BitString(std::string(size_t(lead), '1') + bits.digits()).words(spare)),
          word(words.data() + lead / 32),
          offset(31 - lead % 32),
          start(lead) {}

    int consumed() const { return int(word - words.data()) * 32 + 31 - offset - start; }

    Buffer<uint32_t> words;
    Word* word;
    int32_t offset;
    int start;
};

}  // namespace zyn::test
