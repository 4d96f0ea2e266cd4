/** The 8x8 and 2-4-8 discrete cosine transforms. */
#ifndef ZYNVC_DCT_H
#define ZYNVC_DCT_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
