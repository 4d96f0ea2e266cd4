/*
 * Provides aligned memory, the thread count and the largest cache size through the C runtime and
 * the Windows API, with no state shared between the functions.
 */
#include <malloc.h>
#include <stdlib.h>
#include <windows.h>

#include "zyncore.h"

void* zynMalloc(int32_t size) { return size > 0 ? _aligned_malloc((size_t)size, zynMallocAlignment) : NULL; }

/* Blocks of _aligned_malloc must not go to plain free. */
void zynFree(void* block) { _aligned_free(block); }

int32_t ownGetNumThreads(void) {
    DWORD_PTR allowed = 0, present = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &allowed, &present) || allowed == 0) return 1;
    return __builtin_popcountll(allowed);
}

int32_t zynGetMaxCacheSizeB(int32_t* pSize) {
    if (!pSize) return -8;
    DWORD bytes = 0, largest = 0;
    /* This call is meant to fail: it only stores the buffer size needed. */
    GetLogicalProcessorInformation(NULL, &bytes);
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION* units = malloc(bytes);
    if (units && GetLogicalProcessorInformation(units, &bytes)) {
        for (size_t i = 0; i < bytes / sizeof *units; ++i)
            if (units[i].Relationship == RelationCache && units[i].Cache.Size > largest) largest = units[i].Cache.Size;
    }
    /* Also reached with null after a failed malloc, which free ignores. */
    free(units);
    if (largest == 0) return -2;
    *pSize = largest < INT32_MAX ? (int32_t)largest : INT32_MAX;
    return 0;
}
