// The uniform and the nonuniform quantiser, in both directions.
#include <bit>

#include "core/shuffle.h"
#include "vc1/block_size.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

// Turns 16-bit coefficients into quantised levels in place, and levels back into coefficients, for
// 8x8 intra blocks and for inter blocks of 4x4, 8x4, 4x8 or 8x8. The exported functions wrap their
// pointers and steps in Rows and pick a Quantiser; the intra and inter helpers check the
// arguments, fix the block size at compile time and run one of two kernels. The forward kernel
// divides through a table of reciprocals, so its step must be range-checked before the lookup. The
// inverse kernel also reports how far the non-zero values reach from the top left corner. No state
// survives a call.
enum class Quantiser { uniform, nonuniform };
// The DC of an intra block is left as it is: it has a step size of its own, which the caller applies.
enum class Coding { intra, inter };

// Calls `work` with the width and the height of an inter block as compile-time constants.
template <class Work>
ZYN_INLINE ZynStatus withInterSize(ZynSize size, Work work) {
    // The constants become template arguments inside `work`, so the loop bounds of each size are
    // fixed at compile time. A size that matches no case returns an error before `work` runs,
    // which leaves the block untouched.
    if (isSize(size, 4, 4)) return work(Constant<4>{}, Constant<4>{});
    if (isSize(size, 8, 4)) return work(Constant<8>{}, Constant<4>{});
    if (isSize(size, 4, 8)) return work(Constant<4>{}, Constant<8>{});
    if (isSize(size, 8, 8)) return work(Constant<8>{}, Constant<8>{});
    return zynStatusSizeError;
}

// One more than the index of the last non-zero 16-bit lane; 0 if there is none.
ZYN_INLINE uint32_t extentOf(__m128i lanes) {
    // The compare marks the zero lanes and the XOR inverts that, so each non-zero lane contributes
    // two adjacent set bits.
    const uint32_t occupied = _mm_movemask_epi8(_mm_cmpeq_epi16(lanes, zero())) ^ 0xFFFF;
    // If lane 2 is the last non-zero one, the top bits of `occupied` are 4 and 5: 0x30 becomes
    // 0x61, whose width 7 halves to 3. With no lane set the argument is 1, and 1 / 2 gives 0.
    return std::bit_width(2 * occupied + 1) / 2;
}

// Lane y is non-zero where row y is: saturation never makes a zero.
template <size_t Height>
ZYN_INLINE __m128i occupiedRows(const Vectors<Height>& rows) {
    const auto fourRows = [&](size_t y) {
        // Each pack halves a row: 16 bytes become 8, then 4, and the last pack below leaves 2,
        // which is one 16-bit lane per row.
        return _mm_packs_epi16(_mm_packs_epi16(rows[y], rows[y + 1]), _mm_packs_epi16(rows[y + 2], rows[y + 3]));
    };
    // For a height of 4 the upper four lanes are zero, so they can't raise the extent. The index
    // is written as Height - 4 to stay within the array for that height too.
    return _mm_packs_epi16(fourRows(0), Height == 8 ? fourRows(Height - 4) : zero());
}

// A level becomes level * doubleQuant, and the nonuniform kind moves it a further half step away
// from zero. With doubleQuant 10, level 3 gives 30 or 35, and level -3 gives -30 or -35. Products
// keep their low 16 bits.
template <Quantiser Kind, Coding Block, int Width, int Height>
ZYN_INLINE ZynStatus dequantise(Rows<const int16_t> source, Rows<int16_t> destination, int32_t doubleQuant,
                                ZynSize* sizeNZ) {
    // An odd step rounds its half down, 5 to 2, just as the forward direction does.
    const __m128i step = splat16(doubleQuant), halfStep = _mm_srai_epi16(step, 1);
    Vectors<Height> rows;
    __m128i occupiedColumns = zero();
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) {
        // Each row is loaded before the same row is stored, so source and destination may be the
        // same block.
        const __m128i levels = load<2 * Width>(source.next());
        rows[y] = _mm_mullo_epi16(levels, step);
        // The half step takes the sign of the level and vanishes for level 0, so zeros stay zero.
        if constexpr (Kind == Quantiser::nonuniform) rows[y] = _mm_add_epi16(rows[y], _mm_sign_epi16(halfStep, levels));
        // The extent is measured on the products, before the DC is put back into the stored row.
        occupiedColumns = _mm_or_si128(occupiedColumns, rows[y]);
        store<2 * Width>(destination.next(),
                         Block == Coding::intra && y == 0 ? withFirstLane16(rows[y], levels) : rows[y]);
    }
    // Row 0 counts as occupied whatever it holds, so an intra block reports a height of at least
    // 1. The width isn't affected, as the columns were gathered in the loop.
    if constexpr (Block == Coding::intra) rows[0] = splat16(1);
    // Callers pass the size on by value, and that load would stall on two separate stores.
    writeUnaligned<uint64_t>(sizeNZ, extentOf(occupiedColumns) | uint64_t{extentOf(occupiedRows(rows))} << 32);
    return zynStatusOk;
}

