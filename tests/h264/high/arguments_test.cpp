/*
 * Gives the High profile reconstruction functions one bad argument at a time and expects the
 * status that belongs to it. Two adapters, for luma and for chroma, wrap a function of any
 * signature in a call that takes an array of record pointers, and a shared routine then spoils the
 * records field by field. Several faults are present at once in most cases, so the expected status
 * also fixes the order of the checks: null pointers, then steps, then QP. No refused call may move
 * the coefficient cursor.
 */
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Spoils each field of each of `Planes` 10-bit records in turn. The fields that are checked later are spoiled as well,
// which shows the order. Modes and missing neighbours are left to the tests of the results.
template <int Planes, class Record>
void expectRecordsChecked(const std::function<ZynStatus(const Record* const*)>& call, int largestQP, int line) {
    Untouched memory;
    using Cursor = std::remove_pointer_t<decltype(Record::ppCoeffs)>;
    // The coefficient pointer type follows from the record, so the same code serves records with
    // 16-bit and 32-bit coefficients.
    Cursor coefficients = memory, noCoefficients = nullptr;
    // The status of a fault also tells its stage, from which the loop below decides what else to
    // spoil.
    const std::pair<ZynStatus, std::function<void(Record&)>> faults[] = {
        {zynStatusNullPointer, [](Record& plane) { plane.ppCoeffs = nullptr; }},
        {zynStatusNullPointer, [&](Record& plane) { plane.ppCoeffs = &noCoefficients; }},
        {zynStatusNullPointer, [](Record& plane) { plane.pSrcDst = nullptr; }},
        {zynStatusNullPointer, [](Record& plane) { plane.levelScale = nullptr; }},
        {zynStatusStepError, [](Record& plane) { plane.srcDstStep = 0; }},
        {zynStatusStepError, [](Record& plane) { plane.srcDstStep = -16; }},
        {zynStatusOutOfRange, [](Record& plane) { plane.QP = -1; }},
        {zynStatusOutOfRange, [&](Record& plane) { plane.QP = largestQP + 1; }},
    };
    for (int index = 0; index < Planes; ++index) {
        SCOPED_TRACE(testing::Message() << "line " << line << ", plane " << index);
        // Sound in every field that is tested here: a step of 16, all mask bits set, a QP of 0 and
        // a depth of 10.
        const Record good{&coefficients, memory, 16, ~0u, 0, memory, 0, 10};
        for (const auto& [status, spoil] : faults) {
            Record records[] = {good, good};
            // The later faults go into the first record even when the second is under test. A null
            // pointer in plane 1 must therefore win over a bad step in plane 0, which holds only
            // if each stage covers both planes before the next begins.
            if (status != zynStatusOutOfRange) records[0].QP = -1;
            if (status == zynStatusNullPointer) records[0].srcDstStep = 0;
            spoil(records[index]);
            const Record* both[] = {&records[0], &records[1]};
            EXPECT_EQ(call(both), status);
        }
        // Here the pointer to the record itself is null, not a field in it.
        const Record* both[] = {&good, &good};
        both[index] = nullptr;
        EXPECT_EQ(call(both), zynStatusNullPointer);
    }
    EXPECT_EQ(coefficients, static_cast<Cursor>(memory));
}

// type_identity_t keeps the tuple out of deduction, so the function alone fixes the types and a
// caller can pass a plain braced list. The default line is that of the caller, which the failure
// messages then show.
template <class... Others>
void expectLumaChecks(ZynStatus (*function)(const ZynHighReconstructionPlane*, Others...),
                      std::tuple<std::type_identity_t<Others>...> others = {}, int line = __builtin_LINE()) {
    const auto call = [&](auto planes) { return std::apply(function, std::tuple_cat(std::tuple{planes[0]}, others)); };
    expectRecordsChecked<1, ZynHighReconstructionPlane>(call, 63, line);
}

template <class Record, class... Others>
void expectChromaChecks(ZynStatus (*function)(const Record* const*, Others...), int largestQP,
                        int line = __builtin_LINE()) {
    // Passes zero for each argument after the records, which must therefore not be refused before
    // the faults in the records are.
    const auto call = [&](const Record* const* planes) { return function(planes, Others{}...); };
    expectRecordsChecked<2, Record>(call, largestQP, line);
    EXPECT_EQ(call(nullptr), zynStatusNullPointer) << "line " << line;
}

TEST(H264HighArguments, Luma) {
    expectLumaChecks(zyniReconstructLumaInter4x4_H264High_32s16u_IP1R);
    expectLumaChecks(zyniReconstructLumaInter8x8_H264High_32s16u_IP1R);
    expectLumaChecks(zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R);

    Untouched memory;
    int32_t* coefficients = memory;
    // The step of 0 is a fault too, so the null modes below must be reported ahead of it.
    const ZynHighReconstructionPlane withoutStep{&coefficients, memory, 0, 0, 0, memory, 0, 10};
    const ZynH264LumaIntraMode modes[16] = {};
    for (const auto function :
         {zyniReconstructLumaIntra4x4_H264High_32s16u_IP1R, zyniReconstructLumaIntraHalf4x4_H264High_32s16u_IP1R,
          zyniReconstructLumaIntra8x8_H264High_32s16u_IP1R, zyniReconstructLumaIntraHalf8x8_H264High_32s16u_IP1R}) {
        // The modes must not be null here, or that error would hide the step and QP errors.
        expectLumaChecks(function, {modes, 0});
        EXPECT_EQ(function(&withoutStep, nullptr, 0), zynStatusNullPointer);
    }
}

TEST(H264HighArguments, Chroma) {
    expectChromaChecks(zyniReconstructChromaInter4x4_H264High_32s16u_IP2R, 51);
    expectChromaChecks(zyniReconstructChromaIntra4x4_H264High_32s16u_IP2R, 51);
    expectChromaChecks(zyniReconstructChromaIntraHalf4x4_H264High_32s16u_IP2R, 51);
    expectChromaChecks(zyniReconstructChroma422Inter4x4_H264High_32s16u_IP2R, 51);
    expectChromaChecks(zyniReconstructChroma422Intra4x4_H264High_32s16u_IP2R, 51);
    expectChromaChecks(zyniReconstructChroma422IntraHalf4x4_H264High_32s16u_IP2R, 51);
    // The functions for 8-bit samples accept a QP up to 39, so 40 is the first value refused. The
    // 16-bit ones above accept up to 51.
    expectChromaChecks(zyniReconstructChroma422Inter4x4_H264High_16s8u_IP2R, 39);
    expectChromaChecks(zyniReconstructChroma422Intra4x4_H264High_16s8u_IP2R, 39);
    expectChromaChecks(zyniReconstructChroma422IntraHalf4x4_H264High_16s8u_IP2R, 39);
}

}  // namespace
}  // namespace zyn::test
