// Intra prediction of 8x8 blocks from their neighbours in the same plane.
#pragma once

#include "core/basics.h"
#include "zynvc/avs.h"

namespace zyn::avs {

// Returns false, with the block untouched, if the mode needs a neighbour that is missing.
using Predictor = bool (*)(Rows<uint8_t> block, ZynAVSEdgeFlags missing);

// By ZynAVSLumaIntraMode and by ZynAVSChromaIntraMode.
extern const std::array<Predictor, 8> ownLumaPredictors_AVS;
extern const std::array<Predictor, 4> ownChromaPredictors_AVS;

// Block 0..3 of a macroblock, in raster order.
template <class Sample>
ZYN_INLINE Rows<Sample> lumaBlock(Rows<Sample> macroblock, int block) {
    return macroblock.at(8 * (block & 1), 4 * (block & 2));
}

// Neighbours inside the macroblock exist once they have been coded; those below it and to its right never do.
ZYN_INLINE ZynAVSEdgeFlags missingAtLumaBlock(ZynAVSEdgeFlags missing, int block) {
    switch (block) {
        case 0: return missing & ~zynAVSNoTopRight;
        case 1: return (missing & ~zynAVSNoLeft) | zynAVSNoBottomLeft;
        case 2: return (missing & zynAVSNoLeft) | zynAVSNoBottomLeft;
        default: return zynAVSNoTopRight | zynAVSNoBottomLeft;
    }
}

ZYN_INLINE ZynAVSEdgeFlags missingAtChromaBlock(ZynAVSEdgeFlags missing) { return missing | zynAVSNoBottomLeft; }

}  // namespace zyn::avs
