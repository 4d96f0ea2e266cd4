/*
 * Compares the forward and the inverse scan with a plain reordering through the order tables, for
 * all 64 sizes. The outputs are filled with sevens beforehand, which gives away entries that a
 * scan leaves unwritten.
 */
#include "tests/support/scans.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The orders -1 and 5 are unknown ones, which fall back to zigzag.
const std::pair<ZynScanOrder, ScanTable> kScans[] = {
    {0, kZigzag}, {1, kAlternateVertical}, {2, kAlternateHorizontal}, {-1, kZigzag}, {5, kZigzag}};

TEST(Scan, ForwardDropsSurplusOnlyForCountsBelow20) {
    Random random;
    for (const auto& [scan, order] : kScans) {
        for (int count = 1; count <= 64; ++count) {
            const int sparseness = random.pick({1, 3, 30});
            Buffer<int16_t> natural(64), scanned(64, random.pick(kLayouts));
            for (int i = 0; i < 64; ++i) natural[i] = int16_t(random.oneIn(sparseness) ? random.bits() : 0);
            scanned.fill(7);
            ASSERT_EQ(zyniScanFwd_16s_C1(natural.data(), scanned.data(), count, scan), zynStatusOk);
            // Counts nonzero values in scan order; a zero does not use up a place. With count 2,
            // the values 5, 0, 7, 9 become 5, 0, 7, 0.
            int kept = 0;
            ASSERT_TRUE(matches(scanned,
                                [&](int i, int) {
                                    return natural[order[i]] && (count >= 20 || kept++ < count) ? natural[order[i]] : 0;
                                }))
                << "scan " << scan << ", count " << count;
        }
    }
}

TEST(Scan, InverseReadsUpToTheLastIndexAndZeroesTheRest) {
    Random random;
    for (const auto& [scan, order] : kScans) {
        for (int last = 0; last < 64; ++last) {
            // The input ends right at the last index, so a correct scan has nothing to read beyond
            // it.
            Buffer<int16_t> scanned(last + 1), natural(64, random.pick(kLayouts)), expected(64);
            scanned.fill(random, Shape::noise);
            natural.fill(7);
            for (int i = 0; i <= last; ++i) expected[order[i]] = scanned[i];
            ASSERT_EQ(zyniScanInv_16s_C1(scanned.data(), natural.data(), last, scan), zynStatusOk);
            ASSERT_TRUE(matches(natural, expected)) << "scan " << scan << ", last " << last;
        }
    }
}

}  // namespace
}  // namespace zyn::test
