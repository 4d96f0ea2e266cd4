// AVS coefficient blocks, from the stream into the picture.
#include "tests/fuzz/picture.h"
#include "tests/fuzz/streams.h"

namespace zyn::test {

// The decoded block goes on to reconstruction without a look at the status, so what a decoder
// leaves after corrupt bits must be acceptable there too.
void tryAvsBlock(Input& input) {
    const auto decoder = input.pick(
        {zyniDecodeLumaBlockIntra_AVS_1u16s, zyniDecodeLumaBlockInter_AVS_1u16s, zyniDecodeChromaBlock_AVS_1u16s});
    // The scan may be any number now and then, but QP stays in range because the reconstruction
    // has to succeed.
    const int32_t scan = input.usually(zynAVSScanZigzag, zynAVSScanField), QP = input.between(0, 63);
    const auto block = decode<AvsCursor, int16_t>(input, 64, [&](auto word, auto offset, Decoded<int16_t>& out) {
        return decoder(word, offset, &out.count, out.values.data(), scan);
    });
    require(block.count >= 0 && block.count <= 64, "the count fits the block");

    std::vector<uint8_t> macroblock(16 * 16);
    const int16_t* levels = block.values.data();
    requireOk(zyniReconstructLumaInter_AVS_16s8u_C1R(&levels, macroblock.data(), 16, &block.count, 1, QP));
}

}  // namespace zyn::test
