// The orders in which the coefficient coders can walk a block.
#pragma once

#include "core/scan.h"

namespace zyn::mpeg4 {

// Each coder takes `scan` as it is from `lowest` to `highest`, and any other value as `otherwise`.
struct ScanChoice {
    ZynScanOrder lowest, highest, otherwise;

    ZYN_INLINE constexpr ZynScanOrder operator()(ZynScanOrder scan) const {
        return scan >= lowest && scan <= highest ? scan : otherwise;
    }
};

inline constexpr ScanChoice kAnyScanElseNone = {zynScanZigzag, zynScanAlternateHorizontal, zynScanNone};
inline constexpr ScanChoice kNoneElseZigzag = {zynScanNone, zynScanNone, zynScanZigzag};

inline constexpr std::array<Scan, 4> kScans = {tabulate<uint8_t, 64>([](int i) { return i; }), ownScanZigzag_8u,
                                               ownScanAltVertical_8u, ownScanAltHorizontal_8u};

ZYN_INLINE constexpr const Scan& scanTable(ZynScanOrder scan) { return kScans[size_t(scan - zynScanNone)]; }

}  // namespace zyn::mpeg4
