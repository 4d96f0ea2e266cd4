/** The H.264 deblocking filter. */
#ifndef ZYNVC_H264_DEBLOCK_H
#define ZYNVC_H264_DEBLOCK_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
