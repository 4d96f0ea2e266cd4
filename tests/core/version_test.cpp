/*
 * Pins the version record: repeated calls return the same address, and its fields equal fixed
 * numbers and strings.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(Version, IsOneConstantRecord) {
    const ZynLibraryVersion* version = zynvcGetLibVersion();
    EXPECT_EQ(version, zynvcGetLibVersion());
    EXPECT_EQ(std::tuple(version->verMajor, version->verMinor, version->buildMajor, version->buildNumber),
              std::tuple(6, 1, 137, 763));
    // The explicit length makes both trailing zero bytes part of the comparison.
    EXPECT_EQ(std::string(version->targetCode, 4), std::string("j6\0\0", 4));
    EXPECT_STREQ(version->fileName, "raduru6-6.1.dll");
    EXPECT_STREQ(version->versionText, "6.1 build 137.20");
    EXPECT_STREQ(version->buildDate, "Jun 10 2009");
}

}  // namespace
}  // namespace zyn::test
