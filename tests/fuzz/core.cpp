// Tables of arbitrary codes, and the decoders of single codes.
#include <bitset>

#include "tests/fuzz/streams.h"
#include "tests/support/code_list.h"

namespace zyn::test {
namespace {

// Codes in ascending order, none a prefix of another, with or without holes between them.
template <class Meaning>
std::vector<Code> anyCodes(Input& input, int longest, Meaning meaning) {
    std::vector<Code> codes;
    uint64_t firstFree = 0;  // left-aligned in 32 bits
    for (int count = input.between(0, 40); count > 0; --count) {
        const int length = input.between(1, longest), spare = 32 - length;
        const uint64_t code = ((firstFree + (uint64_t{1} << spare) - 1) >> spare) + input.flag();
        if (code >> length) continue;
        codes.push_back({std::bitset<32>(code).to_string().substr(size_t(spare)), meaning()});
        firstFree = (code + 1) << spare;
    }
    return codes;
}

// Lookups are small enough to fill quickly, or too large to be built.
std::vector<int32_t> anyWidths(Input& input, int longest) {
    std::vector<int32_t> widths;
    for (int total = 0; total < longest; total += widths.back())
        widths.push_back(input.pick({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 29, 31}));
    return widths;
}

std::vector<int32_t> anyMeaning(Input& input, bool ofPairs) {
    const int32_t bits = input.any<int32_t>() >> 8, value = bits == zynVlcNoCode ? 0 : bits;
    return ofPairs ? std::vector{value & 0xFF, value >> 8} : std::vector{value};
}

}  // namespace

void tryDecodeTable(Input& input) {
    const bool ofPairs = input.flag();
    const int longest = input.between(1, 32);
    const std::vector<int32_t> widths = anyWidths(input, longest);
    const std::vector<Code> codes = anyCodes(input, longest, [&] { return anyMeaning(input, ofPairs); });
    const OwnedTable table = tableOf(ofPairs ? zyniHuffmanRunLevelTableInitAlloc_32s : zyniHuffmanTableInitAlloc_32s,
                                     codeList(widths, codes));
    if (!table) return;

    auto read = [&](auto word, auto offset, Decoded<int32_t>& out) {
        if (!ofPairs) return zyniDecodeHuffmanOne_1u32s(word, offset, out.values.data(), table.get());
        uint8_t run = 0;
        int16_t level = 0;
        const ZynStatus status = zyniDecodeHuffmanPair_1u16s(word, offset, table.get(), &run, &level);
        out.values = {run, level};
        return status;
    };
    for (const auto& [digits, meaning] : codes) {
        std::vector<uint32_t> words = {uint32_t(std::stoul(digits, nullptr, 2) << (32 - digits.size())), 0};
        const Decoded<int32_t> expected = {.values = meaning, .end = std::ssize(digits)};
        require(decodeAt<CodeCursor, int32_t>(words, 0, 1, read) == expected, "every listed code decodes");
    }
    decode<CodeCursor, int32_t>(input, 1, read);
}

// Most of these lists lack some levels of a run, and are to be refused.
void tryEncodeTable(Input& input) {
    const std::vector<Code> codes = anyCodes(input, 15, [&] {
        const int32_t run = input.pick({0, 1, 2, 63, 64, -1, int{zynVlcRunEndOfBlock}, int{zynVlcRunEscape}});
        return std::vector{run, input.usually(-3, 3)};
    });
    tableOf(zyniCreateRLEncodeTable, codeList({15}, codes));
}

}  // namespace zyn::test
