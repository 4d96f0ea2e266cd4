// The inverse transforms of SMPTE 421M and their forward counterparts. Both work on rows first, then on columns.
#include "core/simd.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

// A pass turns inputs u[k] into the outputs sum(u[k] * matrix[k][j]).
template <size_t Size>
using Matrix = std::array<std::array<int16_t, Size>, Size>;

// Row k is basis function k.
template <int Size>
constexpr Matrix<Size> kInverse{};
// Only sizes 4 and 8 have weights. Any other size would take the all-zero primary template, and
// forwardMatrix would then divide by a squared length of zero.
template <>
constexpr Matrix<4> kInverse<4> = {{{17, 17, 17, 17}, {22, 10, -10, -22}, {17, -17, -17, 17}, {10, -22, 22, -10}}};
// inverseColumnPass reads only the first half of each row and derives the rest from the symmetry.
// It also needs rows 0 and 4 to have equal magnitudes, and rows 2 and 6 to repeat with opposite
// sign at output 3 - j. New weights would have to keep all of this.
template <>
constexpr Matrix<8> kInverse<8> = {{{12, 12, 12, 12, 12, 12, 12, 12},
                                    {16, 15, 9, 4, -4, -9, -15, -16},
                                    {16, 6, -6, -16, -16, -6, 6, 16},
                                    {15, -4, -16, -9, 9, 16, 4, -15},
                                    {12, -12, -12, 12, 12, -12, -12, 12},
                                    {9, -16, 4, 15, -15, -4, 16, -9},
                                    {6, -16, 16, -6, -6, 16, -16, 6},
                                    {4, -9, 15, -16, 16, -15, 9, -4}}};

// Together the two shifts divide by 1024. forwardColumnPass subtracts both from its own shift, so
// the forward transform scales up by the same factor.
constexpr int kInverseRowShift = 3, kInverseColumnShift = 7;

// The bases are orthogonal, so each one divided by its squared length inverts the transform. The fraction bits are as
// many as 16 bits hold.
constexpr int forwardFractionBits(int size) { return size == 4 ? 20 : 21; }

// The result is transposed: its row index is the input sample and its column index the
// coefficient. That is the layout the passes expect, so rowPass and weighRows serve both
// directions unchanged.
template <int Size>
constexpr Matrix<Size> forwardMatrix() {
    Matrix<Size> forward{};
    for (int k = 0; k < Size; ++k) {
        int squaredLength = 0;
        for (const int weight : kInverse<Size>[k]) squaredLength += weight * weight;
        for (int j = 0; j < Size; ++j) {
            const int scaled = kInverse<Size>[k][j] * (1 << forwardFractionBits(Size));
            // Half the divisor is added with the sign of the value because integer division
            // truncates toward zero. Weights of opposite sign therefore stay exact negatives. For
            // size 8 and k = 0 this is 12 * 2^21 / 1152 = 21845.33, stored as 21845. For size 4
            // the largest is 22 * 2^20 / 1168, stored as 19751; one more fraction bit would exceed
            // 16 bits.
            forward[j][k] = int16_t((scaled + (scaled < 0 ? -squaredLength : squaredLength) / 2) / squaredLength);
        }
    }
    return forward;
}

template <int Size>
constexpr Matrix<Size> kForward = forwardMatrix<Size>();

// The forward row pass keeps this many fraction bits.
constexpr int kIntermediateBits = 9;

// Selects four columns of a block: those in the low or in the high lanes of its rows.
using Half = __m128i Halves::*;

// Outputs j..j + 3 of a row whose inputs from `Live` on are zero and are not read.
template <int Live, int Shift, size_t Size>
ZYN_INLINE __m128i rowOutputs(const Matrix<Size>& matrix, const int16_t* row, int j) {
    // Starting from half of the divisor makes the final arithmetic shift round to nearest, with
    // halves going up.
    __m128i sums = splat32(1 << (Shift - 1));
    ZYN_UNROLL
    for (int k = 0; k < Live; k += 2) {
        // Inputs are consumed in pairs, so `Live` has to be even. Inputs k and k + 1 are repeated
        // in every 32-bit lane, and one multiply-add gives their joint contribution to four
        // neighbouring outputs.
        const int16_t *even = &matrix[k][j], *odd = &matrix[k + 1][j];
        const __m128i weights = _mm_setr_epi16(even[0], odd[0], even[1], odd[1], even[2], odd[2], even[3], odd[3]);
        sums = _mm_add_epi32(sums, _mm_madd_epi16(loadSplat32(row + k), weights));
    }
    return _mm_srai_epi32(sums, Shift);
}

