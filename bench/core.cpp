/*
 * Registers rows that time coefficient scans and the decoding of one variable-length code, on
 * small inputs that the rows hold or define themselves.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

const Registration rows([] {
    const Picture<int16_t> from(64, 1, Shape::noise, -3, 3), to(64, 1);
    row("core/scan forward", [=] { return zyniScanFwd_16s_C1(from.data(), to.data(), 64, zynScanZigzag); });
    // This argument is the index of the last coefficient, so 9 stands for ten of them and 63 for
    // all 64.
    row("core/scan inverse, 10 coefficients",
        [=] { return zyniScanInv_16s_C1(from.data(), to.data(), 9, zynScanZigzag); });
    row("core/scan inverse, 64 coefficients",
        [=] { return zyniScanInv_16s_C1(from.data(), to.data(), 63, zynScanZigzag); });
    row("core/decode one code", [] {
        // A two-bit lookup. The stream begins with 10, which picks the first of the two equal
        // entries.
        static constexpr ZynVlcTable kTable[] = {2, 30 << 8, 20 << 8, 10 << 8 | 1, 10 << 8 | 1};
        static constexpr uint32_t kStream[] = {0xA0000000, 0};
        const uint32_t* word = kStream;
        int32_t offset = 31, value = 0;
        return zyniDecodeHuffmanOne_1u32s(&word, &offset, &value, kTable);
    });
});

}  // namespace
}  // namespace zyn::bench
