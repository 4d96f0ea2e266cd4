// The forward 4x4 and 8x8 transforms by themselves.
#include "h264/residual/forward_transform.h"

#include "zynvc/h264/transform.h"

namespace zyn::h264 {
namespace {

// An 8-point pass after its first butterflies: a[i] is p[i] + p[7 - i], and a[4 + i] their difference.
template <class Lanes>
ZYN_INLINE Vectors<8> finishForwardPass8(const Vectors<8>& a) {
    using L = Lanes;
    const auto threeHalves = [](__m128i v) { return L::add(L::shiftRight(v, 1), v); };
    const auto [b0, b2] = sumAndDifference<L>(a[0], a[3]);
    const auto [b1, b3] = sumAndDifference<L>(a[1], a[2]);
    const __m128i b4 = L::add(L::add(a[5], a[6]), threeHalves(a[4]));
    const __m128i b5 = L::subtract(L::subtract(a[4], a[7]), threeHalves(a[6]));
    const __m128i b6 = L::subtract(L::add(a[4], a[7]), threeHalves(a[5]));
    const __m128i b7 = L::add(L::subtract(a[5], a[6]), threeHalves(a[7]));
    return {L::add(b0, b1),
            L::add(b4, L::shiftRight(b7, 2)),
            L::add(b2, L::shiftRight(b3, 1)),
            L::add(b5, L::shiftRight(b6, 2)),
            L::subtract(b0, b1),
            L::subtract(b6, L::shiftRight(b5, 2)),
            L::subtract(L::shiftRight(b2, 1), b3),
            L::subtract(L::shiftRight(b4, 2), b7)};
}

// One pass, down the columns of rows that each have a vector.
template <class Lanes>
ZYN_INLINE Vectors<8> forwardPass8(const Vectors<8>& p) {
    Vectors<8> a;
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) {
        a[i] = Lanes::add(p[i], p[7 - i]);
        a[4 + i] = Lanes::subtract(p[i], p[7 - i]);
    }
    return finishForwardPass8<Lanes>(a);
}

// A pass along four vectors of 16-bit values, each in the order p0 p7 p1 p6 p2 p5 p3 p4. One multiply is then both a
// first butterfly and the step to 32 bits. Vector k of the result holds the four outputs k.
ZYN_INLINE Vectors<8> forwardPass8Widening(const Vectors<4>& lines) {
    const Vectors<4> pairs = transpose32(lines);
    Vectors<8> a;
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) {
        a[i] = _mm_madd_epi16(pairs[i], pairs16(1, 1));
        a[4 + i] = _mm_madd_epi16(pairs[i], pairs16(1, -1));
    }
    return finishForwardPass8<Wrapping32>(a);
}

// A pass gains at most 8, so from samples of this many bits the first one stays within 16.
constexpr int kSmallSampleBits = 13;

ZYN_INLINE void forwardTransformOfSmallSamples(const Vectors<8>& r, int32_t* coefficients) {
    const Vectors<8> c = forwardPass8<Wrapping16>(transpose16<8>({r[0], r[7], r[1], r[6], r[2], r[5], r[3], r[4]}));
    storeRows<16>(rowsOfSamples(coefficients, 8), forwardPass8Widening({c[0], c[1], c[2], c[3]}));
    storeRows<16>(rowsOfSamples(coefficients + 4, 8), forwardPass8Widening({c[4], c[5], c[6], c[7]}));
}

[[gnu::noinline]] void forwardTransformOfLargeSamples(const int16_t* samples, int32_t* coefficients) {
    Vectors<8> r = loadBlock<8>(samples);
    ZYN_UNROLL
    for (__m128i& row : r)
        row = _mm_shuffle_epi8(row, _mm_setr_epi8(0, 1, 14, 15, 2, 3, 12, 13, 4, 5, 10, 11, 6, 7, 8, 9));
    const Vectors<8> upper = forwardPass8Widening({r[0], r[1], r[2], r[3]});
    const Vectors<8> lower = forwardPass8Widening({r[4], r[5], r[6], r[7]});
    ZYN_UNROLL
    for (int x = 0; x < 8; x += 4) {
        const Vectors<4> a = transpose32<4>({upper[x], upper[x + 1], upper[x + 2], upper[x + 3]});
        const Vectors<4> b = transpose32<4>({lower[x], lower[x + 1], lower[x + 2], lower[x + 3]});
        storeRows<16>(rowsOfSamples(coefficients + x, 8),
                      forwardPass8<Wrapping32>({a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]}));
    }
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniTransformResidual4x4Fwd_H264_16s_C1(const int16_t* pSrc, int16_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    storeBlock(pDst, forwardTransform4x4<Saturating16>(loadBlock<2>(pSrc)));
    return zynStatusOk;
}

ZynStatus zyniTransformResidual4x4Fwd_H264_32s_C1(const int32_t* pSrc, int32_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    storeBlock(pDst, forwardPass4(transpose32(forwardPass4(transpose32(loadBlock<4>(pSrc))))));
    return zynStatusOk;
}

ZynStatus zyniTransformPrediction_H264_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    const Halves samples = widen(loadPacked<4>(Rows<const uint8_t>{pSrc, srcStep}));
    storeBlock(pDst, forwardTransform4x4<Wrapping16>({samples.low, samples.high}));
    return zynStatusOk;
}

ZynStatus zyniTransformFwdLuma8x8_H264_16s_C1(const int16_t* pSrc, int16_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    const Vectors<8> columns = forwardPass8<Saturating16>(transpose16(loadBlock<8>(pSrc)));
    storeBlock(pDst, forwardPass8<Saturating16>(transpose16(columns)));
    return zynStatusOk;
}

ZynStatus zyniTransformLuma8x8Fwd_H264_16s_C1I(int16_t* pSrcDst) {
    return zyniTransformFwdLuma8x8_H264_16s_C1(pSrcDst, pSrcDst);
}

ZynStatus zyniTransformFwdLuma8x8_H264_16s32s_C1(const int16_t* pSrc, int32_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    const Vectors<8> rows = loadBlock<8>(pSrc);
    if (fitsSignedBits<kSmallSampleBits>(rows)) [[likely]]
        forwardTransformOfSmallSamples(rows, pDst);
    else
        forwardTransformOfLargeSamples(pSrc, pDst);
    return zynStatusOk;
}
