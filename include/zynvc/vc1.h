/** VC-1: transforms, quantisers, interpolation, deblocking and overlap smoothing. */
#ifndef ZYNVC_VC1_H
#define ZYNVC_VC1_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
