// Allocation through the core library, checked copies and fills, and the floating-point control register.
#pragma once

#include "core/basics.h"

namespace zyn {

// Null for a count below 1 and when memory has run out.
uint8_t* ownMalloc_8u(int32_t count);
uint16_t* ownMalloc_16u(int32_t count);
void ownFree(void* block);

// Uninitialised room for `count` values. Also null when they exceed the INT32_MAX bytes that the allocator can give.
template <class Value>
Value* allocate(int64_t count) {
    if (outside(count, 1, INT32_MAX / sizeof(Value))) return nullptr;
    return reinterpret_cast<Value*>(ownMalloc_8u(int32_t(count * int64_t{sizeof(Value)})));
}

// These return zynStatusNullPointer, then zynStatusSizeError for a length, width or height below 1.
ZynStatus ownCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int32_t len);
ZynStatus ownCopy_16u(const uint16_t* pSrc, uint16_t* pDst, int32_t len);
ZynStatus ownSet_8u(uint8_t value, uint8_t* pDst, int32_t len);
ZynStatus ownZero_8u(uint8_t* pDst, int32_t len);
ZynStatus ownCopy_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, ZynSize roi);
ZynStatus ownSet_8u_C1R(uint8_t value, uint8_t* pDst, int32_t dstStep, ZynSize roi);

inline uintptr_t ownPtrToInt(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

uint32_t ownGetMxcsr();

// Sets the bits of MXCSR under `mask`, and returns all of its previous value.
uint32_t ownSetMxcsrMasked(uint32_t value, uint32_t mask);

}  // namespace zyn
