// The narrow arithmetic that models are written in.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zyn::test {

inline int wrap16(int64_t value) { return int16_t(value); }
inline int wrap32(int64_t value) { return int32_t(value); }
inline int saturate16(int64_t value) { return int(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }
inline int signOf(int64_t value) { return (value > 0) - (value < 0); }

}  // namespace zyn::test
