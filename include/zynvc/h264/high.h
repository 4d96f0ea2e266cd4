/** H.264 macroblock reconstruction at high bit depths and for 4:2:2 chroma. */
#ifndef ZYNVC_H264_HIGH_H
#define ZYNVC_H264_HIGH_H

#include "reconstruction.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
