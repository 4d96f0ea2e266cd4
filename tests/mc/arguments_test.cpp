/*
 * Passes motion-compensation exports to expectNullsRefused. Exports that share a signature share a
 * loop, and the others are named singly. The residual forms come from the tables in members.h,
 * which the compensation tests walk too, so a member added there is also checked here.
 */
#include "tests/mc/members.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(McArguments, NullPointers) {
    for (const auto function :
         {zyniCopy16x16_8u_C1R, zyniCopy8x8_8u_C1R, zyniAverage16x16_8u_C1IR, zyniAverage8x8_8u_C1IR})
        expectNullsRefused(function);
    for (const auto function :
         {zyniCopy16x16HP_8u_C1R, zyniCopy16x8HP_8u_C1R, zyniCopy8x8HP_8u_C1R, zyniCopy8x4HP_8u_C1R,
          zyniInterpolateAverage16x16_8u_C1IR, zyniInterpolateAverage16x8_8u_C1IR, zyniInterpolateAverage8x8_8u_C1IR,
          zyniInterpolateAverage8x4_8u_C1IR})
        expectNullsRefused(function);
    expectNullsRefused(zyniAverage16x16_8u_C1R);
    expectNullsRefused(zyniAverage8x8_8u_C1R);
    expectNullsRefused(zyniAdd8x8_16s8u_C1IRS);
    expectNullsRefused(zyniAddC8x8_16s8u_C1IR);
    expectNullsRefused(zyniAdd8x8HP_16s8u_C1RS);

    // The lambda is generic because the two tables hold functions with different parameters.
    const auto checkBothWays = [](const auto& members) {
        for (const auto& member : members) {
            expectNullsRefused(member.oneWay);
            expectNullsRefused(member.twoWay);
        }
    };
    checkBothWays(kPackedResidualForms);
    checkBothWays(kTwoPlaneResidualForms);
}

}  // namespace
}  // namespace zyn::test
