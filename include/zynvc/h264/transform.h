/** H.264 transforms, quantisers and scale tables. */
#ifndef ZYNVC_H264_TRANSFORM_H
#define ZYNVC_H264_TRANSFORM_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
