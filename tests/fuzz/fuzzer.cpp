/*
 * Wraps the fuzzer's bytes in an Input and hands it to one trial. Reordering the list of trials
 * makes saved inputs run different ones.
 */
#include "tests/fuzz/fuzzer.h"

using namespace zyn::test;

// The first byte picks the trial.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input({data, size});
    input.pick({tryDecodeTable, tryEncodeTable, tryExpGolomb, tryCavlc, tryScaleTables, tryMpeg2Block, tryDvSegment,
                tryDvTable, tryMpeg4Block, tryMpeg4Backwards, tryMpeg4Quantisers, tryWarp, tryAvsBlock, tryBlend,
                tryAdaptive, tryMosquito, trySmooth, tryCast})(input);
    return 0;
}
