/** Motion estimation: matching costs, block statistics and prediction errors. */
#ifndef ZYNVC_ME_H
#define ZYNVC_ME_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
