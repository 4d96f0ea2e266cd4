/** H.264 CAVLC and Exp-Golomb coding. */
#ifndef ZYNVC_H264_ENTROPY_H
#define ZYNVC_H264_ENTROPY_H

#include "../core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
