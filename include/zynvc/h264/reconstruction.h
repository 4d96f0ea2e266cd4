/** H.264 intra prediction and macroblock reconstruction of 8-bit pictures. */
#ifndef ZYNVC_H264_RECONSTRUCTION_H
#define ZYNVC_H264_RECONSTRUCTION_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
