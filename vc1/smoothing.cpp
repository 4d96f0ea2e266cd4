// The overlap smoothing of SMPTE 421M over the values x0 x1 | x2 x3 across an edge. Its matrix comes to two transfers:
// (x3 - x0 + r0) >> 3 from x3 to x0, and (x3 - x0 + x2 - x1 + r1) >> 3 from x2 to x1.
#include "core/shuffle.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

// r0 at even and at odd positions along the edge; r1 is the other of the two.
constexpr int kEven = 4, kOdd = 3;

// The values on both sides of an edge.
template <class Value>
struct Sides {
    // `before` starts at x0, two values ahead of the edge, and `after` starts at x2, the first
    // value past it. Each side has its own step, so the two may lie in separate buffers.
    Rows<Value> before, after;

    // Moves both sides by the same amount, to reach another stretch of the same edge.
    ZYN_INLINE Sides at(ptrdiff_t x, ptrdiff_t y) const { return {before.at(x, y), after.at(x, y)}; }
};

// The shift is arithmetic and so rounds down. The two roundings part on ties: a difference of 4
// gives 1 with kEven but 0 with kOdd.
ZYN_INLINE __m128i transfer(__m128i differences, __m128i rounding) {
    return _mm_srai_epi16(_mm_add_epi16(differences, rounding), 3);
}

// Eight columns of a horizontal edge as bytes: rows -2 and -1 in `low`, rows 0 and 1 in `high`.
ZYN_INLINE Halves smoothColumns(Sides<const int16_t> sides) {
    // Row 0 of each side is the upper one, so the four rows run from x0 down to x3.
    const __m128i x0 = load<16>(sides.before[0]), x1 = load<16>(sides.before[1]);
    const __m128i x2 = load<16>(sides.after[0]), x3 = load<16>(sides.after[1]);
    // Column 0 with 0, 0, 8, 12 has a span of 12, and (12 + 4) >> 3 moves 2 from x3 to x0.
    const __m128i span = _mm_sub_epi16(x3, x0), outer = transfer(span, pairs16(kEven, kOdd));
    // In the same column (12 + 8 + 3) >> 3 moves 2 from x2 to x1. The rounding pair is swapped, so
    // each column uses both constants.
    const __m128i inner = transfer(_mm_add_epi16(span, _mm_sub_epi16(x2, x1)), pairs16(kOdd, kEven));
    // What one value gains its partner loses, so the column becomes 2, 2, 6, 10 and its sum of 20
    // is kept.
    return {pack8u({_mm_add_epi16(x0, outer), _mm_add_epi16(x1, inner)}),
            pack8u({_mm_sub_epi16(x2, inner), _mm_sub_epi16(x3, outer)})};
}

// `edge` is the first row below the edge, and two rows on either side of it are written. The
// 16-bit values are only read here, unlike at a vertical edge.
ZYN_INLINE void ownSmoothingHorEdge_VC1_16s8u_C1R(Sides<const int16_t> sides, Rows<uint8_t> edge) {
    const Halves samples = smoothColumns(sides);
    storePacked<8>(edge.at(0, -2), samples.low);
    storePacked<8>(edge, samples.high);
}

ZYN_INLINE void ownSmoothingHorEdge_VC1_16s8u_P2C2R(Sides<const int16_t> uSides, Sides<const int16_t> vSides,
                                                    Rows<uint8_t> edge) {
    // U and V are smoothed separately and meet only as bytes.
    const Halves u = smoothColumns(uSides), v = smoothColumns(vSides);
    const Halves above = interleave8(u.low, v.low), below = interleave8(u.high, v.high);
    // Each half holds two rows of eight bytes, so interleaving yields one full 16-byte row of UV
    // pairs per vector.
    storeRows<16>(edge.at(0, -2), Vectors<4>{above.low, above.high, below.low, below.high});
}

// (r0, r1) for each of four rows of a vertical edge.
ZYN_INLINE __m128i alternatingRows() { return _mm_setr_epi16(kEven, kOdd, kOdd, kEven, kEven, kOdd, kOdd, kEven); }
// For a single field of a frame. Its rows all have the same parity in the frame, so the rounding
// doesn't alternate from row to row.
ZYN_INLINE __m128i evenRows() { return pairs16(kEven, kOdd); }
ZYN_INLINE __m128i oddRows() { return pairs16(kOdd, kEven); }