// The row pass of a block that is zero outside its first `Live` rows and columns.
template <int Width, int Height, int Live, int Shift>
ZYN_INLINE Vectors<Height> rowPass(const Matrix<Width>& matrix, Rows<const int16_t> source) {
    constexpr int kLiveRows = std::min(Live, Height), kLiveColumns = std::min(Live, Width);
    // The zero initialisation matters: the column pass also reads rows from `Live` on. With `Live`
    // 2 and height 8, for example, it still reads rows 3 and 4.
    Vectors<Height> rows{};
    ZYN_UNROLL
    for (int y = 0; y < kLiveRows; ++y) {
        const int16_t* row = source.next();
        const __m128i left = rowOutputs<kLiveColumns, Shift>(matrix, row, 0);
        // A block 4 wide has no second group of outputs. The copy of `left` only fills the high
        // lanes, which storeColumnPass then ignores.
        rows[y] = pack16s({left, Width == 8 ? rowOutputs<kLiveColumns, Shift>(matrix, row, Width - 4) : left});
    }
    return rows;
}

// Rows k and l of four columns, weighted for output j.
template <size_t Height>
ZYN_INLINE __m128i weighRows(const Matrix<Height>& matrix, const Vectors<Height>& rows, Half half, int k, int l,
                             int j) {
    // Interleaving puts the two rows' values for one column side by side, so each 32-bit lane
    // becomes row k times its weight plus row l times its weight.
    return _mm_madd_epi16(interleave16(rows[k], rows[l]).*half, pairs16(matrix[k][j], matrix[l][j]));
}

// Runs a column pass, which yields 32-bit lanes, over each half of the block.
template <int Width, size_t Height>
ZYN_INLINE void storeColumnPass(Vectors<Height> (*pass)(const Vectors<Height>&, Half), const Vectors<Height>& rows,
                                Rows<int16_t> destination) {
    // For width 4 the pass runs once, and the store below writes just the low 8 bytes of each row,
    // leaving whatever lies to the right untouched.
    const Vectors<Height> left = pass(rows, &Halves::low), right = Width == 8 ? pass(rows, &Halves::high) : left;
    ZYN_UNROLL
    for (size_t y = 0; y < Height; ++y) store<2 * Width>(destination.next(), pack16s({left[y], right[y]}));
}

