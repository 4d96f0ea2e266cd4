/** MPEG-1 and MPEG-2: block coding and quantisation. */
#ifndef ZYNVC_MPEG2_H
#define ZYNVC_MPEG2_H

#include "core.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
