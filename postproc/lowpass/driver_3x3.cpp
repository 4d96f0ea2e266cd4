/*
 * Filters a plane row by row with a 3x3 window: sumRows puts the sums down three source rows into
 * a buffer, and writeMeans adds these across and stores the means. Each row overwrites the same
 * buffer, and both steps arrive as function pointers, so the loop does not depend on the sample
 * type. The byte entry point runs the checks before the loop, which has none.
 */
#include "postproc/lowpass/kernels.h"
#include "postproc/lowpass/lowpass.h"

namespace zyn::postproc {

ZynStatus checkLowpass(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size) {
    if (anyNull(source.first, destination.first)) return zynStatusNullPointer;
    if (size.width < 1 || size.height < 1) return zynStatusSizeError;
    if (source.step < 1 || destination.step < 1) return zynStatusStepError;
    return zynStatusOk;
}

ZynStatus runLowpass3x3(const LowpassJob& job, LowpassRowFunction sumRows, LowpassOutFunction writeMeans) {
    auto* buffer = allocate<uint8_t>(job.bufferBytes());
    if (!buffer) return zynStatusNoMemory;
    const RoundToNearest rounding(job.dataType);
    const Rows<const uint8_t> windows = job.windows(1);
    for (int y = 0; y < job.size.height; ++y) {
        // The window reaches one pixel past each end: 5 pixels of 3 channels need 3 * 7 = 21 sums
        // for 15 means.
        sumRows(windows[y], buffer, job.channels * (job.size.width + 2), int32_t(windows.step));
        writeMeans(buffer, job.destination[y], job.channels * job.size.width);
    }
    ownFree(buffer);
    ownStoreFence();  // see its comment: a plane's stores come before the caller's next ones
    return zynStatusOk;
}

ZynStatus lowpass3x3(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynSize size) {
    if (const ZynStatus status = checkLowpass(source, destination, size)) return status;
    return runLowpass3x3({source, destination, size, kLowpass8u, 1}, ownFilterLowpass3x3Row<uint8_t>,
                         ownFilterLowpassOut<3, uint8_t, 1>);
}

}  // namespace zyn::postproc
