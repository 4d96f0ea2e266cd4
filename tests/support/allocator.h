#pragma once

#include <gtest/gtest.h>

#include "tests/support/fake_core.h"

namespace zyn::test {

// While it lives, counts the library's allocations and fails the one named; at its end, fails the test on a leak.
class Allocator {
public:
    explicit Allocator(int failingAllocation = -1) : before_(*fakeCoreState()) {
        if (failingAllocation >= 0) fakeCoreState()->failingAllocation = before_.allocations + failingAllocation;
    }
    ~Allocator() {
        EXPECT_EQ(liveBlocks(), 0) << "leaked";
        fakeCoreState()->failingAllocation = before_.failingAllocation;
    }
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    int allocations() const { return fakeCoreState()->allocations - before_.allocations; }
    int liveBlocks() const { return fakeCoreState()->liveBlocks - before_.liveBlocks; }

private:
    FakeCoreState before_;
};

}  // namespace zyn::test
