/** Half-sample motion compensation, block copies, averages and residual adds. */
#ifndef ZYNVC_MC_H
#define ZYNVC_MC_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
