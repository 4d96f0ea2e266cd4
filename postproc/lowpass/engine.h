// The box filters for every window and type of sample. They need OpenMP, and are not part of the shared library.
#pragma once

#include <tuple>

#include "postproc/lowpass/kernels.h"
#include "postproc/lowpass/lowpass.h"

namespace zyn::postproc {

enum LowpassMask : int32_t { kLowpassMask3x3 = 33, kLowpassMask5x5 = 55 };

template <int DataType>
using LowpassSample = std::tuple_element_t<DataType, std::tuple<uint8_t, int16_t, float>>;

// By 4 * dataType + channels. Two channels have no kernel of their own.
template <int Side>
constexpr auto generateLowpassOutFunctions() {
    return generateTable<13>([](auto slot) -> LowpassOutFunction {
        constexpr int kGiven = (slot - 1) % 4 + 1, kChannels = kGiven == 2 ? 1 : kGiven;
        if constexpr (slot == 0)
            return nullptr;
        else
            return ownFilterLowpassOut<Side, LowpassSample<(slot - 1) / 4>, kChannels>;
    });
}

// By 2 * dataType; the next slot has the weights 1 2 1. The last one is for signed bytes.
extern const std::array<LowpassRowFunction, 9> ownLowpass3x3RowFuncs;

inline LowpassJob lowpassJobOf(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ZynSize roiSize,
                               int32_t dataType, int32_t channels) {
    const Rows<const uint8_t> source{static_cast<const uint8_t*>(pSrc), srcStep};
    return {source, {static_cast<uint8_t*>(pDst), dstStep}, roiSize, dataType, channels};
}

// These check nothing, and return zynStatusNoMemory if they get no buffer.
ZynStatus ownzyniFilterLowpass3x3(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t dataType, int32_t channels);
ZynStatus ownzyniFilterLowpass5x5(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t dataType, int32_t channels);

// Returns the statuses of checkLowpass(), then zynStatusMaskSizeError, then that of the filter.
ZynStatus ownFilterLowpass_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t maskCode);

}  // namespace zyn::postproc
