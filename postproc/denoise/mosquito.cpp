// Mosquito-noise removal: its state, its grid of blocks and its two passes.
#include "postproc/denoise/mosquito.h"

#include "postproc/denoise/region.h"

namespace zyn::postproc {
namespace {

// What an allocation starts with; the block table and the edge map follow.
struct alignas(16) Header {
    ZynDenoiseMosquitoState state;
    ZynDenoiseMosquitoWork work;
};

// The windows along one axis, relative to the region. Where the picture has room, they start before the region and end
// beyond it.
struct Axis {
    Axis(int start, int length, int pictureLength) : first(-std::min(start, kWindowMargin)) {
        const int flush = length - kWindowSide, remainder = flush % kBlockSide;
        const int overhang = remainder ? kBlockSide - remainder : 0;
        const int last = overhang <= pictureLength - start - length ? flush + overhang : flush;
        windows = (last - first) / kBlockSide + 1;
    }

    int origin(int window) const { return first + kBlockSide * window; }

    // The place in the block table. A negative origin shares it with the next one.
    int place(int window) const { return origin(window) / kBlockSide; }

    int first, windows;
};

class Passes {
public:
    // The frames start at the region.
    Passes(Rows<const uint8_t> current, Rows<const uint8_t> reference, Axis columns, Axis rows,
           const ZynDenoiseMosquitoState& state)
        : current_(current),
          reference_(reference),
          columns_(columns),
          rows_(rows),
          state_(state),
          tableWidth_(state.roiWidth / kBlockSide) {}

    // Where blocks share an entry, the later one's stands.
    void analyse() const {
        for (int row = 0; row < rows_.windows; ++row) {
            for (int column = 0; column < columns_.windows; column += kWindowsAtOnce) {
                const int count = std::min(kWindowsAtOnce, columns_.windows - column);
                ZynMosquitoBlockInfo blocks[kWindowsAtOnce];
                ownFilterDenoiseMosquitoBlocks_8u_C1R(window(column, row), count, state_, blocks);
                for (int i = 0; i < count; ++i) *entry(column + i, row) = blocks[i];
            }
        }
    }

    // The count of textured neighbours runs on through the region, so once it is not 0, every block is filtered.
    void filter(Rows<uint8_t> destination) const {
        int32_t count = 0;
        for (int row = 0; row < rows_.windows; ++row) {
            for (int column = 0; column < columns_.windows; ++column) {
                ZynMosquitoBlockInfo& block = *entry(column, row);
                if (!block.edge) count += texturedNeighbours(column, row);
                block.neighbourCount = count;
                if (block.edge || block.neighbourCount) filterBlock(column, row, destination);
            }
        }
    }

private:
    MosquitoWindow window(int column, int row) const {
        const int x = columns_.origin(column), y = rows_.origin(row);
        const Rows<uint8_t> edges{state_.pWork->pEdgeMap, state_.pWork->edgeMapStep};
        return {current_.at(x, y), reference_.at(x, y), edges.at(kBlockSide * column, kBlockSide * row)};
    }

    ZynMosquitoBlockInfo* entry(int column, int row) const {
        return state_.pWork->pBlockTable + rows_.place(row) * tableWidth_ + columns_.place(column);
    }

    // Beside the block and above it.
    int texturedNeighbours(int column, int row) const {
        const bool hasLeft = columns_.place(column) >= 1, hasRight = columns_.place(column) + 1 < tableWidth_;
        const auto beside = [&](const ZynMosquitoBlockInfo* block) {
            return (hasLeft ? block[-1].textured : 0) + (hasRight ? block[1].textured : 0);
        };
        const ZynMosquitoBlockInfo* block = entry(column, row);
        if (rows_.place(row) < 1) return beside(block);
        return beside(block) + beside(block - tableWidth_) + block[-tableWidth_].textured;
    }

