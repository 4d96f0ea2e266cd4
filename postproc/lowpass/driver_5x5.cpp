// The 5x5 box filter slides its sums down a band of rows, and may give a band to each of several threads.
#include <omp.h>

#include "platform/zyncore.h"
#include "postproc/lowpass/engine.h"

namespace zyn::postproc {
namespace {

constexpr auto ownLowpass5x5FirstRowsFuncs =
    generateTable<3>([](auto dataType) { return &ownFilterLowpass5x5FirstRows<LowpassSample<dataType>>; });
constexpr auto ownLowpass5x5NextRowFuncs =
    generateTable<3>([](auto dataType) { return &ownFilterLowpass5x5NextRow<LowpassSample<dataType>>; });
constexpr auto ownLowpass5x5OutFuncs = generateLowpassOutFunctions<5>();

// Floats stay on one thread, as their sums depend on where a band starts.
bool isWorthThreads(const LowpassJob& job) {
    constexpr int kManyRows = 400;
    if (job.dataType == kLowpass8u) return job.channels > 1;
    return job.dataType == kLowpass16s && (job.channels == 4 || job.size.height >= kManyRows);
}

// Each thread has a rounding mode of its own, so it is set here.
void filterBand(const LowpassJob& job, int top, int bottom, uint8_t* buffer) {
    const RoundToNearest rounding(job.dataType);
    const Rows<const uint8_t> windows = job.windows(2);
    const int32_t step = int32_t(windows.step), entries = job.channels * (job.size.width + 4);
    for (int y = top; y < bottom; ++y) {
        if (y == top)
            ownLowpass5x5FirstRowsFuncs[job.dataType](windows[y], buffer, entries, step);
        else
            ownLowpass5x5NextRowFuncs[job.dataType](windows[y - 1], buffer, entries, step);
        ownLowpass5x5OutFuncs[4 * job.dataType + job.channels](buffer, job.destination[y],
                                                               job.channels * job.size.width);
    }
}

// The team may be smaller than was asked for. Its last thread also takes the rows that are left over.
void ownzyniFilterLowpass5x5_par(const LowpassJob& job, uint8_t* buffers) {
    const int team = omp_get_num_threads(), thread = omp_get_thread_num(), rows = job.size.height / team;
    filterBand(job, thread * rows, thread == team - 1 ? job.size.height : (thread + 1) * rows,
               buffers + thread * job.bufferBytes());
}

}  // namespace

ZynStatus ownzyniFilterLowpass5x5(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t dataType, int32_t channels) {
    const LowpassJob job = lowpassJobOf(pSrc, srcStep, pDst, dstStep, roiSize, dataType, channels);
    const int threads = isWorthThreads(job) ? ownGetNumThreads() : 1;
    auto* buffers = job.bufferBytes() <= INT32_MAX ? allocate<uint8_t>(threads * job.bufferBytes()) : nullptr;
    if (!buffers) return zynStatusNoMemory;
    if (threads == 1) {
        filterBand(job, 0, roiSize.height, buffers);
    } else {
        // The allowance may have shrunk meanwhile.
#pragma omp parallel num_threads(std::min(threads, ownGetNumThreads()))
        ownzyniFilterLowpass5x5_par(job, buffers);
    }
    ownFree(buffers);
    ownStoreFence();
    return zynStatusOk;
}

}  // namespace zyn::postproc
