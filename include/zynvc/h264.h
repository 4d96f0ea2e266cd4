/** H.264 (ITU-T H.264 | ISO/IEC 14496-10). */
#ifndef ZYNVC_H264_H
#define ZYNVC_H264_H

#include "h264/deblock.h"
#include "h264/entropy.h"
#include "h264/high.h"
#include "h264/inter.h"
#include "h264/reconstruction.h"
#include "h264/transform.h"

#endif
