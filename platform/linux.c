/*
 * Provides aligned memory, the thread count and the largest cache size through POSIX and glibc
 * calls, with no state shared between the functions.
 */
#define _GNU_SOURCE /* NOLINT(bugprone-reserved-identifier): for sched_getaffinity */

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include "zyncore.h"

void* zynMalloc(int32_t size) {
    void* block = NULL;
    return size > 0 && posix_memalign(&block, zynMallocAlignment, (size_t)size) == 0 ? block : NULL;
}

void zynFree(void* block) { free(block); }

int32_t ownGetNumThreads(void) {
    cpu_set_t allowed;
    /* Counts the CPUs the calling thread may run on, not all that are present. */
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

int32_t zynGetMaxCacheSizeB(int32_t* pSize) {
    static const int levels[] = {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE,
                                 _SC_LEVEL1_DCACHE_SIZE};
    if (!pSize) return -8;
    for (size_t i = 0; i < sizeof levels / sizeof *levels; ++i) {
        const long size = sysconf(levels[i]);
        /* sysconf gives 0 or -1 for a level it cannot report, so the next lower level is tried. */
        if (size < 1) continue;
        *pSize = size < INT32_MAX ? (int32_t)size : INT32_MAX;
        return 0;
    }
    return -2;
}
