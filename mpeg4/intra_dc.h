// INTRADC, the byte that carries the DC level of an H.263 or H.261 intra block.
#pragma once

#include "mpeg4/byte_bits.h"

namespace zyn::mpeg4 {

inline constexpr int kIntraDcBits = 8;
inline constexpr int kIntraDcStep = 8;  // the quantiser step of the level
inline constexpr int kBadIntraDc = 0;

// The bytes 0 and 128 are no codes, and 255 stands for the level 128.
ZYN_INLINE int readIntraDc(ByteBitReader& reader) {
    const auto code = int(reader.window() >> (32 - kIntraDcBits));
    reader.skip(kIntraDcBits);
    return code == 128 ? kBadIntraDc : code == 255 ? 128 : code;
}

// Ends the decoding of a block at its bad INTRADC.
ZYN_INLINE ZynStatus refuseIntraDc(int32_t* lastIndex) {
    *lastIndex = -1;
    return zynStatusVlcError;
}

ZYN_INLINE void writeIntraDc(ByteBitWriter& writer, int level) {
    writer.write(level == 128 ? 255 : uint8_t(level), kIntraDcBits);
}

}  // namespace zyn::mpeg4
