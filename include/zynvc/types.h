/** Statuses, records and codes that all codecs share. */
#ifndef ZYNVC_TYPES_H
#define ZYNVC_TYPES_H

#include <stdint.h>

#ifndef ZYN_API
#if defined(_WIN32) && defined(ZYNVC_BUILDING)
#define ZYN_API __declspec(dllexport)
#elif defined(_WIN32)
#define ZYN_API __declspec(dllimport)
#elif defined(__GNUC__)
#define ZYN_API __attribute__((visibility("default")))
#else
#define ZYN_API
#endif
#endif

/** 0 is success, a negative value an error, a positive value a warning. */
typedef int32_t ZynStatus;
enum {
    zynStatusOk = 0,
    zynStatusWarnMode = 1,             /**< an unknown mode; nothing was done */
    zynStatusWarnNoNeighbour = 11,     /**< an intra mode needed a missing neighbour; the work went on without it */
    zynStatusWarnOddSize = 35,         /**< an odd width or height; the even part was converted */
    zynStatusError = -2,               /**< an unspecified failure, or the operation is not available */
    zynStatusBadArgument = -5,         /**< an argument outside its accepted set */
    zynStatusSizeError = -6,           /**< a size, count or length that the operation does not accept */
    zynStatusNullPointer = -8,         /**< a required pointer, or a pointer read through one, is null */
    zynStatusNoMemory = -9,            /**< allocation failed */
    zynStatusDivByZero = -10,          /**< a quantiser scale of 0 */
    zynStatusOutOfRange = -11,         /**< a QP, mode, count, index or bit depth outside its range */
    zynStatusLevelOverflow = -13,      /**< a quantised H.264 level whose magnitude exceeds 2063 */
    zynStatusStepError = -14,          /**< a step below 1, or below what one row needs */
    zynStatusContextMismatch = -17,    /**< a state that its Init function did not prepare */
    zynStatusInterpolationError = -22, /**< an interpolation code that is not accepted */
    zynStatusResizeFactorError = -23,  /**< a zoom factor that is not accepted */
    zynStatusMaskSizeError = -33,      /**< a filter mask code that is not accepted */
    zynStatusCodeError = -74,          /**< bits that are no code, or codes that do not fit their block */
    zynStatusNeighbourMissing = -117,  /**< an intra mode needs a missing neighbour */
    zynStatusVlcError = -191,          /**< a bad MPEG-4, H.263 or H.261 coefficient or DC code */
    zynStatusQuantError = -192,        /**< a quantiser out of range, or a zero in a quantisation matrix */
    zynStatusBitOffsetError = -193     /**< a bit position outside 0..7 */
};

typedef struct ZynSize {
    int32_t width;
    int32_t height;
} ZynSize;

typedef struct ZynRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} ZynRect;

/** The order in which the coefficients of an 8x8 block are sent. Each function says how it takes other values. */
typedef int32_t ZynScanOrder;
enum {
    zynScanNone = -1,              /**< natural order, for the functions that offer it */
    zynScanZigzag = 0,             /**< the scan of MPEG-1, MPEG-2, MPEG-4, H.263 and H.261 */
    zynScanAlternateVertical = 1,  /**< also the alternate scan of MPEG-2 */
    zynScanAlternateHorizontal = 2 /**< of MPEG-4 and H.263 Annex I */
};

/** Where a prediction lies relative to its reference pointer. A horizontal half position reads one more column of the
 *  reference, a vertical one one more row. */
typedef int32_t ZynMCPredictionType;
enum { zynMCFullPel = 0, zynMCHalfPelVer = 4, zynMCHalfPelHor = 8, zynMCHalfPelHorVer = 12 };

/** The same positions as two flags. Mind that their order is the reverse of ZynMCPredictionType's. */
typedef int32_t ZynHalfPelFlags;
enum { zynHalfPelHor = 1, zynHalfPelVer = 2 };

/** How half-sample averages round. The average of two whole predictions always rounds up. */
typedef int32_t ZynRoundingControl;
enum {
    zynRoundTiesUp = 0,  /**< (a + b + 1) >> 1 and (a + b + c + d + 2) >> 2 */
    zynRoundTiesDown = 1 /**< (a + b) >> 1 and (a + b + c + d + 1) >> 2 */
};

#endif
