// Box filters of 3x3 and 5x5. A row of the result is made in two steps: sums down the window, into a buffer, and then
// means across it. The source must be readable as far around the region as the window reaches.
#pragma once

#include <xmmintrin.h>

#include "core/memory.h"

namespace zyn::postproc {

// The values of `dataType`. `channels` is 1, 3, or 4 for pixels whose fourth sample is left as it is.
enum LowpassType : int32_t { kLowpass8u, kLowpass16s, kLowpass32f };

// Both count elements: pixels times channels. pSrc is the top-left element of the first window.
using LowpassRowFunction = void (*)(const void* pSrc, void* pBuf, int32_t count, int32_t srcStep);
using LowpassOutFunction = void (*)(const void* pBuf, void* pDst, int32_t count);

struct LowpassJob {
    Rows<const uint8_t> source;
    Rows<uint8_t> destination;
    ZynSize size;
    int32_t dataType, channels;

    // The top-left element of the first window.
    Rows<const uint8_t> windows(int reach) const { return source.at(-reach * (channels << dataType), -reach); }

    // A multiple of 32.
    int64_t bufferBytes() const {
        const int64_t pixels = (int64_t{size.width} + 15) / 16 * 16 + 16;
        return pixels * channels * (dataType == kLowpass8u ? 2 : 4);
    }
};

// The means of 16-bit samples pass through floats. For those, this makes the thread round to nearest while it lives.
class RoundToNearest {
public:
    explicit RoundToNearest(int32_t dataType) : saved_(dataType == kLowpass16s ? ownGetMxcsr() & _MM_ROUND_MASK : 0) {
        if (saved_) ownSetMxcsrMasked(_MM_ROUND_NEAREST, _MM_ROUND_MASK);
    }
    ~RoundToNearest() {
        if (saved_) ownSetMxcsrMasked(saved_, _MM_ROUND_MASK);
    }
    RoundToNearest(const RoundToNearest&) = delete;
    RoundToNearest& operator=(const RoundToNearest&) = delete;

private:
    uint32_t saved_;
};

// Closes every successful run of the engine, so that all that it stored, streaming stores included, is visible
// before anything that the caller stores next. The row kernels use ordinary stores, which x86 keeps in order anyway;
// the fence costs a few cycles a plane, and spares a kernel that streams its rows a fence of its own.
inline void ownStoreFence() { _mm_sfence(); }

// Returns zynStatusNullPointer, zynStatusSizeError for a side below 1, or zynStatusStepError for a step below 1.
ZynStatus checkLowpass(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size);

// Checks nothing; returns zynStatusNoMemory if it gets no buffer.
ZynStatus runLowpass3x3(const LowpassJob& job, LowpassRowFunction sumRows, LowpassOutFunction writeMeans);

// Both of those, for a plane of bytes.
ZynStatus lowpass3x3(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size);

}  // namespace zyn::postproc
