// MPEG-1/2 blocks, DV segments and DV tables.
#include "tests/fuzz/streams.h"
#include "tests/mpeg2_dv/codes.h"
#include "tests/support/scans.h"

namespace zyn::test {
namespace {

// The code sets of the MPEG decoders, built with one choice of lookup widths. The widths affect
// the layout of the tables but not the codes, so any of these objects suits any block.
struct MpegTables {
    explicit MpegTables(const std::vector<int32_t>& widths)
        : sizes(tableOf(zyniHuffmanTableInitAlloc_32s, codeList(widths, dcSizeCodes(12)))),
          mpeg1Sizes(tableOf(zyniHuffmanTableInitAlloc_32s, codeList(widths, dcSizeCodes(9)))),
          pairs(tableOf(zyniHuffmanRunLevelTableInitAlloc_32s, codeList(widths, pairCodes()))) {}

    OwnedTable sizes, mpeg1Sizes, pairs;
};

// Any words make a list, as long as they are all there.
std::vector<ZynDVCodeTable> anyDvList(Input& input) {
    // Besides plausible widths there are -1, which leaves the list without counts, and 29, which
    // makes it long.
    const int32_t width = input.pick({0, 1, 2, 5, 9, 12, -1, 29});
    std::vector<ZynDVCodeTable> list = {width, 0, 0};
    for (int length = 1; length <= width; ++length) {
        // A count of -1 is written like the others but is followed by no words. A count of 2 is
        // followed by six, three for each code.
        const int32_t count = input.between(-1, 3);
        list.push_back(count);
        for (int word = 0; word < 3 * count; ++word) list.push_back(input.usually(0, 255));
    }
    // Copies the list into a block of its exact size, because a vector that has grown may own
    // spare room, and a read past the end could go unnoticed there.
    return {list.begin(), list.end()};
}

}  // namespace

void tryMpeg2Block(Input& input) {
    // Static, so the tables are built once and not for each input. The widths add up to 17 in all
    // three.
    static const MpegTables allTables[] = {MpegTables({9, 8}), MpegTables({1, 3, 6, 7}), MpegTables({17})};
    const MpegTables& tables = input.pick(allTables);
    // The table for the first pair is picked separately, so its lookup widths may differ from
    // those of the table for the rest.
    const ZynVlcTable *pairs = tables.pairs.get(), *firstPairs = input.pick(allTables).pairs.get();
    const bool intra = input.flag(), mpeg1 = input.flag();
    const ScanTable scan = input.flag() ? kZigzag : kAlternateVertical;
    const int32_t QP = input.usually(1, 112), dcShift = input.usually(0, 3);
    const auto previousDc = input.any<int16_t>();
    const std::vector<int16_t> weights(64, int16_t(input.usually(1, 255)));

    const auto block = decode<WordCursor, int16_t>(input, 64, [&](auto word, auto offset, Decoded<int16_t>& out) {
        // The intra decoders get a pointer to the predictor. A new copy in each call makes them
        // start from the same value, however often the block is decoded.
        int16_t predictor = previousDc;
        if (!intra)
            return (mpeg1 ? zyniReconstructDCTBlock_MPEG1_32s : zyniReconstructDCTBlock_MPEG2_32s)(
                word, offset, firstPairs, pairs, scan.data(), QP, weights.data(), out.values.data(), &out.count);
        if (mpeg1)
            return zyniReconstructDCTBlockIntra_MPEG1_32s(word, offset, tables.mpeg1Sizes.get(), pairs, scan.data(), QP,
                                                          weights.data(), &predictor, out.values.data(), &out.count);
        return zyniReconstructDCTBlockIntra_MPEG2_32s(word, offset, tables.sizes.get(), pairs, scan.data(), QP,
                                                      weights.data(), &predictor, dcShift, out.values.data(),
                                                      &out.count);
    });
    // Here count is an index, not a number of coefficients, hence the + 1 for the inverse
    // transform: a last index of 0 means one coefficient.
    require(block.count >= 0 && block.count <= 63, "the last index lies in the block");
    std::vector<uint8_t> samples(64);
    requireOk(zyniDCT8x8Inv_AANTransposed_16s8u_C1R(block.values.data(), samples.data(), 8, block.count + 1));
}

void tryDvSegment(Input& input) {
    enum Decoder { dv, dv100, onePass };
    const Decoder decoder = input.pick({dv, dv100, onePass});
    const auto scanLimit = input.any<uint8_t>();
    const int32_t quantStep = input.usually(1, 52);
    const std::vector<int16_t> factors(64, input.any<int16_t>());
    const auto segment = input.values<uint8_t>(sizeof(ZynDVSegment));
    // A DV100 segment has 40 blocks, the others 30. Each block has one parameter and 64
    // coefficients.
    std::vector<ZynDVBlockParam> params(decoder == dv100 ? 40 : 30);
    std::vector<int16_t> coeffs(64 * params.size());
    // Any segment bytes and any scan limit have to be accepted, which is why success is required
    // of all three decoders.
    if (decoder == onePass)
        requireOk(zyniHuffmanDecodeSegmentOnePass_DV_8u16s(segment.data(), nullptr, nullptr, coeffs.data(),
                                                           params.data(), scanLimit));
    else
        requireOk((decoder == dv ? zyniHuffmanDecodeSegment_DV_8u16s : zyniHuffmanDecodeSegment_DV100_8u16s)(
            segment.data(), nullptr, nullptr, coeffs.data(), params.data()));
    for (const ZynDVBlockParam param : params)
        require((param & zynDVParamLastIndexMask) >> zynDVParamLastIndexShift <= 63,
                "the last index lies in the block");

    // With 30 blocks this is coefficient 1856 of 1920. The last block ends where the buffer ends,
    // so a step past the block also leaves the heap block.
    int16_t* const last = &coeffs[coeffs.size() - 64];
    // Each decoder's output goes to a dequantiser of its own, and these must accept any factors.
    // The DV100 one must also accept any step.
    switch (decoder) {
        case dv: requireOk(zyniQuantInv_DV_16s_C1I(last, factors.data())); break;
        case dv100: requireOk(zyniQuantWeightBlockInv_DV100_16s_C1I(last, factors.data(), quantStep)); break;
        case onePass: requireOk(zyniQuantWeightBlockInv_DV_16s_C1I(last, factors.data(), factors.data())); break;
    }
    // Coefficients of the one-pass decoder go through a different transform than those of the
    // other two.
    requireOk((decoder == onePass ? zyniDCT8x4x2To4x4Inv_DV_16s_C1I : zyniDCT2x4x8Inv_16s_C1I)(last));
}

void tryDvTable(Input& input) {
    // The declarators are evaluated in order, so the first list takes its bytes before the second.
    const auto first = anyDvList(input), second = anyDvList(input);
    ZynDVVlcEntry* table = nullptr;
    // Lists may be refused, which ends the trial. A table that was built has to be freed here, and
    // freeing it must succeed.
    if (zyniInitAllocHuffmanTable_DV_32u(first.data(), second.data(), &table) == zynStatusOk)
        requireOk(zyniFreeHuffmanTable_DV_32u(table));
}

}  // namespace zyn::test
