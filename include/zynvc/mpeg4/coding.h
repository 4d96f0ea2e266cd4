/** MPEG-4 Part 2, H.263 and H.261 coefficient coding and quantisation. */
#ifndef ZYNVC_MPEG4_CODING_H
#define ZYNVC_MPEG4_CODING_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
