// Reordering of coefficient blocks between natural and scan order.
#include "core/scan.h"

#include <bit>

#include "zynvc/core.h"

namespace zyn {
namespace {

// Below this count a forward scan keeps only as many coefficients as it was told of.
constexpr int kSparseCount = 20;

// reorder pulls lane Order[i] into lane i, so going back needs the inverse: zigzag index 2 holds
// position 8, hence entry 8 here is 2.
template <const Scan& Order>
constexpr Scan kInverse = inverseOf(Order);

template <const Scan& Order>
void scanForward(const int16_t* natural, int16_t* scanned, int count) {
    // The whole block is in registers before anything is stored.
    const Vectors<8> block = reorder<Order>(loadBlock<8>(natural));
    storeBlock(scanned, block);
    if (count >= kSparseCount) return;
    uint64_t surplus = nonZeroMask16(block);
    if (std::popcount(surplus) <= count) return;
    // Each pass clears the lowest set bit. With non-zero coefficients at scan indices 0, 3 and 7
    // and a count of 2, bit 7 is left, and everything from index 7 on is zeroed.
    for (int kept = 0; kept < count; ++kept) surplus &= surplus - 1;
    std::fill(scanned + std::countr_zero(surplus), scanned + 64, 0);
}

// Nothing after `last` may be read, so only a whole block is shuffled.
template <const Scan& Order>
void scanInverse(const int16_t* scanned, int16_t* natural, int last) {
    if (last == 63) return storeBlock(natural, reorder<kInverse<Order>>(loadBlock<8>(scanned)));
    // Clearing comes first because the loop writes only last + 1 positions. It also means that the
    // two blocks must not overlap on this path.
    storeBlock(natural, Vectors<8>{});
    // In zigzag order a `last` of 2 fills positions 0, 1 and 8.
    for (int i = 0; i <= last; ++i) natural[Order[i]] = scanned[i];
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniScanFwd_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t countNonZero, ZynScanOrder scan) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (outside(countNonZero, 1, 64)) return zynStatusOutOfRange;
    switch (scan) {
        case zynScanAlternateVertical: scanForward<ownScanAltVertical_8u>(pSrc, pDst, countNonZero); break;
        case zynScanAlternateHorizontal: scanForward<ownScanAltHorizontal_8u>(pSrc, pDst, countNonZero); break;
        // A scan value other than the two alternates is taken as zigzag, not refused.
        default: scanForward<ownScanZigzag_8u>(pSrc, pDst, countNonZero);
    }
    return zynStatusOk;
}

ZynStatus zyniScanInv_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t indxLastNonZero, ZynScanOrder scan) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    // This is an index, so 0 is valid and means that just the first coefficient is read.
    if (outside(indxLastNonZero, 0, 63)) return zynStatusOutOfRange;
    switch (scan) {
        case zynScanAlternateVertical: scanInverse<ownScanAltVertical_8u>(pSrc, pDst, indxLastNonZero); break;
        case zynScanAlternateHorizontal: scanInverse<ownScanAltHorizontal_8u>(pSrc, pDst, indxLastNonZero); break;
        default: scanInverse<ownScanZigzag_8u>(pSrc, pDst, indxLastNonZero);
    }
    return zynStatusOk;
}
