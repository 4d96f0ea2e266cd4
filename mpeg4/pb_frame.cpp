// The bidirectional prediction of the B part of a PB-frame (ITU-T H.263, Annex G.5).
#include "core/samples.h"
#include "mc/half_pel.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// Covers the region with strips of `Width` columns, and what is left with ever narrower ones.
template <HalfPel Position, int Width = 16>
void addBackward(Rows<const uint8_t> source, Rows<uint8_t> forward, ZynSize size) {
    int x = 0;
    for (; size.width - x >= Width; x += Width) {
        HalfPelPredictor<Width, Position> backward(source.at(x, 0), zynRoundTiesUp);
        for (int y = 0; y < size.height; ++y)
            store<Width>(forward[y] + x, averageDown(load<Width>(forward[y] + x), backward.nextRow()));
    }
    if constexpr (Width > 1)
        if (x < size.width)
            addBackward<Position, Width / 2>(source.at(x, 0), forward.at(x, 0), {size.width - x, size.height});
}

constexpr auto kKernels = generateTable<4>([](auto flags) { return &addBackward<halfPelOfFlags(flags)>; });

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniAddBackPredPB_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize, uint8_t* pSrcDst,
                                        int32_t srcDstStep, ZynHalfPelFlags acc) {
    if (anyNull(pSrc, pSrcDst)) return zynStatusNullPointer;
    if (roiSize.width < 1 || roiSize.height < 1) return zynStatusSizeError;
    kKernels[acc & 3]({pSrc, srcStep}, {pSrcDst, srcDstStep}, roiSize);
    return zynStatusOk;
}
