/** The H.264 deblocking filter (ITU-T H.264, 8.7.2).
 *
 *  A call filters, in place, the vertical or the horizontal edges of one macroblock in one plane. The caller orders the
 *  calls, derives the boundary strengths and looks up alpha, beta and tc0; none of these values is checked.
 *
 *  - `pSrcDst` is the block's top-left sample. The step may be negative.
 *  - Edges lie 4 samples apart and count from 0, the macroblock's left or top edge. Each is divided into four segments
 *    of equal length. A line is the run of samples p3 p2 p1 p0 | q0 q1 q2 q3 across an edge.
 *  - `pAlpha` and `pBeta` hold two values: [0] for edge 0 and [1] for the inner edges. A value of 0 filters nothing.
 *  - `pThresholds` holds tc0 at [4 * edge + segment]. The filter's tc, up to 2 more, wraps in the type of a sample.
 *  - `pBS` holds 16 strengths 0..4 at [4 * edge + segment]. Where chroma has two edges, edge 1 takes [8..11] and
 *    [4..7] and [12..15] are not read, so that luma's array serves.
 *  - Strength 0 leaves a segment alone and 4 selects the strong filter. A conforming stream has 4 only on edge 0 and,
 *    MBAFF left edges apart, on all of its segments; what becomes of any other 4 differs from function to function. A 4
 *    that does not select the strong filter acts as 1..3 do, with its tc0.
 *  - A call reads no more than the area that its comment names, and may store samples of that area back unchanged.
 *    If all strengths of edge 0 are 0, nothing left of or above the block is touched: pictures need no border. */
#ifndef ZYNVC_H264_DEBLOCK_H
#define ZYNVC_H264_DEBLOCK_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The arguments of one call, which only reads the record. The AVS filters take it too, with their own arrays. */
typedef struct ZynDeblockEdgeParams {
    uint8_t* pSrcDst;
    int32_t srcDstStep;
    const uint8_t* pAlpha;
    const uint8_t* pBeta;
    const uint8_t* pThresholds;
    const uint8_t* pBS;
} ZynDeblockEdgeParams;

/** The same for 16-bit samples. The caller scales alpha, beta and tc0 by 2^(bitDepth - 8), as the standard does. */
typedef struct ZynDeblockEdgeParams16u {
    uint16_t* pSrcDst;
    int32_t srcDstStep; /**< in samples, not bytes */
    const uint16_t* pAlpha;
    const uint16_t* pBeta;
    const uint16_t* pThresholds;
    const uint8_t* pBS;
    int32_t bitDepth; /**< up to 16, not checked; only sets the value to which results are clamped */
} ZynDeblockEdgeParams16u;

/** Filters the four edges of a 16x16 luma block. The area is columns -4..15 of its rows (VerEdge), or rows -4..14 of
 *  its columns (HorEdge); up to three samples change on each side of an edge.
 *  Only edge 0 takes the strong filter: in VerEdge each half of it whose two strengths are 4, in HorEdge the whole edge
 *  when all four are.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                const uint8_t* pThresholds, const uint8_t* pBS);
ZYN_API ZynStatus zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                const uint8_t* pThresholds, const uint8_t* pBS);

/** Filters the two edges of an 8x8 block of 4:2:0 chroma; `pThresholds` holds 8 values. The area is columns -2..5 of
 *  its rows (VerEdge), or rows -2..5 of its columns (HorEdge); only p0 and q0 change.
 *  In the C2 forms a column is a Cb byte and a Cr byte, and both planes share all arguments.
 *  Only edge 0 takes the strong filter, when all four of its strengths are 4. The C2 HorEdge form alone decides this
 *  for each half of the edge, by the half's two strengths.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                  const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                  const uint8_t* pThresholds, const uint8_t* pBS);
ZYN_API ZynStatus zyniFilterDeblockingChroma_HorEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                  const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                  const uint8_t* pThresholds, const uint8_t* pBS);
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_H264_8u_C2IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                  const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                  const uint8_t* pThresholds, const uint8_t* pBS);
ZYN_API ZynStatus zyniFilterDeblockingChroma_HorEdge_H264_8u_C2IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                  const uint8_t* pAlpha, const uint8_t* pBeta,
                                                                  const uint8_t* pThresholds, const uint8_t* pBS);

/** Filters half the left edge of a macroblock in an MBAFF picture: 8 rows of luma (columns -4..3) or 4 rows of chroma
 *  (columns -2..1), with whatever step suits the two neighbours. `pThresholds` and `pBS` hold 4 values, each for two
 *  luma rows or one chroma row. Every row of strength 4 takes the strong filter. Alpha and beta count with all 32 bits.
 *  With an alpha of 0, or four strengths of 0, the plane is not touched.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                      uint32_t alpha, uint32_t beta,
                                                                      const uint8_t* pThresholds, const uint8_t* pBS);
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                                        uint32_t alpha, uint32_t beta,
                                                                        const uint8_t* pThresholds, const uint8_t* pBS);

/** Filters a block of 4:2:2 chroma, 8 wide and 16 tall; only p0 and q0 change.
 *  VerEdge: two edges and 8 thresholds; the area is columns -2..5. Every segment of strength 4 takes the strong filter.
 *  HorEdge: four edges and 16 thresholds; the area is rows -2..13. Any edge whose first strength is 4 takes the strong
 *  filter along its whole length, segments of strength 0 included.
 *  Do not give HorEdge luma's strengths when the macroblock uses the 8x8 transform: luma's edges 1 and 3 are then 0,
 *  and chroma's must still be filtered.
 *  @retval zynStatusNullPointer  the record or a pointer in it is null. */
ZYN_API ZynStatus zyniFilterDeblockingChroma422VerEdge_H264_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma422HorEdge_H264_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma422VerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma422HorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);

/** The luma, 4:2:0 chroma and MBAFF filters above, for 16-bit samples. They differ in this:
 *  - Every segment of strength 4 takes the strong filter, on any edge, so LumaHorEdge's area includes row 15. But in
 *    ChromaHorEdge only edge 0 does, when its first strength is 4, and then also in segments of strength 0.
 *  - The MBAFF forms read only pAlpha[0] and pBeta[0].
 *  @retval zynStatusNullPointer  the record or a pointer in it is null. */
ZYN_API ZynStatus zyniFilterDeblockingLumaVerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingLumaHorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingLumaVerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChromaVerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChromaHorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);

/** Not available: filter such an edge four rows at a time with the 4:2:0 MBAFF form.
 *  @retval zynStatusError  always, even for a null argument; nothing is read or written. */
ZYN_API ZynStatus zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams);

#ifdef __cplusplus
}
#endif

#endif
