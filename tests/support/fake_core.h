// The controls of the core library that tests run against.
#pragma once

#include "platform/zyncore.h"

struct FakeCoreState {
    int allocations = 0;         // calls of zynMalloc so far
    int liveBlocks = 0;          // blocks not yet released
    int failingAllocation = -1;  // the call, counted from 0, that returns null
    int threads = 1;             // what ownGetNumThreads returns
};

extern "C" ZYNCORE_API FakeCoreState* fakeCoreState();
