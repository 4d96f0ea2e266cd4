// MPEG-4, H.263 and H.261 blocks, and the records of the MPEG-4 quantisers and warps.
#include "tests/fuzz/picture.h"
#include "tests/fuzz/streams.h"

namespace zyn::test {
namespace {

// A record in a buffer of the size that `getSize` reports, at any alignment.
class Record {
public:
    // The record starts 0 to 31 bytes into the buffer, which carries its address through many
    // alignments.
    Record(ZynStatus (*getSize)(int32_t*), Input& input) : lead_(input.between(0, 31)) {
        int32_t size = 0;
        requireOk(getSize(&size));
        // The buffer ends with the record: a lead of 5 and a size of 100 make 105 bytes. A write
        // past the record's end therefore leaves the vector as well.
        bytes_.resize(size_t(lead_) + size);
    }

    // Taken anew on each call, so the address belongs to this object's own buffer even after the
    // record was copied or moved.
    uint8_t* data() { return &bytes_[lead_]; }

private:
    int32_t lead_;
    std::vector<uint8_t> bytes_;
};

// The quantisers must cope with whatever a refused Init leaves.
Record anyQuantiser(Input& input, ZynStatus (*getSize)(int32_t*),
                    ZynStatus (*init)(const uint8_t*, uint8_t*, int32_t)) {
    Record record(getSize, input);
    std::vector<uint8_t> matrix(64, input.any<uint8_t>());
    // Sixty-three equal weights and one that may differ.
    matrix[input.between(0, 63)] = input.any<uint8_t>();
    const bool weighted = input.flag();
    // The status is dropped and the record is returned even after a refusal, when its bytes may
    // still be the zeros that resize put there.
    init(weighted ? matrix.data() : nullptr, record.data(), input.usually(4, 12));
    return record;
}

// Calls a block decoder, with the arguments that follow pLastIndex.
template <class Decoder, class... Options>
auto blockReader(Decoder decoder, Options... options) {
    // The options are captured by value, so a decoder that runs twice gets the same arguments. A
    // pointer among them, such as a record's, must outlive the reader.
    return [=](uint8_t** byte, int32_t* bit, Decoded<int16_t>& out) {
        const ZynStatus status = decoder(byte, bit, out.values.data(), &out.count, options...);
        // A failed call may leave any index. A sound one must give 0 to 63, the range of the 64
        // values.
        require(status != zynStatusOk || (out.count >= 0 && out.count <= 63), "the last index lies in the block");
        return status;
    };
}

// The cursor starts in the last byte. The cut stream keeps the four bytes before the one that it ends in.
template <class Read>
void decodeBackwards(Input& input, Read read) {
    // In 640 bytes, a spare of 1 starts at bit 5119, the last bit of the last byte, and a spare of
    // 8 at bit 5112, its first.
    const int spare = input.between(1, 8);
    auto stream = input.values<uint8_t>(kReach);
    // Puts the first bytes drawn at the end, where a backward reader takes them first.
    std::reverse(stream.begin(), stream.end());
    const ptrdiff_t start = ptrdiff_t{8 * kReach} - spare;
    Decoded<int16_t> first = decodeAt<ByteCursor, int16_t>(stream, start, 64, read);
    if (first.status != zynStatusOk) return;

    // An end at bit 5000 lies in byte 625, so 621 bytes are dropped and the cut stream starts four
    // bytes before it. A read further back falls before the vector's start, where AddressSanitizer
    // can catch it.
    const ptrdiff_t dropped = first.end / 8 - ByteCursor::kLookAhead;
    std::vector<uint8_t> cut(stream.begin() + dropped, stream.end());
    // Positions count from the start of the stream, so the end moves with the cut: 5000 becomes
    // 5000 - 4968 = 32. Without this the comparison, which covers the cursor too, would fail.
    first.end -= 8 * dropped;
    require(decodeAt<ByteCursor, int16_t>(cut, start - 8 * dropped, 64, read) == first, "the look-behind is enough");
}

// The size is kept and just the origin varies, so the rectangle may have negative coordinates or
// lie apart from the picture it is used with.
ZynRect anyPlace(Input& input, ZynSize size) {
    return {input.usually(-64, 64), input.usually(-64, 64), size.width, size.height};
}

}  // namespace

void tryMpeg4Block(Input& input) {
    // The shared options are drawn before the decoder is chosen, and each case passes on those
    // that its decoder takes.
    const bool rvlc = input.flag(), skipDc = input.flag(), coded = input.flag();
    const bool advIntra = input.flag(), modQuant = input.flag();
    const int32_t scan = input.usually(zynScanNone, zynScanAlternateHorizontal), QP = input.usually(1, 31);
    const int32_t blockType = input.usually(zynBlockLuma, zynBlockChroma);
    auto block = [&](auto... call) { decode<ByteCursor, int16_t>(input, 64, blockReader(call...)); };
    // The DC decoders give one value and no last index, so blockReader does not fit them and the
    // count stays 0.
    auto dc = [&](auto decoder, auto... options) {
        decode<ByteCursor, int16_t>(input, 1, [&](auto byte, auto bit, Decoded<int16_t>& out) {
            return decoder(byte, bit, out.values.data(), options...);
        });
    };
    switch (input.between(0, 12)) {
        case 0: return block(zyniDecodeCoeffsInter_MPEG4_1u16s, rvlc, scan);
        case 1: return block(zyniDecodeCoeffsIntra_MPEG4_1u16s, rvlc, skipDc, scan);
        case 2: return block(zyniDecodeCoeffsInter_H263_1u16s, modQuant, scan);
        case 3: return block(zyniDecodeCoeffsIntra_H263_1u16s, advIntra, modQuant, scan);
        case 4: return block(zyniDecodeCoeffsInter_H261_1u16s, scan);
        case 5: return block(zyniDecodeCoeffsIntra_H261_1u16s, scan);
        case 6: return block(zyniReconstructCoeffsInter_H261_1u16s, QP);
        case 7: return block(zyniReconstructCoeffsIntra_H261_1u16s, QP);
        case 8: return block(zyniReconstructCoeffsInter_H263_1u16s, QP, modQuant);
        case 9: return block(zyniReconstructCoeffsIntra_H263_1u16s, coded, QP, advIntra, scan, modQuant);
        case 10: return dc(zyniDecodeDCIntra_MPEG4_1u16s, blockType);
        case 11: return dc(zyniDecodeDCIntra_H263_1u16s);
        default: {
            // The record must live until decode returns, since the reader holds just its address
            // and decode may run it twice. QP is drawn once, so both runs see the same value.
            Record record = anyQuantiser(input, zyniQuantInvInterGetSize_MPEG4, zyniQuantInvInterInit_MPEG4);
            return block(zyniReconstructCoeffsInter_MPEG4_1u16s, rvlc, scan, record.data(), input.usually(1, 511));
        }
    }
}

void tryMpeg4Backwards(Input& input) {
    if (input.flag()) return decodeBackwards(input, blockReader(zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s));
    decodeBackwards(input, blockReader(zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s, input.flag()));
}

void tryMpeg4Quantisers(Input& input) {
    // One branch keeps QP in 1 to 31, the range of H.263, because the H.263 calls below share this
    // QP with the MPEG-4 ones.
    const int32_t QP = input.flag() ? input.between(1, 31) : input.usually(1, 511);
    const int32_t lastIndex = input.usually(-1, 63), blockType = input.usually(zynBlockLuma, zynBlockChroma);
    const bool advIntra = input.flag(), modQuant = input.flag();
    // Each record has a matrix, a precision and an alignment of its own, so an inverse quantiser
    // need not match the forward one.
    Record inter = anyQuantiser(input, zyniQuantInterGetSize_MPEG4, zyniQuantInterInit_MPEG4);
    Record intra = anyQuantiser(input, zyniQuantIntraGetSize_MPEG4, zyniQuantIntraInit_MPEG4);
    Record inverseInter = anyQuantiser(input, zyniQuantInvInterGetSize_MPEG4, zyniQuantInvInterInit_MPEG4);
    Record inverseIntra = anyQuantiser(input, zyniQuantInvIntraGetSize_MPEG4, zyniQuantInvIntraInit_MPEG4);
    const auto block = input.values<int16_t>(64);
    int32_t count = 0;
    // Each call works in place on its own copy, which lasts until the end of the statement, so
    // none sees another's output. No status or result is checked: a run fails here through a crash
    // or a sanitizer report.
    zyniQuantInter_MPEG4_16s_C1I(std::vector(block).data(), inter.data(), QP, &count);
    zyniQuantIntra_MPEG4_16s_C1I(std::vector(block).data(), intra.data(), QP, &count, blockType);
    zyniQuantInvInter_MPEG4_16s_C1I(std::vector(block).data(), lastIndex, inverseInter.data(), QP);
    zyniQuantInvIntra_MPEG4_16s_C1I(std::vector(block).data(), lastIndex, inverseIntra.data(), QP, blockType);
    zyniQuantInter_H263_16s_C1I(std::vector(block).data(), QP, &count, modQuant);
    zyniQuantIntra_H263_16s_C1I(std::vector(block).data(), QP, &count, advIntra, modQuant);
    zyniQuantInvInter_H263_16s_C1I(std::vector(block).data(), lastIndex, QP, modQuant);
    zyniQuantInvIntra_H263_16s_C1I(std::vector(block).data(), lastIndex, QP, advIntra, modQuant);
}

void tryWarp(Input& input) {
    Record warp(zyniWarpGetSize_MPEG4, input);
    const int32_t points = input.between(0, 4), type = input.between(zynSpriteStatic, zynSpriteGMC);
    const int32_t accuracy = input.between(0, 3), rounding = input.flag(), quarterSample = input.flag();
    const int32_t fcode = input.between(1, 7), reach = input.pick({2, 100, 16383});
    // Exactly as long as the number of points, so reading one trajectory too many leaves the
    // vector. With 0 points both are empty.
    std::vector<int32_t> du(points), dv(points);
    for (auto* trajectory : {&du, &dv})
        for (int32_t& value : *trajectory) value = input.usually(-reach, reach);
    const ZynSize spriteSize = anySize(input), size = anySize(input);
    const ZynRect sprite = anyPlace(input, spriteSize), area = anyPlace(input, size);
    const ZynRect vop = anyPlace(input, {input.usually(1, 200), input.usually(1, 200)});
    // The warps run only on a record that Init accepted, unlike the quantisers above.
    if (zyniWarpInit_MPEG4(warp.data(), du.data(), dv.data(), points, type, accuracy, rounding, quarterSample, fcode,
                           &sprite, &vop) != zynStatusOk)
        return;

    const ZynRect macroblock = anyPlace(input, {16, 16});
    ZynMotionVector vector = {0, 0};
    zyniCalcGlobalMV_MPEG4(macroblock.x, macroblock.y, &vector, warp.data());
    // With fcode 1 both components must lie in -32 to 31, with fcode 7 in -2048 to 2047.
    for (const int component : {vector.dx, vector.dy})
        require(component >= -(16 << fcode) && component < 16 << fcode, "fcode limits the global vector");

    // These pictures are blank, as the test looks at the status and the memory touched, not at the
    // samples. Each has a step of its own, which may be negative.
    Picture luma({input, spriteSize}), warpedLuma({input, size});
    requireOk(
        zyniWarpLuma_MPEG4_8u_C1R(luma.row(), luma.step(), warpedLuma.row(), warpedLuma.step(), &area, warp.data()));
    // Rounds up, so that an odd luma size keeps its last column and row: a width of 5 gives 3.
    const ZynSize chromaSize = {(spriteSize.width + 1) / 2, (spriteSize.height + 1) / 2};
    // The targets keep the full size, because this call gets the same area as the luma one.
    Picture cb({input, chromaSize}), cr({input, chromaSize}), warpedCb({input, size}), warpedCr({input, size});
    requireOk(zyniWarpChroma_MPEG4_8u_P2R(cb.row(), cb.step(), cr.row(), cr.step(), warpedCb.row(), warpedCb.step(),
                                          warpedCr.row(), warpedCr.step(), &area, warp.data()));
}

}  // namespace zyn::test
