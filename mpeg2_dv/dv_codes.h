// The variable-length code of DV's AC coefficients (IEC 61834-2). Every string of bits starts with exactly one code.
#pragma once

#include "core/basics.h"

namespace zyn::dv {

struct AcCode {
    // Longer than any supply of bits, and further than any block reaches: the decoder's tests for those find both.
    static constexpr uint8_t kNotInTable = 0xFF, kEndOfBlock = 0xFF;

    uint8_t length;   // with the sign bit
    uint8_t advance;  // run + 1
    int16_t value;    // 64 times the signed amplitude
};

namespace detail {

constexpr int kAmplitudeScale = 64;
constexpr int kLongestListed = 13;
constexpr int kEnd = AcCode::kEndOfBlock - 1;

struct ListedCode {
    int length, run, amplitude;  // a sign bit, counted in the length, follows an amplitude above 0
};

// In the order of their bits, each code being the first that is still free.
// After them come 1111110 with a run of six bits, and 1111111 with an amplitude of eight bits and a sign.
// clang-format off
inline constexpr ListedCode kListedCodes[] = {
    {3, 0, 1},
    {4, 0, 2},   {4, kEnd, 0},
    {5, 1, 1},   {5, 0, 3},   {5, 0, 4},
    {6, 2, 1},   {6, 1, 2},   {6, 0, 5},   {6, 0, 6},
    {7, 3, 1},   {7, 4, 1},   {7, 0, 7},   {7, 0, 8},
    {8, 5, 1},   {8, 6, 1},   {8, 2, 2},   {8, 1, 3},   {8, 1, 4},   {8, 0, 9},   {8, 0, 10},  {8, 0, 11},
    {9, 7, 1},   {9, 8, 1},   {9, 9, 1},   {9, 10, 1},  {9, 3, 2},   {9, 4, 2},   {9, 2, 3},   {9, 1, 5},
    {9, 1, 6},   {9, 1, 7},   {9, 0, 12},  {9, 0, 13},  {9, 0, 14},  {9, 0, 15},  {9, 0, 16},  {9, 0, 17},
    {10, 11, 1}, {10, 12, 1}, {10, 13, 1}, {10, 14, 1}, {10, 5, 2},  {10, 6, 2},  {10, 3, 3},  {10, 4, 3},
    {10, 2, 4},  {10, 2, 5},  {10, 1, 8},  {10, 0, 18}, {10, 0, 19}, {10, 0, 20}, {10, 0, 21}, {10, 0, 22},
    {11, 5, 3},  {11, 3, 4},  {11, 3, 5},  {11, 2, 6},  {11, 1, 9},  {11, 1, 10}, {11, 1, 11},
    {11, 0, 0},  {11, 1, 0},
    {12, 6, 3},  {12, 4, 4},  {12, 3, 6},  {12, 1, 12}, {12, 1, 13}, {12, 1, 14},
    {12, 2, 0},  {12, 3, 0},  {12, 4, 0},  {12, 5, 0},
    {13, 7, 2},  {13, 8, 2},  {13, 9, 2},  {13, 10, 2}, {13, 7, 3},  {13, 8, 3},  {13, 4, 5},  {13, 3, 7},
    {13, 2, 7},  {13, 2, 8},  {13, 2, 9},  {13, 2, 10}, {13, 2, 11}, {13, 1, 15}, {13, 1, 16}, {13, 1, 17}};
// clang-format on

// The code that starts these 13 bits, unless it is the one with an amplitude of eight bits.
constexpr AcCode findCode(int bits) {
    for (const ListedCode code : kListedCodes) {
        const int patterns = 1 << (kLongestListed - code.length), signs = code.amplitude ? 2 : 1;
        if (bits < signs * patterns)
            return {uint8_t(code.length), uint8_t(code.run + 1),
                    int16_t(kAmplitudeScale * (bits < patterns ? code.amplitude : -code.amplitude))};
        bits -= signs * patterns;
    }
    return {kLongestListed, uint8_t(bits + 1), 0};
}

// All longer codes start with 11111.
constexpr int kShortBits = 10;
constexpr int kFirstLong = 0b11111 << 8, kFirstEscape = 0b1111111 << 6;

inline constexpr auto kShortCodes = tabulate<AcCode, 1 << kShortBits>([](int bits) {
    const int padded = bits << (kLongestListed - kShortBits);
    return padded < kFirstLong ? findCode(padded) : AcCode{AcCode::kNotInTable, 0, 0};
});
inline constexpr auto kLongCodes =
    tabulate<AcCode, kFirstEscape - kFirstLong>([](int i) { return findCode(kFirstLong + i); });

}  // namespace detail

// Both take the coming bits from the top bit down. The second is for what the first calls kNotInTable.

ZYN_INLINE AcCode shortCode(uint64_t bits) { return detail::kShortCodes[bits >> (64 - detail::kShortBits)]; }

ZYN_INLINE AcCode longCode(uint64_t bits) {
    using namespace detail;
    const auto listedBits = int(bits >> (64 - kLongestListed));
    if (listedBits < kFirstEscape) return kLongCodes[listedBits - kFirstLong];
    const int magnitude = kAmplitudeScale * uint8_t(bits >> (64 - 15));
    return {16, 1, int16_t(bits >> (64 - 16) & 1 ? -magnitude : magnitude)};
}

}  // namespace zyn::dv
