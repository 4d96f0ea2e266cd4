// Exp-Golomb codes, CAVLC blocks and scale tables.
#include "tests/fuzz/picture.h"
#include "tests/fuzz/streams.h"
#include "tests/h264/residual/cavlc_codes.h"

namespace zyn::test {
namespace {

// The standard's tables for a block of `size` values, in arrays that end with the last entry a decoder may need.
struct CavlcTables {
    // Entry 0 of zeros and runs stays null: both lists are filled from index 1. A block of 16 gets
    // three token tables, the smaller ones a single table.
    CavlcTables(int size, const std::vector<int32_t>& widths) : tokens(size == 16 ? 3 : 1), zeros(size) {
        auto build = [&](const char* text, bool ofTokens) {
            // The owned list keeps the tables alive, while the other three hold plain pointers to
            // them in the form the decoders take.
            owned.push_back(tableOf(zyniHuffmanTableInitAlloc_32s, codeList(widths, cavlcCodes(text, ofTokens))));
            return owned.back().get();
        };
        const auto& zerosCodes = size == 16 ? kTotalZerosCodes : size == 4 ? kTotalZeros420Codes : kTotalZeros422Codes;
        runs.resize(std::min(size, 15));
        // Size 16 uses the code sets 0 to 2, size 4 uses set 4 and size 8 uses set 5. Set 3 is
        // passed over.
        for (size_t i = 0; i < tokens.size(); ++i)
            tokens[i] = build(kCoeffTokenCodes[size == 16 ? i : 3 + size / 4], true);
        for (size_t i = 1; i < zeros.size(); ++i) zeros[i] = build(zerosCodes[i - 1], false);
        // From index 7 on, all entries use the same code set, number 6, but each gets a table of
        // its own.
        for (size_t i = 1; i < runs.size(); ++i) runs[i] = build(kRunBeforeCodes[std::min<size_t>(i, 7) - 1], false);
    }

