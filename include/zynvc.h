/** zynvc: video-coding primitives that work on the caller's memory. Needs an x86-64 processor with AVX.
 *
 *  What holds for every function unless its own comment says otherwise:
 *  - It checks its arguments first, pointers before the rest, and returns the first failing status with nothing
 *    written. What is not listed as checked is the caller's duty.
 *  - A step is the signed distance in bytes from one row to the next, whatever the sample type.
 *  - It touches only the memory that its comment names. Buffers need no padding, and no alignment beyond that
 *    of their elements.
 *  - Sources and destinations do not overlap.
 *  - It keeps no state, so any number of threads may call it on separate data. The library needs no initialisation.
 *
 *  Most names read zyni<operation>[<block size>][_<codec>]_<types>_<layout>. Types are 8u, 16s, 16u, 32s, 32u and 1u (a
 *  bitstream), source before destination. In a layout, C1 and C2 count interleaved channels, P2 and P3 count planes,
 *  R marks a region with a step and I work in place. */
#ifndef ZYNVC_H
#define ZYNVC_H

#include "zynvc/avs.h"
#include "zynvc/core.h"
#include "zynvc/dct.h"
#include "zynvc/dv.h"
#include "zynvc/h264.h"
#include "zynvc/mc.h"
#include "zynvc/me.h"
#include "zynvc/mpeg2.h"
#include "zynvc/mpeg4.h"
#include "zynvc/postproc.h"
#include "zynvc/types.h"
#include "zynvc/vc1.h"

#endif