// The even bases are symmetric and the odd ones antisymmetric, so outputs j and Height - 1 - j share their terms.
template <size_t Height, int Live>
ZYN_INLINE Vectors<Height> inverseColumnPass(const Vectors<Height>& rows, Half half) {
    constexpr auto& kMatrix = kInverse<Height>;
    constexpr int kMiddle = Height / 2;
    // The first and the middle basis differ only in signs. Their inputs are combined in 16 bits, which may wrap.
    const __m128i weightAndRounding = pairs16(kMatrix[0][0], 1 << (kInverseColumnShift - 1));
    const __m128i sum = _mm_add_epi16(rows[0], rows[kMiddle]), difference = _mm_sub_epi16(rows[0], rows[kMiddle]);
    // The constant 1 interleaved with the input multiplies the rounding term, so one multiply-add
    // yields input * weight + 64. Everything added later must not round again.
    const __m128i outer = _mm_madd_epi16(interleave16(sum, splat16(1)).*half, weightAndRounding);
    const __m128i inner = _mm_madd_epi16(interleave16(difference, splat16(1)).*half, weightAndRounding);

    Vectors<Height> outputs;
    ZYN_UNROLL
    for (int j = 0; j < kMiddle; ++j) {
        // In an 8-point column, outputs 0 and 3 take the sum of rows 0 and 4, and outputs 1 and 2
        // the difference. For rows 2 and 6, output 2 has the weights -6 and 16, which are those of
        // output 1 negated, so they are subtracted instead.
        __m128i even = kMatrix[kMiddle][j] > 0 ? outer : inner, odd = weighRows(kMatrix, rows, half, 1, 3, j);
        if constexpr (Height == 8 && Live > 2)
            even = j < 2 ? _mm_add_epi32(even, weighRows(kMatrix, rows, half, 2, 6, j))
                         : _mm_sub_epi32(even, weighRows(kMatrix, rows, half, 2, 6, 3 - j));
        // Rows 5 and 7 are known to be zero when `Live` is 4 or less, so their terms are left out.
        if constexpr (Height == 8 && Live > 4) odd = _mm_add_epi32(odd, weighRows(kMatrix, rows, half, 5, 7, j));
        // The lower half of an 8-point column rounds with one more.
        const __m128i lower = _mm_add_epi32(_mm_sub_epi32(even, odd), splat32(Height == 8));
        outputs[j] = _mm_srai_epi32(_mm_add_epi32(even, odd), kInverseColumnShift);
        outputs[Height - 1 - j] = _mm_srai_epi32(lower, kInverseColumnShift);
    }
    return outputs;
}

template <int Width, int Height, int Live>
ZynStatus invertCorner(Rows<const int16_t> source, Rows<int16_t> destination) {
    // The whole source is read into registers before the first store, which is what lets source
    // and destination be the same block.
    const auto rows = rowPass<Width, Height, Live, kInverseRowShift>(kInverse<Width>, source);
    storeColumnPass<Width>(inverseColumnPass<Height, Live>, rows, destination);
    return zynStatusOk;
}

template <int Width, int Height>
ZYN_INLINE ZynStatus invertDc(int dc, Rows<int16_t> destination) {
    // With only the first input set, both passes reduce to one multiplication each and all outputs
    // are equal. The extra rounding unit in the lower half of 8-point columns can be dropped: 12 *
    // row + 64 is even, so adding one never reaches the next multiple of 128.
    const int row = (kInverse<Width>[0][0] * dc + (1 << (kInverseRowShift - 1))) >> kInverseRowShift;
    const int residual = (kInverse<Height>[0][0] * row + (1 << (kInverseColumnShift - 1))) >> kInverseColumnShift;
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) store<2 * Width>(destination.next(), splat16(residual));
    return zynStatusOk;
}

template <int Width, int Height>
ZYN_INLINE ZynStatus ownTransformInv_VC1_16s_C1R(Rows<const int16_t> source, Rows<int16_t> destination,
                                                 ZynSize sizeNZ) {
    if (anyNull(source.first, destination.first)) return zynStatusNullPointer;
    constexpr int kLongerSide = std::max(Width, Height);
    const int live = std::max(sizeNZ.width, sizeNZ.height);
    // Sizes of zero or less also end up here, so the first input is always read and used. It is
    // fetched before anything is written, as in-place calls require.
    if (live <= 1) return invertDc<Width, Height>(readUnaligned<int16_t>(source.first), destination);
    // The larger of the two sizes picks the kernel. An 8x4 block with sizeNZ {5, 2} has live = 5
    // and runs the full version, while {3, 2} reads just the 4x4 corner. Inputs outside the chosen
    // corner are ignored, not checked, so sizeNZ must cover every nonzero one.
    if constexpr (Width == Height)
        if (live <= 2) return invertCorner<Width, Height, 2>(source, destination);
    if (live <= 4) return invertCorner<Width, Height, 4>(source, destination);
    return invertCorner<Width, Height, kLongerSide>(source, destination);
}

