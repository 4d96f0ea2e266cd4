// A caller's ZynVlcSourceTable, seen as lookup widths and records.
#pragma once

#include "zynvc/core.h"

namespace zyn {

enum class ListKind { values, runLevels };

struct CodeRecord {
    uint32_t code;
    int length;
    const int32_t* meaning;  // {value} or {run, level}
};

class CodeList {
public:
    CodeList(const ZynVlcSourceTable* words, ListKind kind) : words_(words), kind_(kind) {}

    ListKind kind() const { return kind_; }
    int width(int level) const { return words_[2 + level]; }

    // Visits the records in the list's order, the shortest codes first.
    template <class Visit>
    void forEach(Visit visit) const {
        const int recordWords = kind_ == ListKind::values ? 2 : 3;
        const int32_t* word = words_ + 2 + words_[1];
        for (int length = 1; *word >= 0; ++length)
            for (int32_t count = *word++; count > 0; --count, word += recordWords)
                visit(CodeRecord{uint32_t(word[0]), length, word + 1});
    }

    int64_t size() const {
        int64_t count = 0;
        forEach([&](const CodeRecord&) { ++count; });
        return count;
    }

private:
    const ZynVlcSourceTable* words_;
    ListKind kind_;
};

}  // namespace zyn
