/*
 * Runs the H.264 macroblock reconstruction exports through expectReconstructs, which gets a Form
 * that describes the export and a callback that calls it on the macroblock it is handed. The
 * exports differ in their argument lists, and the two helpers hide that. expectLuma reads the list
 * off the function's type, while expectChroma is told the prediction kind and flatness and builds
 * the Form from them. The tests are then plain lists of exports and their forms.
 */
#include "tests/h264/residual/macroblock_model.h"

namespace zyn::test {
namespace {

// Calls an export that takes the mode or modes if it is intra, and scaling tables unless it is flat.
template <class... Parameters>
void expectLuma(ZynStatus (*function)(Parameters...), const Form& form, int line = __builtin_LINE()) {
    constexpr size_t kCount = sizeof...(Parameters);
    expectReconstructs<uint8_t>(
        form,
        [&](int16_t** cursor, const Macroblock<uint8_t>& mb) {
            const auto& luma = mb.planes[0];
            const auto call = [&](auto... middle) {
                // Cursor, picture and step are the 3 fixed arguments. The flat inter export has a
                // mask and a QP in the middle, and 2 + 3 is its whole list of 5. Its scaled
                // counterpart has 7, so the table and the bypass flag are added.
                if constexpr (sizeof...(middle) + 3 == kCount)
                    return function(cursor, luma.picture.data(), luma.picture.step(), middle...);
                else
                    return function(cursor, luma.picture.data(), luma.picture.step(), middle..., luma.levelScale.data(),
                                    luma.bypass);
            };
            using Fourth = std::tuple_element_t<3, std::tuple<Parameters...>>;
            // Index 3 is the first parameter that tells the forms apart: a mask means inter, a
            // pointer means a list of modes, and anything else is a single mode. The choice must
            // be made at compile time, since the other calls would not compile for this signature.
            if constexpr (std::is_same_v<Fourth, ZynH264CodedBlockMask>)
                return call(mb.maskOf(form, 0), luma.qp);
            else if constexpr (std::is_pointer_v<Fourth>)
                return call(mb.modes.data(), mb.maskOf(form, 0), luma.qp, mb.edges);
            else
                return call(mb.modes[0], mb.maskOf(form, 0), luma.qp, mb.edges);
        },
        line);
}

// Kind and Flat are not deduced and must match the export. Each combination gives a different
// number of arguments, so a wrong one does not compile.
template <Prediction Kind, bool Flat, class Function>
void expectChroma(Function function, int line = __builtin_LINE()) {
    const Form form{Blocks::chroma420, Kind, Leaves::residual, Overflow::saturates, Flat};
    expectReconstructs<uint8_t>(
        form,
        [&](int16_t** cursor, const Macroblock<uint8_t>& mb) {
            const auto &cb = mb.planes[0], &cr = mb.planes[1];
            // Bits 17 and 18 flag the DC blocks of cb and cr, bits 19 to 22 the coded blocks of cb
            // and bits 23 to 26 those of cr. Both DCs and the first cb block give 0xE0000. The
            // second argument spans the same ten bits.
            const uint32_t mask =
                mb.mask(cb.hasDc << 17 | cr.hasDc << 18 | cb.coded << 19 | cr.coded << 23, 0x3FF << 17);
            const auto call = [&](auto... middle) {
                if constexpr (Flat)
                    return function(cursor, cb.picture.data(), cr.picture.data(), cb.picture.step(), middle...);
                else
                    return function(cursor, cb.picture.data(), cr.picture.data(), cb.picture.step(), middle...,
                                    cb.levelScale.data(), cr.levelScale.data(), cb.bypass);
            };
            const auto withQPs = [&](auto... qps) {
                // Kind is a constant, so exactly one of these returns survives and settles the
                // return type.
                if constexpr (Kind == Prediction::inter) return call(mask, qps...);
                if constexpr (Kind == Prediction::intra) return call(mb.modes[0], mask, qps..., mb.edges);
                if constexpr (Kind == Prediction::intraHalf)
                    return call(mb.modes[0], mask, qps..., mb.edges, mb.lowerEdges);
            };
            // A flat export takes a single QP for both planes, and it is the one of cb.
            if constexpr (Flat)
                return withQPs(cb.qp);
            else
                return withQPs(cb.qp, cr.qp);
        },
        line);
}

using enum Blocks;
using enum Prediction;
using enum Leaves;
using enum Overflow;

constexpr bool kFlat = true, kScaled = false, kModesFirst = true;

TEST(H264Reconstruction, InterLuma) {
    // expectLuma takes the call from the signature but hands on the Form as written. Nothing ties
    // the two at compile time, so kFlat has to stand exactly where the export takes no tables.
    expectLuma(zyniReconstructLumaInterMB_H264_16s8u_C1R, {luma4x4, inter, levels, saturates, kFlat});
    expectLuma(zyniReconstructLumaInter4x4MB_H264_16s8u_C1R, {luma4x4, inter, residual, saturates});
    expectLuma(zyniReconstructLumaInter8x8MB_H264_16s8u_C1R, {luma8x8, inter, levels, saturates});
}

TEST(H264Reconstruction, Intra4x4) {
    expectLuma(zyniReconstructLumaIntraMB_H264_16s8u_C1R, {luma4x4, intra, levels, saturates, kFlat, kModesFirst});
    expectLuma(zyniReconstructLumaIntra4x4MB_H264_16s8u_C1R,
               {luma4x4, intra, residual, saturates, kScaled, kModesFirst});
    expectLuma(zyniReconstructLumaIntraHalfMB_H264_16s8u_C1R, {luma4x4, intraHalf, residual, saturates, kFlat});
    expectLuma(zyniReconstructLumaIntraHalf4x4MB_H264_16s8u_C1R,
               {luma4x4, intraHalf, residual, saturates, kScaled, kModesFirst});
}

TEST(H264Reconstruction, Intra8x8) {
    expectLuma(zyniReconstructLumaIntra8x8MB_H264_16s8u_C1R, {luma8x8, intra, levels, saturates});
    // The only form here that does not saturate: its 8x8 passes add exactly, and their results
    // then wrap at 16 bits.
    expectLuma(zyniReconstructLumaIntraHalf8x8MB_H264_16s8u_C1R, {luma8x8, intraHalf, residualOrLoneDc, wrapsPasses});
}

TEST(H264Reconstruction, Intra16x16) {
    expectLuma(zyniReconstructLumaIntra16x16MB_H264_16s8u_C1R, {luma16x16, intra, levels, saturates, kFlat});
    expectLuma(zyniReconstructLumaIntra_16x16MB_H264_16s8u_C1R, {luma16x16, intra, residual, saturates});
}

TEST(H264Reconstruction, Chroma) {
    expectChroma<inter, kFlat>(zyniReconstructChromaInterMB_H264_16s8u_P2R);
    expectChroma<inter, kScaled>(zyniReconstructChromaInter4x4MB_H264_16s8u_P2R);
    expectChroma<intra, kFlat>(zyniReconstructChromaIntraMB_H264_16s8u_P2R);
    expectChroma<intra, kScaled>(zyniReconstructChromaIntra4x4MB_H264_16s8u_P2R);
}

TEST(H264Reconstruction, ChromaInHalves) {
    expectChroma<intraHalf, kFlat>(zyniReconstructChromaIntraHalvesMB_H264_16s8u_P2R);
    // Halves and Halfs are separate exports with one signature, and both are held to the same
    // results.
    expectChroma<intraHalf, kFlat>(zyniReconstructChromaIntraHalfsMB_H264_16s8u_P2R);
    expectChroma<intraHalf, kScaled>(zyniReconstructChromaIntraHalves4x4MB_H264_16s8u_P2R);
    expectChroma<intraHalf, kScaled>(zyniReconstructChromaIntraHalfs4x4MB_H264_16s8u_P2R);
}

}  // namespace
}  // namespace zyn::test
