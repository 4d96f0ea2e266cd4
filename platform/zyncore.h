/* The core library: all that zynvc asks of the operating system. */
#ifndef ZYNCORE_H
#define ZYNCORE_H

#include <stdint.h>

#if defined(_WIN32) && defined(ZYNCORE_BUILDING)
#define ZYNCORE_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZYNCORE_API __declspec(dllimport)
#else
#define ZYNCORE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { zynMallocAlignment = 64 };

/* A block of at least `size` bytes, aligned to zynMallocAlignment. Null if `size` is below 1 or memory has run out. */
ZYNCORE_API void* zynMalloc(int32_t size);

/* Releases a block of zynMalloc's; ignores null. */
ZYNCORE_API void zynFree(void* block);

/* How many threads the library may use: at least 1. */
ZYNCORE_API int32_t ownGetNumThreads(void);

/* Writes the size in bytes of the largest cache and returns 0, or returns -8 (null) or -2 (the size is unknown). */
ZYNCORE_API int32_t zynGetMaxCacheSizeB(int32_t* pSize);

#ifdef __cplusplus
}
#endif

#endif
