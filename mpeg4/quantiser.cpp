// Preparing the records of MPEG-4's quantisers.
#include "mpeg4/quantiser.h"

#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// The sizes that callers allocate by are each the record plus kRecordAlignment bytes. The
// assertions stop the build if a record's layout changes without its constant.
constexpr int32_t kForwardBytes = 412, kInverseBytes = 156;
static_assert(sizeof(ZynQuantSpec_MPEG4) + kRecordAlignment == kForwardBytes);
static_assert(sizeof(ZynQuantInvSpec_MPEG4) + kRecordAlignment == kInverseBytes);

ZynStatus reportSize(int32_t* size, int32_t bytes) {
    if (anyNull(size)) return zynStatusNullPointer;
    *size = bytes;
    return zynStatusOk;
}

// The depth chooses the fields to fill, so bitsPerPixel must be set before the first call. In
// fixed point, weight 16 gives the reciprocal 4097 and the step 8; for weight 1 the reciprocal
// 65537 doesn't fit 16 bits and is capped at 65535.
void setWeight(ZynQuantSpec_MPEG4& spec, int i, int weight) {
    if (spec.bitsPerPixel <= kHighestFixedPointDepth) {
        spec.reciprocal[i] = uint16_t(std::min(65536 / weight + 1, 65535));
        spec.step[i] = uint16_t(weight / 2);
    } else {
        spec.inverse[i] = float(1.0 / weight);
        spec.step[i] = uint16_t(weight);
    }
}

void setWeight(ZynQuantInvSpec_MPEG4& spec, int i, int weight) { spec.matrix[i] = uint16_t(weight); }

// Without a matrix the weights are left untouched and matrixPresent is false, which sends the
// forward quantiser to its uniform rule.
template <class Spec>
ZynStatus prepare(const uint8_t* matrix, uint8_t* buffer, int32_t bitsPerPixel, uint32_t tag) {
    if (anyNull(buffer)) return zynStatusNullPointer;
    if (outside(bitsPerPixel, kLowestDepth, kHighestDepth)) return zynStatusOutOfRange;
    Spec& spec = *recordIn<Spec>(buffer);
    // Intra and inter records share one layout, so the tag is what tells them apart when a
    // quantiser looks up its record.
    spec.tag = tag;
    spec.bitsPerPixel = bitsPerPixel;
    for (int i = 0; matrix && i < 64; ++i) {
        // A weight of 0 has to be refused before setWeight, which divides by it in the forward
        // records.
        if (matrix[i] == 0) return zynStatusQuantError;
        setWeight(spec, i, matrix[i]);
    }
    spec.matrixPresent = matrix != nullptr;
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn::mpeg4;

ZynStatus zyniQuantInterGetSize_MPEG4(int32_t* pSpecSize) { return reportSize(pSpecSize, kForwardBytes); }
// Both forward records have the same size, so one function serves under two names. The alias needs
// its target defined in this same translation unit.
[[gnu::alias("zyniQuantInterGetSize_MPEG4")]] ZynStatus zyniQuantIntraGetSize_MPEG4(int32_t* pSpecSize);
ZynStatus zyniQuantInvInterGetSize_MPEG4(int32_t* pSpecSize) { return reportSize(pSpecSize, kInverseBytes); }
[[gnu::alias("zyniQuantInvInterGetSize_MPEG4")]] ZynStatus zyniQuantInvIntraGetSize_MPEG4(int32_t* pSpecSize);

ZynStatus zyniQuantInterInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel) {
    return prepare<ZynQuantSpec_MPEG4>(pQuantMatrix, pSpec, bitsPerPixel, kForwardInterTag);
}

ZynStatus zyniQuantIntraInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel) {
    return prepare<ZynQuantSpec_MPEG4>(pQuantMatrix, pSpec, bitsPerPixel, kForwardIntraTag);
}

ZynStatus zyniQuantInvInterInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel) {
    return prepare<ZynQuantInvSpec_MPEG4>(pQuantMatrix, pSpec, bitsPerPixel, kInverseInterTag);
}

ZynStatus zyniQuantInvIntraInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel) {
    return prepare<ZynQuantInvSpec_MPEG4>(pQuantMatrix, pSpec, bitsPerPixel, kInverseIntraTag);
}
