/*
 * Instantiates the psadbw kernels for three block sizes and repeats each across the sixteen slots
 * of its table.
 */
#include "me/candidates_psadbw.h"

namespace zyn {

constexpr CandidateTable ownSAD16x16xNPsadTable = atEveryOffset(ownSADxNPsad_8u16u_C1R<16>);
constexpr CandidateTable ownSAD8x8xNPsadTable = atEveryOffset(ownSADxNPsad_8u16u_C1R<8>);
constexpr CandidateTable ownSAD4x4xNPsadTable = atEveryOffset(ownSADxNPsad_8u16u_C1R<4>);

}  // namespace zyn
