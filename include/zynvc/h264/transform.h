/** H.264 transforms, quantisers and scale tables. */
#ifndef ZYNVC_H264_TRANSFORM_H
#define ZYNVC_H264_TRANSFORM_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The entries of a dequantisation table for one scaling list and one QP % 6, 16 or 64 in raster order: the weight
 *  times normAdjust, which is the standard's LevelScale4x4 or LevelScale8x8. Its readers apply QP / 6 themselves. */
typedef int16_t ZynH264LevelScale;

/** The entries of the matching quantisation table: the forward factor divided by the weight, rounded down. */
typedef int16_t ZynH264QuantScale;

#ifdef __cplusplus
}
#endif

#endif