// The sums may wrap, though not for differences of 8-bit samples.
template <size_t Height>
ZYN_INLINE Vectors<Height> forwardColumnPass(const Vectors<Height>& rows, Half half) {
    // Removes the weights' fraction bits and those kept by the row pass, less the 10 bits the
    // inverse will shift out. This gives 19 for height 4 and 20 for height 8.
    constexpr int kShift = forwardFractionBits(Height) + kIntermediateBits - kInverseRowShift - kInverseColumnShift;
    Vectors<Height> outputs;
    ZYN_UNROLL
    for (size_t j = 0; j < Height; ++j) {
        __m128i sums = splat32(1 << (kShift - 1));
        ZYN_UNROLL
        for (size_t k = 0; k < Height; k += 2)
            sums = _mm_add_epi32(sums, weighRows(kForward<Height>, rows, half, k, k + 1, j));
        outputs[j] = _mm_srai_epi32(sums, kShift);
    }
    return outputs;
}

template <int Width, int Height>
ZynStatus ownTransformFwd_VC1_16s_C1R(Rows<const int16_t> source, Rows<int16_t> destination) {
    if (anyNull(source.first, destination.first)) return zynStatusNullPointer;
    // Leaves 9 fraction bits whatever the width: the shift is 11 for width 4 and 12 for width 8.
    constexpr int kRowShift = forwardFractionBits(Width) - kIntermediateBits;
    const auto rows = rowPass<Width, Height, std::max(Width, Height), kRowShift>(kForward<Width>, source);
    storeColumnPass<Width>(forwardColumnPass<Height>, rows, destination);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn::vc1;

// In-place variants pass the same pointer and step twice. Each pass advances its own copy of the
// row cursor.
ZynStatus zyniTransform4x4Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<4, 4>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, sizeNZ);
}

ZynStatus zyniTransform4x4Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                          ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<4, 4>({pSrc, srcStep}, {pDst, dstStep}, sizeNZ);
}

// The name gives width before height: 4 columns by 8 rows.
ZynStatus zyniTransform4x8Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<4, 8>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, sizeNZ);
}

ZynStatus zyniTransform4x8Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                          ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<4, 8>({pSrc, srcStep}, {pDst, dstStep}, sizeNZ);
}

ZynStatus zyniTransform8x4Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<8, 4>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, sizeNZ);
}

ZynStatus zyniTransform8x4Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                          ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<8, 4>({pSrc, srcStep}, {pDst, dstStep}, sizeNZ);
}

ZynStatus zyniTransform8x8Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<8, 8>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, sizeNZ);
}

ZynStatus zyniTransform8x8Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                          ZynSize sizeNZ) {
    return ownTransformInv_VC1_16s_C1R<8, 8>({pSrc, srcStep}, {pDst, dstStep}, sizeNZ);
}

// A constant 4x4 block of 8 gives 241 in the first column after the row pass and a single
// coefficient of 28. The inverse turns 28 into 60 and then back into 8.
ZynStatus zyniTransform4x4Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep) {
    return ownTransformFwd_VC1_16s_C1R<4, 4>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep});
}

ZynStatus zyniTransform4x4Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    return ownTransformFwd_VC1_16s_C1R<4, 4>({pSrc, srcStep}, {pDst, dstStep});
}

ZynStatus zyniTransform4x8Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep) {
    return ownTransformFwd_VC1_16s_C1R<4, 8>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep});
}

ZynStatus zyniTransform4x8Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    return ownTransformFwd_VC1_16s_C1R<4, 8>({pSrc, srcStep}, {pDst, dstStep});
}

ZynStatus zyniTransform8x4Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep) {
    return ownTransformFwd_VC1_16s_C1R<8, 4>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep});
}

ZynStatus zyniTransform8x4Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    return ownTransformFwd_VC1_16s_C1R<8, 4>({pSrc, srcStep}, {pDst, dstStep});
}

ZynStatus zyniTransform8x8Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep) {
    return ownTransformFwd_VC1_16s_C1R<8, 8>({pSrcDst, srcDstStep}, {pSrcDst, srcDstStep});
}

// A constant 8x8 block of 8 becomes 341 after the rows and 57 after the columns. The inverse takes
// 57 to 86 and then to 8.
ZynStatus zyniTransform8x8Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep) {
    return ownTransformFwd_VC1_16s_C1R<8, 8>({pSrc, srcStep}, {pDst, dstStep});
}
