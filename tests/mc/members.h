/*
 * Pairs one-way motion compensation functions with their two-way counterparts and the block size
 * both work on, so a test can loop over a table or search it by size.
 */
#pragma once

#include <zynvc.h>

namespace zyn::test {

template <class OneWay, class TwoWay>
struct Compensation {
    OneWay oneWay;
    TwoWay twoWay;
    ZynSize size;      // in bytes
    int distance = 1;  // to the horizontal neighbour
};

// Size alone is no key here: 16x8 is listed once with distance 1 and once with distance 2, so a
// search has to compare the distance too.
inline const Compensation<decltype(&zyniMC8x8_8u_C1), decltype(&zyniMC8x8B_8u_C1)> kPackedResidualForms[] = {
    {zyniMC16x16_8u_C1, zyniMC16x16B_8u_C1, {16, 16}},     {zyniMC16x8_8u_C1, zyniMC16x8B_8u_C1, {16, 8}},
    {zyniMC8x16_8u_C1, zyniMC8x16B_8u_C1, {8, 16}},        {zyniMC8x8_8u_C1, zyniMC8x8B_8u_C1, {8, 8}},
    {zyniMC8x4_8u_C1, zyniMC8x4B_8u_C1, {8, 4}},           {zyniMC4x8_8u_C1, zyniMC4x8B_8u_C1, {4, 8}},
    {zyniMC4x4_8u_C1, zyniMC4x4B_8u_C1, {4, 4}},           {zyniMC4x2_8u_C1, zyniMC4x2B_8u_C1, {4, 2}},
    {zyniMC2x4_8u_C1, zyniMC2x4B_8u_C1, {2, 4}},           {zyniMC2x2_8u_C1, zyniMC2x2B_8u_C1, {2, 2}},
    {zyniMC16x8UV_8u_C1, zyniMC16x8BUV_8u_C1, {16, 8}, 2}, {zyniMC16x4_8u_C1, zyniMC16x4B_8u_C1, {16, 4}, 2}};

// Eight pairs in a row make 16 bytes, hence 16 wide for the 8x8 functions.
inline const Compensation<decltype(&zyniMC8x8_16s8u_P2C2R), decltype(&zyniMC8x8B_16s8u_P2C2R)>
    kTwoPlaneResidualForms[] = {{zyniMC8x8_16s8u_P2C2R, zyniMC8x8B_16s8u_P2C2R, {16, 8}, 2},
                                {zyniMC8x4_16s8u_P2C2R, zyniMC8x4B_16s8u_P2C2R, {16, 4}, 2}};

}  // namespace zyn::test
