/*
 * Pins the byte layout of the public structs at compile time and hands out the library's version
 * record. A reordered or resized field stops the build here instead of shifting what callers read,
 * and the 8-byte string pointers from offset 24 rule out 32-bit builds.
 */
#include <cstddef>

#include "zynvc/core.h"

static_assert(sizeof(ZynSize) == 8 && offsetof(ZynSize, height) == 4);
static_assert(sizeof(ZynRect) == 16 && offsetof(ZynRect, y) == 4 && offsetof(ZynRect, width) == 8 &&
              offsetof(ZynRect, height) == 12);
static_assert(sizeof(ZynLibraryVersion) == 48 && offsetof(ZynLibraryVersion, verMinor) == 4 &&
              offsetof(ZynLibraryVersion, buildMajor) == 8 && offsetof(ZynLibraryVersion, buildNumber) == 12 &&
              offsetof(ZynLibraryVersion, targetCode) == 16 && offsetof(ZynLibraryVersion, fileName) == 24 &&
              offsetof(ZynLibraryVersion, versionText) == 32 && offsetof(ZynLibraryVersion, buildDate) == 40);

// The record is static, so the pointer stays valid and is not the caller's to free.
const ZynLibraryVersion* zynvcGetLibVersion() {
    static constexpr ZynLibraryVersion kVersion{
        6, 1, 137, 763, "j6", "raduru6-6.1.dll", "6.1 build 137.20", "Jun 10 2009"};
    return &kVersion;
}