// Smooths four rows of a vertical edge in place and returns them as bytes. The values stay in pairs throughout.
ZYN_INLINE __m128i smoothRows(Sides<int16_t> sides, __m128i rounding) {
    // Each row contributes one 32-bit pair: (x0, x1) on the left and (x2, x3) on the right.
    const __m128i left = loadPacked<4>(sides.before), right = loadPacked<4>(sides.after);
    // Swapping the right pair lines up the partners, which gives (x3 - x0, x2 - x1).
    const __m128i spans = _mm_sub_epi16(swapPairs16(right), left);
    // The 32-bit shift copies the first difference onto the second and adds nothing to the first.
    // A row of 0, 0, 8, 12 goes from (12, 8) to (12, 20), and with rounding (4, 3) to the
    // transfers (2, 2).
    const __m128i transfers = transfer(_mm_add_epi16(spans, _mm_slli_epi32(spans, 16)), rounding);
    // The transfers are in the order x0, x1, so they are swapped again to match x2, x3.
    const __m128i newLeft = _mm_add_epi16(left, transfers), newRight = _mm_sub_epi16(right, swapPairs16(transfers));
    // The smoothed 16-bit values replace the old ones, so smoothing of another edge that shares
    // them can start from these and not from the bytes.
    storePacked<4>(sides.before, newLeft);
    storePacked<4>(sides.after, newRight);
    // Interleaving the pairs puts x0 to x3 of each row side by side, four bytes a row.
    return pack8u(interleave32(newLeft, newRight));
}

// Eight rows.
ZYN_INLINE void ownSmoothingVerEdge_VC1_16s8u_C1R(Sides<int16_t> sides, Rows<uint8_t> edge, __m128i rounding) {
    // Both groups of four can use the same rounding, since its pattern repeats every two rows. The
    // bytes start two samples left of the edge.
    ZYN_UNROLL
    for (int y = 0; y < 8; y += 4) storePacked<4>(edge.at(-2, y), smoothRows(sides.at(0, y), rounding));
}

// Handles eight rows in frame order. Two UV pairs on each side of the edge make eight bytes a row,
// so the output starts four bytes to the left.
ZYN_INLINE void ownSmoothingVerEdge_VC1_16s8u_P2C2R(Sides<int16_t> uSides, Sides<int16_t> vSides, Rows<uint8_t> edge) {
    for (int y = 0; y < 8; y += 4) {
        const __m128i u = smoothRows(uSides.at(0, y), alternatingRows());
        const Halves pairs = interleave8(u, smoothRows(vSides.at(0, y), alternatingRows()));
        storePacked<8>(edge.at(-4, y), pairs.low);
        storePacked<8>(edge.at(-4, y + 2), pairs.high);
    }
}

// The eight rows of one field of a macroblock.
template <class Value>
ZYN_INLINE Rows<Value> fieldOf(Rows<Value> rows, bool inFieldOrder, int field) {
    // Field order keeps a field in eight consecutive rows, and frame order in every second row.
    // Row 3 of field 1 is therefore row 11 in the first case and row 7 in the second.
    return inFieldOrder ? rows.at(0, 8 * field) : Rows<Value>{rows[field], 2 * rows.step};
}

// The two neighbours may be ordered differently, so each side gets its own view of the field. The
// output is written in frame order in either case, and the rounding follows the parity of the
// field's frame rows.
void smoothFields(Sides<int16_t> sides, Rows<uint8_t> edge, ZynFieldNeighboursVC1 order) {
    for (int field = 0; field < 2; ++field)
        ownSmoothingVerEdge_VC1_16s8u_C1R({fieldOf(sides.before, order & zynVC1LeftInFieldOrder, field),
                                           fieldOf(sides.after, order & zynVC1RightInFieldOrder, field)},
                                          fieldOf(edge, false, field), field ? oddRows() : evenRows());
}

