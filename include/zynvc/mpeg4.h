/** MPEG-4 Part 2, H.263 and H.261. */
#ifndef ZYNVC_MPEG4_H
#define ZYNVC_MPEG4_H

#include "mpeg4/coding.h"
#include "mpeg4/picture.h"

#endif