template <Quantiser Kind>
ZYN_INLINE ZynStatus dequantiseIntra(Rows<const int16_t> source, Rows<int16_t> destination, int32_t doubleQuant,
                                     ZynSize* sizeNZ) {
    if (anyNull(source.first, destination.first, sizeNZ)) return zynStatusNullPointer;
    return dequantise<Kind, Coding::intra, 8, 8>(source, destination, doubleQuant, sizeNZ);
}

// The size is checked after the pointers, and on either error neither the destination nor the
// reported size is written.
template <Quantiser Kind>
ZYN_INLINE ZynStatus dequantiseInter(Rows<const int16_t> source, Rows<int16_t> destination, int32_t doubleQuant,
                                     ZynSize size, ZynSize* sizeNZ) {
    if (anyNull(source.first, destination.first, sizeNZ)) return zynStatusNullPointer;
    return withInterSize(size, [&](auto width, auto height) {
        return dequantise<Kind, Coding::inter, width, height>(source, destination, doubleQuant, sizeNZ);
    });
}

// The smallest step can't go below 2: the shift for a step of 1 would come out as -1.
constexpr int kSmallestStep = 2, kLargestStep = 62;

// x / step is (x * multiplier) >> (16 + shift) for every x up to 2^15: rounding the multiplier up adds less than `step`
// to multiplier * step, and step <= 2^(shift + 1).
struct Reciprocal {
    // The multiplier fits 16 bits because the step is larger than 2^shift.
    uint16_t multiplier, shift;
};

// Slot 0 belongs to step 2. Step 10 gets shift 3 and multiplier 52429, the ceiling of 2^19 / 10;
// then 37 * 52429 >> 16 is 29, and 29 >> 3 is 3, as 37 / 10 should be.
constexpr auto kReciprocals = tabulate<Reciprocal, kLargestStep - kSmallestStep + 1>([](int slot) {
    const unsigned step = kSmallestStep + slot, shift = std::bit_width(step - 1) - 1;
    return Reciprocal{uint16_t(((1 << (16 + shift)) + step - 1) / step), uint16_t(shift)};
});

// Divides magnitudes and restores the signs, so levels round towards zero. With doubleQuant 10,
// the uniform kind takes 37 to 3 and -37 to -3. The step must lie within the table, which the
// callers check.
template <Quantiser Kind, Coding Block, int Width, int Height>
ZYN_INLINE ZynStatus quantise(Rows<int16_t> block, int32_t doubleQuant) {
    // Two rows of a 4-wide block share a vector, and an 8-wide row fills one.
    constexpr int kRowsPerVector = 8 / Width;
    const Reciprocal reciprocal = kReciprocals[doubleQuant - kSmallestStep];
    const __m128i multiplier = splat16(reciprocal.multiplier), shift = _mm_cvtsi32_si128(reciprocal.shift);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += kRowsPerVector) {
        const __m128i coefficients = loadPacked<2 * Width>(block.at(0, y));
        // The magnitude of -32768 is 2^15 when read as unsigned, which is why the operations that
        // follow are the unsigned ones.
        __m128i magnitudes = _mm_abs_epi16(coefficients);
        // Undoes the half step that the inverse adds. The subtraction stops at zero, which widens
        // the range that becomes level 0: with doubleQuant 10, 14 turns into 9 and then 0, while
        // 15 gives 1.
        if constexpr (Kind == Quantiser::nonuniform) magnitudes = _mm_subs_epu16(magnitudes, splat16(doubleQuant >> 1));
        // The high half of the product is the shift by 16; the table's shift does the rest.
        __m128i levels = _mm_sign_epi16(_mm_srl_epi16(_mm_mulhi_epu16(magnitudes, multiplier), shift), coefficients);
        // Lane 0 of the first vector is the DC, so its original value goes back in.
        if (Block == Coding::intra && y == 0) levels = withFirstLane16(levels, coefficients);
        storePacked<2 * Width>(block.at(0, y), levels);
    }
    return zynStatusOk;
}

