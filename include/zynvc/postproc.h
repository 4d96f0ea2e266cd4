/** Deinterlacing, denoising and conversion for display. */
#ifndef ZYNVC_POSTPROC_H
#define ZYNVC_POSTPROC_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
