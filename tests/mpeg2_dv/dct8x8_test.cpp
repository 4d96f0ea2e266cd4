#include "mpeg2_dv/dct8x8.h"

#include "tests/support/arguments.h"

namespace zyn::test {
namespace {

// The exports that use these transforms never hand them a bad argument.
TEST(Dct8x8, ChecksItsArguments) {
    expectNullsRefused(dct::ownDCT8x8Fwd_8u16s_C1R);
    expectNullsRefused(dct::ownDCT8x8Inv_16s8u_C1R);
    Untouched memory;
    EXPECT_EQ(dct::ownDCT8x8Fwd_8u16s_C1R(memory, 0, memory), zynStatusStepError);
    EXPECT_EQ(dct::ownDCT8x8Inv_16s8u_C1R(memory, memory, 0), zynStatusStepError);
}

}  // namespace
}  // namespace zyn::test
