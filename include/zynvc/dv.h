/** DV and DV100: segment decoding, dequantisation and conversion to packed 4:2:2. */
#ifndef ZYNVC_DV_H
#define ZYNVC_DV_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
