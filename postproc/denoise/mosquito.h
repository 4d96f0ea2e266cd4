// Mosquito-noise removal works on 8x8 blocks, each in the middle of a 12x12 window.
#pragma once

#include "core/basics.h"
#include "zynvc/postproc.h"

struct ZynMosquitoBlockInfo {
    int32_t moving, flat, edge, textured;  // each 0 or 1
    int32_t neighbourCount;
};

// The table and the map follow each other.
struct ZynDenoiseMosquitoWork {
    ZynMosquitoBlockInfo* pBlockTable;
    uint8_t* pEdgeMap;  // from the first block on: all ones for an edge sample, else zero
    int32_t edgeMapStep;
    int32_t bytes;  // of both
};

struct ZynDenoiseMosquitoState {
    int32_t roiWidth, roiHeight;
    int32_t blockWidth = 8, blockHeight = 8;
    int32_t edgeCountThreshold = 4;     // an edge block has more edge samples
    int32_t edgeGradThreshold = 12;     // an edge sample has a greater gradient
    int32_t textureGradThreshold = 16;  // a textured block has a greater gradient somewhere
    int32_t flatGradThreshold = 4;      // a flat sample has a smaller gradient
    int32_t flatRatio = 1;              // a flat block has more flat samples for each that is neither flat nor edge
    int32_t flatCountThreshold = 32;    // and more flat samples than this
    int32_t strongDiffThreshold = 20;   // a sample with more temporal activity is kept
    int32_t motionCountThreshold = 2;   // a moving block has more changed samples
    int32_t motionDiffThreshold = 16;   // a changed sample differs by more from the reference
    int32_t weakDiffThreshold = 6;      // a sample with more temporal activity gets a median
    ZynDenoiseMosquitoWork* pWork;
    void* pAllocation;
};

namespace zyn::postproc {

inline constexpr int kBlockSide = 8, kWindowMargin = 2, kWindowSide = kBlockSide + 2 * kWindowMargin;

// The top-left samples of a window in both frames, and the cell of the edge map for that of its block.
struct MosquitoWindow {
    Rows<const uint8_t> current, reference;
    Rows<uint8_t> edges;
};

inline constexpr int kWindowsAtOnce = 8;

// Classifies the blocks of `count` windows, up to kWindowsAtOnce, from `first` to the right, and maps their edges.
void ownFilterDenoiseMosquitoBlocks_8u_C1R(const MosquitoWindow& first, int count, const ZynDenoiseMosquitoState& state,
                                           ZynMosquitoBlockInfo* blocks);

// Writes the 8x8 samples of a filtered block. Also reads the edge map one cell to the right of it and one below.
void ownFilterDenoiseMosquito_8u_C1R(const MosquitoWindow& window, const ZynMosquitoBlockInfo& block,
                                     const ZynDenoiseMosquitoState& state, Rows<uint8_t> destination);

}  // namespace zyn::postproc
