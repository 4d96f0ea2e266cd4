// Every build of the one-way kernels for interleaved pairs.
#include "me/diff_builds/diff_builds.h"
#include "me/get_diff.h"

namespace zyn {

constexpr std::array<OneWayDiffKernel*, 20> ownGetDiffC2P2Table = generateTable<20>([](auto entry) {
    // Odd runs have height 4: entry 13 falls in run 3, the scalar 8x4 kernels, and entry 17 in run
    // 4, the scalar 8x8 ones.
    constexpr int kRun = entry / 4, kHeight = kRun % 2 ? 4 : 8;
    constexpr ZynMCPredictionType kType = forwardTypeOfSlot(entry);
    // Run 0 copies pointers out of the export's table instead of instantiating kernels here.
    if constexpr (kRun == 0)
        return ownGetDiff8xHC2P2Table<kHeight>[oneWaySlot(kType)];
    else if constexpr (kRun <= 2)
        return &ownGetDiffSse2_8xH_8u16s_C2P2<kHeight, kType>;
    else
        return &ownGetDiffScalar8xH_8u16s_C2P2<kHeight, kType>;
});

}  // namespace zyn
