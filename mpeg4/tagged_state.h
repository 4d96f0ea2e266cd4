// States that a GetSize/Init pair prepares in the caller's buffer: a record at the buffer's first 16-byte boundary,
// whose `tag` says which Init wrote it.
#pragma once

#include "core/memory.h"

namespace zyn::mpeg4 {

inline constexpr int kRecordAlignment = 16;

// The word that holds four letters in memory order.
constexpr uint32_t tagOf(const char (&letters)[5]) {
    return uint32_t(letters[0] | letters[1] << 8 | letters[2] << 16 | letters[3] << 24);
}

// Whether a buffer of `bytes` holds the record wherever it starts.
template <class Record>
constexpr bool holdsRecord(int32_t bytes) {
    return sizeof(Record) + kRecordAlignment - 1 <= size_t(bytes);
}

template <class Record, class Byte>
ZYN_INLINE Record* recordIn(Byte* buffer) {
    return reinterpret_cast<Record*>(buffer + -ownPtrToInt(buffer) % kRecordAlignment);
}

// Null if the record has another tag. An Init that failed may have left the tag and not the rest.
template <class Record>
ZYN_INLINE const Record* findRecord(const uint8_t* buffer, uint32_t tag) {
    const auto* record = recordIn<const Record>(buffer);
    return record->tag == tag ? record : nullptr;
}

}  // namespace zyn::mpeg4
