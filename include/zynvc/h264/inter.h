/** H.264 inter prediction: interpolation, weighting and border extension. */
#ifndef ZYNVC_H264_INTER_H
#define ZYNVC_H264_INTER_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