ZYN_INLINE bool isHalfEnabled(uint32_t flags, int half) {
    return flags & (half ? zynVC1SmoothSecondHalf : zynVC1SmoothFirstHalf);
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn;
using namespace zyn::vc1;

// The sixteen columns form two halves of eight, each with its own flag. A half that is switched
// off leaves its part of pDst unwritten. The second half starts at an even column, so the rounding
// pattern carries on unbroken.
ZynStatus zyniSmoothingLuma_HorEdge_VC1_16s8u_C1R(const int16_t* pSrcUpper, int32_t upperStep,
                                                  const int16_t* pSrcBottom, int32_t bottomStep, uint8_t* pDst,
                                                  int32_t dstStep, uint32_t edgeEnabledFlag) {
    if (anyNull(pSrcUpper, pSrcBottom, pDst)) return zynStatusNullPointer;
    const Sides<const int16_t> sides{{pSrcUpper, upperStep}, {pSrcBottom, bottomStep}};
    ZYN_UNROLL
    for (int half = 0; half < 2; ++half)
        if (isHalfEnabled(edgeEnabledFlag, half))
            ownSmoothingHorEdge_VC1_16s8u_C1R(sides.at(8 * half, 0), {pDst + 8 * half, dstStep});
    return zynStatusOk;
}

ZynStatus zyniSmoothingLuma_VerEdge_VC1_16s8u_C1R(int16_t* pSrcLeft, int32_t leftStep, int16_t* pSrcRight,
                                                  int32_t rightStep, uint8_t* pDst, int32_t dstStep,
                                                  ZynFieldNeighboursVC1 fieldNeighbourFlag, uint32_t edgeEnabledFlag) {
    if (anyNull(pSrcLeft, pSrcRight, pDst)) return zynStatusNullPointer;
    const Sides<int16_t> sides{{pSrcLeft, leftStep}, {pSrcRight, rightStep}};
    // pDst is the first sample right of the edge; the two samples to its left are written as well.
    const Rows<uint8_t> edge{pDst, dstStep};
    if (fieldNeighbourFlag == zynVC1BothInFrameOrder) {
        // In frame order the halves are rows 0 to 7 and rows 8 to 15, so each can be switched on
        // alone.
        for (int half = 0; half < 2; ++half)
            if (isHalfEnabled(edgeEnabledFlag, half))
                ownSmoothingVerEdge_VC1_16s8u_C1R(sides.at(0, 8 * half), edge.at(0, 8 * half), alternatingRows());
    } else if (edgeEnabledFlag && !outside(fieldNeighbourFlag, zynVC1RightInFieldOrder, zynVC1BothInFieldOrder)) {
        // A field reaches over both halves of the edge, so one set flag is enough to smooth all
        // sixteen rows. An order outside the known range changes nothing and still returns
        // zynStatusOk.
        smoothFields(sides, edge, fieldNeighbourFlag);
    }
    return zynStatusOk;
}

// A chroma edge is eight columns long and has no flags, so it is smoothed in full.
ZynStatus zyniSmoothingChroma_HorEdge_VC1_16s8u_C1R(const int16_t* pSrcUpper, int32_t upperStep,
                                                    const int16_t* pSrcBottom, int32_t bottomStep, uint8_t* pDst,
                                                    int32_t dstStep) {
    if (anyNull(pSrcUpper, pSrcBottom, pDst)) return zynStatusNullPointer;
    ownSmoothingHorEdge_VC1_16s8u_C1R({{pSrcUpper, upperStep}, {pSrcBottom, bottomStep}}, {pDst, dstStep});
    return zynStatusOk;
}

// Chroma rows are taken in frame order, and both sources are overwritten with their smoothed
// values.
ZynStatus zyniSmoothingChroma_VerEdge_VC1_16s8u_C1R(int16_t* pSrcLeft, int32_t leftStep, int16_t* pSrcRight,
                                                    int32_t rightStep, uint8_t* pDst, int32_t dstStep) {
    if (anyNull(pSrcLeft, pSrcRight, pDst)) return zynStatusNullPointer;
    ownSmoothingVerEdge_VC1_16s8u_C1R({{pSrcLeft, leftStep}, {pSrcRight, rightStep}}, {pDst, dstStep},
                                      alternatingRows());
    return zynStatusOk;
}

// Reads U and V from separate planes, each side with its own step, and writes them as interleaved
// pairs.
ZynStatus zyniSmoothingChroma_HorEdge_VC1_16s8u_P2C2R(const int16_t* pSrcUpperU, int32_t upperStepU,
                                                      const int16_t* pSrcBottomU, int32_t bottomStepU,
                                                      const int16_t* pSrcUpperV, int32_t upperStepV,
                                                      const int16_t* pSrcBottomV, int32_t bottomStepV, uint8_t* pDst,
                                                      int32_t dstStep) {
    if (anyNull(pSrcUpperU, pSrcBottomU, pSrcUpperV, pSrcBottomV, pDst)) return zynStatusNullPointer;
    ownSmoothingHorEdge_VC1_16s8u_P2C2R({{pSrcUpperU, upperStepU}, {pSrcBottomU, bottomStepU}},
                                        {{pSrcUpperV, upperStepV}, {pSrcBottomV, bottomStepV}}, {pDst, dstStep});
    return zynStatusOk;
}

// As with the other vertical edges, all four sources are updated in place along with pDst.
ZynStatus zyniSmoothingChroma_VerEdge_VC1_16s8u_P2C2R(int16_t* pSrcLeftU, int32_t leftStepU, int16_t* pSrcRightU,
                                                      int32_t rightStepU, int16_t* pSrcLeftV, int32_t leftStepV,
                                                      int16_t* pSrcRightV, int32_t rightStepV, uint8_t* pDst,
                                                      int32_t dstStep) {
    if (anyNull(pSrcLeftU, pSrcRightU, pSrcLeftV, pSrcRightV, pDst)) return zynStatusNullPointer;
    ownSmoothingVerEdge_VC1_16s8u_P2C2R({{pSrcLeftU, leftStepU}, {pSrcRightU, rightStepU}},
                                        {{pSrcLeftV, leftStepV}, {pSrcRightV, rightStepV}}, {pDst, dstStep});
    return zynStatusOk;
}
