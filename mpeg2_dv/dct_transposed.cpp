// The inverse 8x8 DCT of blocks that are stored column by column.
#include "core/transpose.h"
#include "mpeg2_dv/cosines.h"
#include "mpeg2_dv/interleave.h"
#include "zynvc/dct.h"

namespace zyn::dct {
namespace {

// floor(65536 cos(k pi / 16)).
constexpr Cosines ownDCT8x8InvCos_32s = {65536, 64276, 60547, 54491, 46340, 36409, 25079, 12785};

// Up to this count, every coefficient lies in the 4x4 corner in each of the three scans.
constexpr int kLargestCornerCount = 9;

// A pass gives bits 16..31 of sum(cosine * input) + 2^15. Cosines 1 to 5 exceed a signed word, so _mm_madd_epi16 takes
// each as 65536 less; the inputs that this leaves out are added, in 16 bits, by carries().
// `Inputs` is 8, or 4 where the higher frequencies are zero.

template <int First, int Second>
ZYN_INLINE __m128i weigh(__m128i pairs, int position) {
    return _mm_madd_epi16(
        pairs, pairs16(basis(ownDCT8x8InvCos_32s, First, position), basis(ownDCT8x8InvCos_32s, Second, position)));
}

// The eight outputs for the four lanes that `Half` picks.
template <int Inputs, __m128i Halves::*Half>
ZYN_INLINE Vectors<8> shortProducts(const Vectors<8>& in) {
    const auto pairs = [&](int first, int second) { return interleave16(in[first], in[second]).*Half; };
    const __m128i rounding = splat32(1 << 15);
    Vectors<4> even;
    if constexpr (Inputs == 4) {
        ZYN_UNROLL
        for (int x = 0; x < 4; ++x) even[x] = _mm_add_epi32(weigh<0, 2>(pairs(0, 2), x), rounding);
    } else {
        ZYN_UNROLL
        for (int x = 0; x < 2; ++x) {
            const __m128i base = _mm_add_epi32(weigh<0, 4>(pairs(0, 4), x), rounding);
            const __m128i swing = weigh<2, 6>(pairs(2, 6), x);
            even[x] = _mm_add_epi32(base, swing);
            even[3 - x] = _mm_sub_epi32(base, swing);
        }
    }
    Vectors<8> out;
    ZYN_UNROLL
    for (int x = 0; x < 4; ++x) {
        __m128i odd = weigh<1, 3>(pairs(1, 3), x);
        if constexpr (Inputs == 8) odd = _mm_add_epi32(odd, weigh<5, 7>(pairs(5, 7), x));
        out[x] = _mm_srai_epi32(_mm_add_epi32(even[x], odd), 16);
        out[7 - x] = _mm_srai_epi32(_mm_sub_epi32(even[x], odd), 16);
    }
    return out;
}

// For each output, the signed sum of the inputs that meet one of cosines 1 to 5, plus `Offset`.
template <int Offset>
ZYN_INLINE Vectors<8> carries(const Vectors<8>& in) {
    const __m128i first = _mm_add_epi16(in[0], splat16(Offset));
    const __m128i sum = _mm_add_epi16(first, in[4]), difference = _mm_sub_epi16(first, in[4]);
    const Vectors<4> even = {_mm_add_epi16(sum, in[2]), _mm_sub_epi16(difference, in[6]),
                             _mm_add_epi16(difference, in[6]), _mm_sub_epi16(sum, in[2])};
    const Vectors<4> odd = {
        _mm_add_epi16(_mm_add_epi16(in[1], in[3]), in[5]), _mm_sub_epi16(_mm_sub_epi16(in[1], in[5]), in[7]),
        _mm_add_epi16(_mm_sub_epi16(in[1], in[3]), in[7]), _mm_sub_epi16(_mm_sub_epi16(in[5], in[3]), in[7])};
    Vectors<8> out;
    ZYN_UNROLL
    for (int x = 0; x < 4; ++x) {
        out[x] = _mm_add_epi16(even[x], odd[x]);
        out[7 - x] = _mm_sub_epi16(even[x], odd[x]);
    }
    return out;
}

// Transforms across the vectors, in their first `LaneCount` lanes.
template <int Inputs, int LaneCount, int Offset>
ZYN_INLINE Vectors<8> inversePass(Vectors<8> in) {
    std::fill(in.begin() + Inputs, in.end(), zero());
    const Vectors<8> low = shortProducts<Inputs, &Halves::low>(in);
    const Vectors<8> high = LaneCount == 8 ? shortProducts<Inputs, &Halves::high>(in) : low;
    Vectors<8> out = carries<Offset>(in);
    ZYN_UNROLL
    for (int x = 0; x < 8; ++x) out[x] = _mm_add_epi16(out[x], pack16s({low[x], high[x]}));
    return out;
}

// Reads the `Side` x `Side` lowest frequencies.
template <int Side, class Sample>
[[gnu::noinline]] void ownDCT8x8Inv_AANTransposed(const int16_t* coefficients, Rows<Sample> block) {
    Vectors<8> columns{};
    ZYN_UNROLL
    for (int u = 0; u < Side; ++u) columns[u] = load<2 * Side>(coefficients + 8 * u);
    // The second pass adds 2 to its high words and drops two more bits: (sum + 163840) >> 18 in all.
    Vectors<8> rows = inversePass<Side, 8, 2>(transpose16(inversePass<Side, Side, 0>(columns)));
    ZYN_UNROLL
    for (__m128i& row : rows) row = _mm_srai_epi16(row, 2);
    if constexpr (sizeof(Sample) == 1) {
        storeRows8u(block, rows);
    } else {
        ZYN_UNROLL
        for (const __m128i row : rows) store<16>(block.next(), clamp16s(row, splat16(-256), splat16(255)));
    }
}

template <class Sample>
ZYN_INLINE void invertByCount(const int16_t* coefficients, Rows<Sample> block, int32_t count) {
    constexpr bool kResidual = std::is_signed_v<Sample>;
    if (count > kLargestCornerCount)
        ownDCT8x8Inv_AANTransposed<8>(coefficients, block);
    else if (count > 0)
        ownDCT8x8Inv_AANTransposed<4>(coefficients, block);
    else if (kResidual && count < 0)
        fillBlock(block, 0);
    else
        fillBlock(block, std::clamp(readUnaligned<int16_t>(coefficients) / 8, kResidual ? -256 : 0, 255));
}

template <class Sample>
ZYN_INLINE ZynStatus invertPlanar(const int16_t* coefficients, Rows<Sample> block, int32_t count) {
    if (anyNull(coefficients, block.first)) return zynStatusNullPointer;
    if (outside(block.step, 1, INT32_MAX)) return zynStatusStepError;
    invertByCount(coefficients, block, count);
    return zynStatusOk;
}

template <class Sample>
ZYN_INLINE ZynStatus invertInterleaved(const int16_t* coefficientsU, const int16_t* coefficientsV, Rows<Sample> block,
                                       int32_t countU, int32_t countV) {
    if (anyNull(coefficientsU, coefficientsV, block.first)) return zynStatusNullPointer;
    if (outside(block.step, 1, INT32_MAX)) return zynStatusStepError;
    ChannelBlock<Sample> u, v;
    invertByCount(coefficientsU, u.rows(), countU);
    invertByCount(coefficientsV, v.rows(), countV);
    interleaveBlocks(u.rows(), v.rows(), block);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::dct

using namespace zyn::dct;

ZynStatus zyniDCT8x8Inv_AANTransposed_16s8u_C1R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep, int32_t count) {
    return invertPlanar<uint8_t>(pSrc, {pDst, dstStep}, count);
}

ZynStatus zyniDCT8x8Inv_AANTransposed_16s_C1R(const int16_t* pSrc, int16_t* pDst, int32_t dstStep, int32_t count) {
    return invertPlanar<int16_t>(pSrc, {pDst, dstStep}, count);
}

ZynStatus zyniDCT8x8Inv_AANTransposed_16s8u_P2C2R(const int16_t* pSrcU, const int16_t* pSrcV, uint8_t* pDst,
                                                  int32_t dstStep, int32_t countU, int32_t countV) {
    return invertInterleaved<uint8_t>(pSrcU, pSrcV, {pDst, dstStep}, countU, countV);
}

ZynStatus zyniDCT8x8Inv_AANTransposed_16s_P2C2R(const int16_t* pSrcU, const int16_t* pSrcV, int16_t* pDst,
                                                int32_t dstStep, int32_t countU, int32_t countV) {
    return invertInterleaved<int16_t>(pSrcU, pSrcV, {pDst, dstStep}, countU, countV);
}
