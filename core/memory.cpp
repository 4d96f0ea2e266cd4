/*
 * Passes allocation to the core library's allocator, copies and fills samples, and reads or
 * changes MXCSR. The 8-bit routines funnel down: zeroing is a set, and a plain set or copy is a
 * rectangle of one row, so the rectangle versions do their argument checks. The 16-bit copy checks
 * for itself.
 */
#include "core/memory.h"

#include <xmmintrin.h>

#include "platform/zyncore.h"

namespace zyn {

uint8_t* ownMalloc_8u(int32_t count) { return count < 1 ? nullptr : static_cast<uint8_t*>(zynMalloc(count)); }

uint16_t* ownMalloc_16u(int32_t count) { return allocate<uint16_t>(count); }

void ownFree(void* block) { zynFree(block); }

ZynStatus ownCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int32_t len) {
    return ownCopy_8u_C1R(pSrc, 0, pDst, 0, {len, 1});
}

ZynStatus ownCopy_16u(const uint16_t* pSrc, uint16_t* pDst, int32_t len) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (len < 1) return zynStatusSizeError;
    std::memcpy(pDst, pSrc, size_t(len) * sizeof *pSrc);
    return zynStatusOk;
}

ZynStatus ownSet_8u(uint8_t value, uint8_t* pDst, int32_t len) { return ownSet_8u_C1R(value, pDst, 0, {len, 1}); }

ZynStatus ownZero_8u(uint8_t* pDst, int32_t len) { return ownSet_8u(0, pDst, len); }

ZynStatus ownCopy_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, ZynSize roi) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    if (roi.width < 1 || roi.height < 1) return zynStatusSizeError;
    // The row index is a ptrdiff_t so that y * step is computed at pointer width, not in int32_t.
    // Bytes between the width and the step are left alone.
    for (ptrdiff_t y = 0; y < roi.height; ++y) std::memcpy(pDst + y * dstStep, pSrc + y * srcStep, size_t(roi.width));
    return zynStatusOk;
}

ZynStatus ownSet_8u_C1R(uint8_t value, uint8_t* pDst, int32_t dstStep, ZynSize roi) {
    if (anyNull(pDst)) return zynStatusNullPointer;
    if (roi.width < 1 || roi.height < 1) return zynStatusSizeError;
    for (ptrdiff_t y = 0; y < roi.height; ++y) std::memset(pDst + y * dstStep, value, size_t(roi.width));
    return zynStatusOk;
}

uint32_t ownGetMxcsr() { return _mm_getcsr(); }

uint32_t ownSetMxcsrMasked(uint32_t value, uint32_t mask) {
    const uint32_t previous = _mm_getcsr();
    // From 0x1F80, with 0x8040 as both value and mask, this gives 0x9FC0. Passing the returned
    // value back under the same mask restores those bits.
    _mm_setcsr((previous & ~mask) | (value & mask));
    return previous;
}

}  // namespace zyn
