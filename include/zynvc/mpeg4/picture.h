/** MPEG-4 Part 2, H.263 and H.261 prediction, warping, filtering and resampling. */
#ifndef ZYNVC_MPEG4_PICTURE_H
#define ZYNVC_MPEG4_PICTURE_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