    // Leaves out what lies in the region's last two rows and columns, or beyond them.
    void filterBlock(int column, int row, Rows<uint8_t> destination) const {
        const int x = columns_.origin(column) + kWindowMargin, y = rows_.origin(row) + kWindowMargin;
        const ZynSize size = {std::min(kBlockSide, state_.roiWidth - kWindowMargin - x),
                              std::min(kBlockSide, state_.roiHeight - kWindowMargin - y)};
        if (size.width < 1 || size.height < 1) return;
        const bool whole = size.width == kBlockSide && size.height == kBlockSide;
        uint8_t cut[kBlockSide * kBlockSide];
        ownFilterDenoiseMosquito_8u_C1R(window(column, row), *entry(column, row), state_,
                                        whole ? destination.at(x, y) : Rows<uint8_t>{cut, kBlockSide});
        if (!whole) ownCopy_8u_C1R(cut, kBlockSide, destination[y] + x, int32_t(destination.step), size);
    }

    Rows<const uint8_t> current_, reference_;
    Axis columns_, rows_;
    const ZynDenoiseMosquitoState& state_;
    int tableWidth_;
};

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniFilterDenoiseMosquitoInitAlloc_8u_C1(ZynDenoiseMosquitoState** ppState, ZynSize roiSize) {
    if (anyNull(ppState)) return zynStatusNullPointer;
    if (roiSize.width < 1 || roiSize.height < 1) return zynStatusSizeError;

    // A region that is smaller than a window has as many blocks as one that is not.
    const int64_t width = std::max(roiSize.width, kWindowSide), height = std::max(roiSize.height, kWindowSide);
    const int64_t tableBytes =
        (width / kBlockSide + 1) * (height / kBlockSide + 1) * int64_t{sizeof(ZynMosquitoBlockInfo)};
    const int64_t mapStep = width + kBlockSide, workBytes = tableBytes + mapStep * (height + kBlockSide);
    auto* memory = allocate<uint8_t>(int64_t{sizeof(Header)} + workBytes);
    if (!memory) return zynStatusNoMemory;

    auto* header = reinterpret_cast<Header*>(memory);
    uint8_t* table = memory + sizeof(Header);
    header->work = {reinterpret_cast<ZynMosquitoBlockInfo*>(table), table + tableBytes, int32_t(mapStep),
                    int32_t(workBytes)};
    header->state = {
        .roiWidth = roiSize.width, .roiHeight = roiSize.height, .pWork = &header->work, .pAllocation = memory};
    *ppState = &header->state;
    return zynStatusOk;
}

ZynStatus zyniFilterDenoiseMosquitoFree_8u_C1(ZynDenoiseMosquitoState* pState) {
    if (anyNull(pState) || anyNull(pState->pAllocation)) return zynStatusNullPointer;
    ownFree(pState->pAllocation);
    return zynStatusOk;
}

ZynStatus zyniFilterDenoiseMosquito_8u_C1R(const uint8_t* const pSrc[2], int32_t srcStep, uint8_t* pDst,
                                           int32_t dstStep, ZynSize picSize, const ZynRect* pRoi,
                                           ZynDenoiseMosquitoState* pState) {
    if (anyNull(pState, pSrc, pDst, pRoi) || anyNull(pState->pWork, pSrc[0], pSrc[1])) return zynStatusNullPointer;
    const ZynRect region = *pRoi;
    if (pState->roiWidth < 1 || pState->roiHeight < 1 || !liesInside(region, picSize)) return zynStatusSizeError;
    if (region.width != pState->roiWidth || region.height != pState->roiHeight) return zynStatusSizeError;
    const Axis columns(region.x, region.width, picSize.width), rows(region.y, region.height, picSize.height);
    if (columns.windows < 2 || rows.windows < 2) return zynStatusError;

    // The passes look at entries and cells beside the blocks, which the analysis does not write.
    std::memset(pState->pWork->pBlockTable, 0, size_t(pState->pWork->bytes));
    const Rows<const uint8_t> current = Rows<const uint8_t>{pSrc[1], srcStep}.at(region.x, region.y);
    const Rows<const uint8_t> reference = Rows<const uint8_t>{pSrc[0], srcStep}.at(region.x, region.y);
    const Rows<uint8_t> destination = Rows<uint8_t>{pDst, dstStep}.at(region.x, region.y);
    const Passes passes(current, reference, columns, rows, *pState);
    passes.analyse();
    ownCopy_8u_C1R(current.first, srcStep, destination.first, dstStep, {region.width, region.height});
    passes.filter(destination);
    return zynStatusOk;
}
