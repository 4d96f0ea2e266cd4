/** AVS: coefficient decoding, reconstruction, mode decision, inter prediction and deblocking. */
#ifndef ZYNVC_AVS_H
#define ZYNVC_AVS_H

#include "h264.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
