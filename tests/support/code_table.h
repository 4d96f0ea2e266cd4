#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <zynvc.h>

#include "tests/support/code_list.h"

namespace zyn::test {

struct FreeTable {
    void operator()(int32_t* table) const { EXPECT_EQ(zyniHuffmanTableFree_32s(table), zynStatusOk); }
};
using Table = std::unique_ptr<int32_t[], FreeTable>;

// `build` is one of the library's three table builders.
inline Table buildTable(ZynStatus (*build)(const int32_t*, int32_t**), const std::vector<int32_t>& list) {
    int32_t* table = nullptr;
    EXPECT_EQ(build(list.data(), &table), zynStatusOk);
    return Table(table);
}

}  // namespace zyn::test