    std::vector<OwnedTable> owned;
    std::vector<const ZynVlcTable*> tokens, zeros, runs;
};

// With short lookups, or with one long one.
template <int Size>
CavlcTables& anyTables(Input& input) {
    // Built once for each block size and then shared by all inputs. Both choices of widths add up
    // to 16 bits, so they can hold the same codes.
    static CavlcTables tables[] = {{Size, {5, 6, 5}}, {Size, {16}}};
    return tables[input.flag()];
}

// `read(ppBitStream, pOffset, pNumCoeff, ppCoeffs)` calls a decoder.
template <class Coeff, class Read>
void decodeCavlc(Input& input, int size, Read read) {
    decode<WordCursor, Coeff>(input, size, [&](auto word, auto offset, Decoded<Coeff>& out) {
        int16_t count = 0;
        // The decoder gets the address of this pointer and moves it past the block it has written.
        Coeff* next = out.values.data();
        const ZynStatus status = read(word, offset, &count, &next);
        // The pointer moves by the whole block, not by the number of levels: a block of 16 with 3
        // levels moves it by 16. An empty block or an error leaves it in place.
        const bool appended = status == zynStatusOk && count > 0;
        require(next == out.values.data() + (appended ? size : 0), "only a sound block with levels is appended");
        out.count = count;
        return status;
    });
}

template <class Coeff, auto Decoder>
void try4x4(Input& input) {
    CavlcTables& tables = anyTables<16>(input);
    // The block has room for 16 values even when maxNumCoeff is 15. nC may now and then be any
    // number, while maxNumCoeff stays at one of its two values.
    const int32_t nC = input.usually(0, 9), maxNumCoeff = input.between(15, 16);
    // The pack stands for the four arguments that decodeCavlc supplies: the word, the offset, the
    // count and the coefficient pointer.
    decodeCavlc<Coeff>(input, 16, [&](auto... cursors) {
        return Decoder(cursors..., nC, int16_t(maxNumCoeff), tables.tokens.data(), tables.zeros.data(),
                       tables.runs.data(), kZigzag4x4.data());
    });
}

template <class Coeff, int Size, auto Decoder>
void tryChromaDc(Input& input) {
    // For these sizes there is just one token table, so it is passed itself, while the other two
    // go in as lists.
    CavlcTables& tables = anyTables<Size>(input);
    decodeCavlc<Coeff>(input, Size, [&](auto... cursors) {
        return Decoder(cursors..., tables.tokens[0], tables.zeros.data(), tables.runs.data());
    });
}

template <class Value, auto Decoder>
void tryOneCode(Input& input) {
    // One function reads signed and unsigned codes, and the flag tells it which.
    const bool isSigned = input.flag();
    decode<WordCursor, Value>(input, 1, [&](auto word, auto offset, Decoded<Value>& out) {
        return Decoder(word, offset, out.values.data(), isSigned);
    });
}

}  // namespace

void tryExpGolomb(Input& input) {
    input.pick<Trial*>({tryOneCode<int16_t, zyniDecodeExpGolombOne_H264_1u16s>,
                        tryOneCode<int32_t, zyniDecodeExpGolombOne_H264_1u32s>})(input);
}

void tryCavlc(Input& input) {
    // The size in a chroma trial selects the tables as well as the room for coefficients, so it
    // has to match the decoder beside it.
    input.pick<Trial*>({try4x4<int16_t, zyniDecodeCAVLCCoeffs_H264_1u16s>,
                        try4x4<int32_t, zyniDecodeCAVLCCoeffs_H264_1u32s>,
                        tryChromaDc<int16_t, 4, zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s>,
                        tryChromaDc<int32_t, 4, zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s>,
                        tryChromaDc<int16_t, 8, zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s>,
                        tryChromaDc<int32_t, 8, zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s>})(input);
}

// Tables of any weights, and through them any levels on their way to samples.
void tryScaleTables(Input& input) {
    const int32_t QP = input.between(0, 87), hasAC = input.flag(), bitDepth = input.between(9, 14);
    Picture matrix({input, {8, 8}}, input);
    Picture list({input, {16, 1}}, input);
    std::vector<int16_t> scale4x4(16), scale8x8(64), forward4x4(16), forward8x8(64);
    // The tables depend on QP % 6 alone. The 4x4 functions below take the whole QP, the 8x8 ones
    // QP / 6: a QP of 40 gives remainder 4 here and quotient 6 there.
    requireOk(zyniGenScaleLevel4x4_H264_8u16s_C1(list.row(), scale4x4.data(), forward4x4.data(), QP % 6));
    requireOk(
        zyniGenScaleLevel8x8_H264_8u16s_D2(matrix.row(), matrix.step(), scale8x8.data(), forward8x8.data(), QP % 6));

    // Reads from a copy, so that both sets of levels start at the same bytes. With 100 bytes left,
    // these 128 bytes would use up the input itself, and deepLevels would be all zeros.
    auto levels = Input(input).values<int16_t>(64);
    auto deepLevels = input.values<int32_t>(64);
    // Makes a temporary block of exactly the size a call works on. Since the transforms change
    // their block in place, it also lets each of them start from the same levels.
    auto first = [](const auto& block, int count) { return std::vector(block.begin(), block.begin() + count); };
    std::vector<uint8_t> samples(64);
    std::vector<uint16_t> deepSamples(64);
    // Each takes a range of QPs of its own, and refuses the others.
    zyniTransformQuantInvLumaDC4x4_H264_16s_C1I(first(levels, 16).data(), QP, scale4x4.data());
    zyniTransformQuantInvLumaDC4x4_H264_32s_C1I(first(deepLevels, 16).data(), QP, scale4x4.data());
    zyniTransformQuantInvChromaDC2x2_H264_16s_C1I(first(levels, 4).data(), QP, scale4x4.data());
    zyniTransformQuantInvChromaDC2x2_H264_32s_C1I(first(deepLevels, 4).data(), QP, scale4x4.data());
    zyniTransformQuantInvChromaDC2x4_H264_16s_C1I(first(levels, 8).data(), QP, scale4x4.data());
    zyniTransformQuantInvChromaDC2x4_H264_32s_C1I(first(deepLevels, 8).data(), QP, scale4x4.data());
    zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(samples.data(), 8, first(levels, 16).data(), nullptr, samples.data(),
                                                  8, QP, hasAC, scale4x4.data());
    // The steps are in bytes: 16 for a row of eight 16-bit samples, where the 8-bit samples have
    // 8.
    zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(deepSamples.data(), 16, first(deepLevels, 16).data(), nullptr,
                                                  deepSamples.data(), 16, QP, hasAC, bitDepth, scale4x4.data());
    // No copies from here on: the 8x8 transforms take the levels as these two calls leave them, so
    // the order matters.
    zyniQuantLuma8x8Inv_H264_16s_C1I(levels.data(), QP / 6, scale8x8.data());
    zyniQuantInvLuma8x8_H264_32s_C1I(deepLevels.data(), QP / 6, scale8x8.data());
    zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R(samples.data(), 8, levels.data(), samples.data(), 8);
    zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R(deepSamples.data(), 16, deepLevels.data(), deepSamples.data(), 16,
                                                   bitDepth);
}

}  // namespace zyn::test