template <Quantiser Kind>
ZYN_INLINE ZynStatus quantiseIntra(Rows<int16_t> block, int32_t doubleQuant) {
    if (anyNull(block.first)) return zynStatusNullPointer;
    if (outside(doubleQuant, kSmallestStep, kLargestStep)) return zynStatusOutOfRange;
    return quantise<Kind, Coding::intra, 8, 8>(block, doubleQuant);
}

// The range check has to come before the kernel, which uses doubleQuant as a table index.
template <Quantiser Kind>
ZYN_INLINE ZynStatus quantiseInter(Rows<int16_t> block, int32_t doubleQuant, ZynSize size) {
    if (anyNull(block.first)) return zynStatusNullPointer;
    if (outside(doubleQuant, kSmallestStep, kLargestStep)) return zynStatusOutOfRange;
    return withInterSize(size, [&](auto width, auto height) {
        return quantise<Kind, Coding::inter, width, height>(block, doubleQuant);
    });
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn::vc1;

// The in-place forms pass the same rows as source and destination.
ZynStatus zyniQuantInvIntraUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                ZynSize* pDstSizeNZ) {
    return dequantiseIntra<Quantiser::uniform>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, doubleQuant, pDstSizeNZ);
}

ZynStatus zyniQuantInvIntraUniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                               int32_t doubleQuant, ZynSize* pDstSizeNZ) {
    return dequantiseIntra<Quantiser::uniform>({pSrc, srcStep}, {pDst, dstStep}, doubleQuant, pDstSizeNZ);
}

ZynStatus zyniQuantInvIntraNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                   ZynSize* pDstSizeNZ) {
    return dequantiseIntra<Quantiser::nonuniform>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, doubleQuant,
                                                  pDstSizeNZ);
}

ZynStatus zyniQuantInvIntraNonuniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  int32_t doubleQuant, ZynSize* pDstSizeNZ) {
    return dequantiseIntra<Quantiser::nonuniform>({pSrc, srcStep}, {pDst, dstStep}, doubleQuant, pDstSizeNZ);
}

ZynStatus zyniQuantInvInterUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                ZynSize roiSize, ZynSize* pDstSizeNZ) {
    return dequantiseInter<Quantiser::uniform>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, doubleQuant, roiSize,
                                               pDstSizeNZ);
}

ZynStatus zyniQuantInvInterUniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                               int32_t doubleQuant, ZynSize roiSize, ZynSize* pDstSizeNZ) {
    return dequantiseInter<Quantiser::uniform>({pSrc, srcStep}, {pDst, dstStep}, doubleQuant, roiSize, pDstSizeNZ);
}

ZynStatus zyniQuantInvInterNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                   ZynSize roiSize, ZynSize* pDstSizeNZ) {
    return dequantiseInter<Quantiser::nonuniform>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, doubleQuant, roiSize,
                                                  pDstSizeNZ);
}

ZynStatus zyniQuantInvInterNonuniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  int32_t doubleQuant, ZynSize roiSize, ZynSize* pDstSizeNZ) {
    return dequantiseInter<Quantiser::nonuniform>({pSrc, srcStep}, {pDst, dstStep}, doubleQuant, roiSize, pDstSizeNZ);
}

ZynStatus zyniQuantIntraUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant) {
    return quantiseIntra<Quantiser::uniform>({pSrcDst, srcDstStep}, doubleQuant);
}

ZynStatus zyniQuantIntraNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant) {
    return quantiseIntra<Quantiser::nonuniform>({pSrcDst, srcDstStep}, doubleQuant);
}

ZynStatus zyniQuantInterUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                             ZynSize roiSize) {
    return quantiseInter<Quantiser::uniform>({pSrcDst, srcDstStep}, doubleQuant, roiSize);
}

ZynStatus zyniQuantInterNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                ZynSize roiSize) {
    return quantiseInter<Quantiser::nonuniform>({pSrcDst, srcDstStep}, doubleQuant, roiSize);
}
