// Exp-Golomb codes (ITU-T H.264, 9.1).
#include <bit>

#include "core/word_bits.h"
#include "zynvc/h264/entropy.h"

namespace zyn::h264 {
namespace {

// Reads one Exp-Golomb code, signed or unsigned, from 32-bit words and moves the caller's position
// past it. Both entry points share one template. Word pointer and bit offset are written back only
// on success, so the same two variables serve for code after code.
template <class Value>
ZYN_INLINE ZynStatus decodeExpGolomb(uint32_t** word, int32_t* offset, Value* result, bool isSigned) {
    if (anyNull(word, offset, result) || anyNull(*word)) return zynStatusNullPointer;
    if (outside(*offset, 0, 31)) return zynStatusBadArgument;
    WordBitReader bits(*word, *offset);
    const uint64_t window = bits.window();
    // Refusing 32 or more leading zeros keeps the zeros + 1 bits read below within 32.
    if (window >> 32 == 0) return zynStatusCodeError;

    // Read as a number, the whole code is codeNum + 1. The window holds codes of up to 33 bits.
    const int zeros = std::countl_zero(window);
    bits.skip(zeros);
    const uint32_t code = zeros <= 16 ? uint32_t(window >> (63 - 2 * zeros)) : bits.peek(zeros + 1);
    bits.skip(zeros + 1);
    bits.save(word, offset);
    // The low bit is the sign: 00101 gives code 5, so 4 unsigned, or 5 >> 1 negated, -2, signed.
    const uint32_t negative = code & 1;
    *result = Value(isSigned ? (code >> 1 ^ -negative) + negative : code - 1);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn::h264;

ZynStatus zyniDecodeExpGolombOne_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pDst, uint8_t isSigned) {
    return decodeExpGolomb(ppBitStream, pOffset, pDst, isSigned != 0);
}

ZynStatus zyniDecodeExpGolombOne_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int32_t* pDst, int32_t isSigned) {
    return decodeExpGolomb(ppBitStream, pOffset, pDst, isSigned != 0);
}
