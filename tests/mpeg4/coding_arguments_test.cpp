/*
 * Checks which status the MPEG-4, H.263 and H.261 coders and quantisers return for bad arguments,
 * and which error wins when several arguments are bad. `callCoder` builds an argument list from a
 * function's parameter types, so `expectCoderChecks` can put coders of different signatures
 * through the same checks. The quantiser tests call the functions directly, with records prepared
 * by QuantiserRecord. The arguments often break more than one rule at once, and the expected
 * status then fixes the order of the checks.
 */
#include "tests/mpeg4/coders.h"

namespace zyn::test {
namespace {

// Calls a coder with a cursor at `bit` of untouchable memory, or of a null stream. Its integers are all `number`.
template <class... Parameters>
ZynStatus callCoder(ZynStatus (*coder)(Parameters...), int32_t bit, int32_t number, bool nullStream = false) {
    Untouched memory;
    uint8_t* const stream = nullStream ? nullptr : static_cast<uint8_t*>(memory);
    uint8_t* cursor = stream;
    // There is room for two, so a coder with more `int32_t*` parameters would need a longer array.
    // Both hold `bit`, so it does not matter which one the coder takes as its position.
    int32_t counters[] = {bit, bit};  // the bit position and the last index, in either order
    int countersUsed = 0;
    // Chooses an argument by the parameter's type alone; the tag object carries the type. The two
    // cursor types have to be tested before the general pointer case, which would otherwise
    // swallow them.
    const auto argument = [&]<class Parameter>(std::type_identity<Parameter>) -> Parameter {
        if constexpr (std::is_same_v<Parameter, uint8_t**>)
            return &cursor;
        else if constexpr (std::is_same_v<Parameter, int32_t*>)
            return &counters[countersUsed++];
        else if constexpr (std::is_pointer_v<Parameter>)
            return memory;
        else
            return Parameter(number);
    };
    // The braces matter: they evaluate the arguments from left to right, so the counters are
    // handed out in parameter order.
    const ZynStatus status = std::apply(coder, std::tuple{argument(std::type_identity<Parameters>{})...});
    // A refused call must leave the cursor and both counters as they were.
    EXPECT_TRUE(cursor == stream && counters[0] == bit && counters[1] == bit);
    return status;
}

// The cursor is checked before anything else. Where `refusal` is an error, `numbers` are counts or QPs that get it.
template <class Coder>
void expectCoderChecks(Coder coder, ZynStatus refusal = zynStatusOk, const std::vector<int32_t>& numbers = {},
                       int line = __builtin_LINE()) {
    // The default argument is evaluated at the call, so a failure names the caller's line and
    // thereby the coder.
    SCOPED_TRACE("line " + std::to_string(line));
    // The excluded coder checks its record's pointer later than the others, so it gets its own
    // null checks in the Coders test.
    if constexpr (!std::is_same_v<Coder, decltype(&zyniReconstructCoeffsInter_MPEG4_1u16s)>) expectNullsRefused(coder);
    // Bit 8 is invalid as well, so this shows that the null stream is reported first.
    EXPECT_EQ(callCoder(coder, 8, 0, true), zynStatusNullPointer);
    // The nearest values outside 0..7. The number 0 is itself a bad count or QP for many of the
    // coders, but the bit position must win.
    for (const int32_t bit : {-1, 8}) EXPECT_EQ(callCoder(coder, bit, 0), zynStatusBitOffsetError);
    // Bit 7 is the last valid position, so only the number or what follows it can be refused.
    for (const int32_t number : numbers) EXPECT_EQ(callCoder(coder, 7, number), refusal) << number;
}

TEST(Mpeg4CodingArguments, Coders) {
    expectCoderChecks(zyniDecodeCoeffsInter_MPEG4_1u16s);
    expectCoderChecks(zyniDecodeCoeffsIntra_MPEG4_1u16s);
    expectCoderChecks(zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s);
    expectCoderChecks(zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s);
    expectCoderChecks(zyniDecodeCoeffsInter_H263_1u16s);
    expectCoderChecks(zyniDecodeCoeffsIntra_H263_1u16s);
    expectCoderChecks(zyniDecodeCoeffsInter_H261_1u16s);
    expectCoderChecks(zyniDecodeCoeffsIntra_H261_1u16s);
    expectCoderChecks(zyniDecodeDCIntra_MPEG4_1u16s);
    expectCoderChecks(zyniDecodeDCIntra_H263_1u16s);
    // The valid QPs are 1 to 31, and these are the neighbours on either side.
    expectCoderChecks(zyniReconstructCoeffsInter_H261_1u16s, zynStatusQuantError, {0, 32});
    expectCoderChecks(zyniReconstructCoeffsIntra_H261_1u16s, zynStatusQuantError, {0, 32});
    expectCoderChecks(zyniReconstructCoeffsInter_H263_1u16s, zynStatusQuantError, {0, 32});
    expectCoderChecks(zyniReconstructCoeffsIntra_H263_1u16s, zynStatusQuantError, {0, 32});
    expectCoderChecks(zyniReconstructCoeffsInter_MPEG4_1u16s, zynStatusContextMismatch, {0});
    expectCoderChecks(zyniEncodeCoeffsInter_MPEG4_16s1u, zynStatusOutOfRange, {0, 65});
    expectCoderChecks(zyniEncodeCoeffsIntra_MPEG4_16s1u, zynStatusOutOfRange, {0, 64});  // 64 also skips the DC
    expectCoderChecks(zyniEncodeCoeffsInter_H263_16s1u, zynStatusOutOfRange, {0, 65});
    expectCoderChecks(zyniEncodeCoeffsIntra_H263_16s1u, zynStatusOutOfRange, {0, 65});
    expectCoderChecks(zyniEncodeCoeffsInter_H261_16s1u, zynStatusOutOfRange, {0, 65});
    expectCoderChecks(zyniEncodeCoeffsIntra_H261_16s1u, zynStatusOutOfRange, {0, 65});
    // Magnitudes up to 4095 can be coded. The value -32768 is included because its negation does
    // not fit in 16 bits.
    expectCoderChecks(zyniEncodeDCIntra_MPEG4_16s1u, zynStatusOutOfRange, {4096, -4096, -32768});
    expectCoderChecks(zyniEncodeDCIntra_H263_16s1u);

    // The record's pointer is checked after the bit position.
    Untouched memory;
    uint8_t* byte = memory;
    int32_t bit = 0;
    expectNullsRefused(zyniReconstructCoeffsInter_MPEG4_1u16s, {&byte, &bit, memory, memory, 0, 0, memory, 1});
    // The bit position is read from `memory` here and is out of range, while the record is null:
    // the bit error comes first.
    EXPECT_EQ(zyniReconstructCoeffsInter_MPEG4_1u16s(&byte, memory, memory, memory, 0, 0, nullptr, 1),
              zynStatusBitOffsetError);
}

TEST(Mpeg4CodingArguments, RecordPreparation) {
    for (const auto getSize : {zyniQuantInterGetSize_MPEG4, zyniQuantIntraGetSize_MPEG4, zyniQuantInvInterGetSize_MPEG4,
                               zyniQuantInvIntraGetSize_MPEG4})
        expectNullsRefused(getSize);
    Untouched memory;
    for (const auto init : {zyniQuantInterInit_MPEG4, zyniQuantIntraInit_MPEG4, zyniQuantInvInterInit_MPEG4,
                            zyniQuantInvIntraInit_MPEG4}) {
        EXPECT_EQ(init(memory, nullptr, 0), zynStatusNullPointer);
        // The neighbours of the valid depths 4 to 12.
        for (const int depth : {3, 13}) EXPECT_EQ(init(memory, memory, depth), zynStatusOutOfRange);
    }
}

TEST(Mpeg4CodingArguments, Mpeg4Quantisers) {
    expectNullsRefused(zyniQuantInter_MPEG4_16s_C1I);
    expectNullsRefused(zyniQuantIntra_MPEG4_16s_C1I);
    expectNullsRefused(zyniQuantInvInter_MPEG4_16s_C1I);
    expectNullsRefused(zyniQuantInvIntra_MPEG4_16s_C1I);

    Untouched memory;
    // The inverse calls pass 64 as the last index, one too many, so even a matching record and a
    // valid QP end in an error and the block is not processed.
    const auto call = [&](int kind, const uint8_t* record, int qp) {
        switch (kind) {
            case QuantiserRecord::forwardInter: return zyniQuantInter_MPEG4_16s_C1I(memory, record, qp, memory);
            case QuantiserRecord::forwardIntra: return zyniQuantIntra_MPEG4_16s_C1I(memory, record, qp, memory, 0);
            case QuantiserRecord::inverseInter: return zyniQuantInvInter_MPEG4_16s_C1I(memory, 64, record, qp);
            default: return zyniQuantInvIntra_MPEG4_16s_C1I(memory, 64, record, qp, 0);
        }
    };
    for (int kind = 0; kind < 4; ++kind) {
        for (int depth = 4; depth <= 12; ++depth) {
            const QuantiserRecord record(QuantiserRecord::Kind(kind), depth);
            // Inter and intra are swapped within the same direction. The QP of 0 is bad too, so
            // the record is checked before the QP.
            EXPECT_EQ(call(kind ^ 1, record.data(), 0), zynStatusContextMismatch);
            // The valid QPs end at (1 << (depth - 3)) - 1: 31 at depth 8, and just 1 at depth 4.
            // For the inverse kinds the last index of 64 is also bad, so the QP is checked before
            // the index.
            for (const int qp : {0, 1 << (depth - 3)}) EXPECT_EQ(call(kind, record.data(), qp), zynStatusQuantError);
            // A forward record goes to the inverse quantiser of the same type, and must be refused
            // ahead of the bad index. An inverse kind has no such partner at `kind + 2`, so it
            // tests the index instead.
            if (kind < QuantiserRecord::inverseInter)
                EXPECT_EQ(call(kind + 2, record.data(), 1), zynStatusContextMismatch);
            else
                EXPECT_EQ(call(kind, record.data(), 1), zynStatusOutOfRange);
        }
    }
}

TEST(Mpeg4CodingArguments, H263Quantisers) {
    expectNullsRefused(zyniQuantInter_H263_16s_C1I);
    expectNullsRefused(zyniQuantIntra_H263_16s_C1I);
    expectNullsRefused(zyniQuantInvInter_H263_16s_C1I);
    expectNullsRefused(zyniQuantInvIntra_H263_16s_C1I);

    Untouched memory;
    // The inverse calls also have a last index of 64, so the QP error must win over it.
    for (const int qp : {0, 32}) {
        EXPECT_EQ(zyniQuantInter_H263_16s_C1I(memory, qp, memory, 0), zynStatusQuantError);
        EXPECT_EQ(zyniQuantIntra_H263_16s_C1I(memory, qp, memory, 0, 0), zynStatusQuantError);
        EXPECT_EQ(zyniQuantInvInter_H263_16s_C1I(memory, 64, qp, 0), zynStatusQuantError);
        EXPECT_EQ(zyniQuantInvIntra_H263_16s_C1I(memory, 64, qp, 0, 0), zynStatusQuantError);
    }
    // With a valid QP, the indices just outside 0..63 are refused.
    for (const int last : {-1, 64}) {
        EXPECT_EQ(zyniQuantInvInter_H263_16s_C1I(memory, last, 1, 0), zynStatusOutOfRange);
        EXPECT_EQ(zyniQuantInvIntra_H263_16s_C1I(memory, last, 1, 0, 0), zynStatusOutOfRange);
    }
}

}  // namespace
}  // namespace zyn::test
