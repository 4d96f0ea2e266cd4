/* A codec keeps each bit cursor in one plain pointer, which its writers and its readers both advance. Built as C99 and
 * as C++ with warnings as errors, this shows that every reader takes such a cursor, and the generic code decoders a
 * pointer to const words. */
#include <stdio.h>
#include <zynvc.h>

/* Running total for all the checks. Nothing resets it, and main turns it into the exit status. */
static int failures = 0;

/* Prints a failed check and returns normally, so the checks after it still run and one run can
   report several failures. Being a plain function rather than assert, it also works when NDEBUG is
   defined. */
static void expect(int holds, const char* what) {
    if (!holds) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

/* An MPEG-4 block goes out and comes back through the same cursor variable. */
static void byteCursor(void) {
    uint8_t stream[64] = {0};
    uint8_t* byte = stream;
    /* Starting at bit 3 makes the code begin inside a byte, so writer and reader must both honour
       the bit offset as well as the byte pointer. */
    int32_t bit = 3, last = 0;
    int16_t block[64] = {7, -2}, decoded[64];
    /* Zigzag order visits positions 0, 1, 8, so the three nonzero values 7, -2, 1 are neighbours
       in the scan and the decoder has to report 2 as the last index. */
    block[8] = 1;
    expect(zyniEncodeCoeffsInter_MPEG4_16s1u(block, &byte, &bit, 3, 0, zynScanZigzag) == zynStatusOk, "MPEG-4 encode");
    /* The writer's end position has to be saved before the rewind below, because the reader
       advances the very same two variables. Equal end positions then show that the reader consumed
       exactly the bits that were written. */
    const uint8_t* end = byte;
    const int32_t endBit = bit;
    byte = stream;
    bit = 3;
    expect(zyniDecodeCoeffsInter_MPEG4_1u16s(&byte, &bit, decoded, &last, 0, zynScanZigzag) == zynStatusOk,
           "MPEG-4 decode");
    expect(byte == end && bit == endBit && last == 2 && decoded[0] == 7 && decoded[1] == -2 && decoded[8] == 1,
           "MPEG-4 round trip");
}

/* The same H.264 word cursor serves the Exp-Golomb and the CAVLC readers. */
static void wordCursor(void) {
    /* Four leading zeros announce four bits after the 1, giving binary 10101 = 21, and the code
       number is one less, 20. */
    uint32_t stream[2] = {0x0A800000, 0}; /* 000010101: code number 20 */
    uint32_t* word = stream;
    /* Offsets in a word count down from 31, its top bit. The nine bits of this code leave the
       offset at 31 - 9 = 22, still in the first word, so the pointer must not move. */
    int32_t offset = 31, value = 0;
    expect(zyniDecodeExpGolombOne_H264_1u32s(&word, &offset, &value, 0) == zynStatusOk, "Exp-Golomb decode");
    expect(word == stream && offset == 22 && value == 20, "Exp-Golomb result");
}

/* Every other reader, refused at its null stream before it reads. */
static void nullStreams(void) {
    /* The cursors hold null but their addresses do not, so each refusal below concerns the stream
       itself. The other pointer arguments are all valid, which leaves the stream as the one null. */
    uint8_t* byte = NULL;
    uint32_t* word = NULL;
    /* The generic decoders need a variable of their own: neither C nor C++ converts a uint32_t**
       to a const uint32_t** implicitly. */
    const uint32_t* codes = NULL;
    int32_t position = 0, count = 0, last = 0, dc32 = 0;
    int16_t block[64], dc = 0, predictor = 0, numCoeff = 0, level = 0;
    int16_t* coeffs16 = block;
    int32_t* coeffs32 = &dc32;
    uint8_t run = 0, spec[512] = {0};
    const int32_t scan[64] = {0};
    const ZynVlcTable table[3] = {1, 0, 0};
    const ZynVlcTable* tables[8] = {table, table, table, table, table, table, table, table};
    /* The calls run while the array is being initialised. Its length follows from the list, as
       does the loop's bound, so a further reader needs just one more entry here. */
    const ZynStatus statuses[] = {
        zyniDecodeHuffmanOne_1u32s(&codes, &position, &dc32, table),
        zyniDecodeHuffmanPair_1u16s(&codes, &position, table, &run, &level),
        zyniDecodeExpGolombOne_H264_1u16s(&word, &position, &dc, 1),
        zyniDecodeCAVLCCoeffs_H264_1u16s(&word, &position, &numCoeff, &coeffs16, 0, 16, tables, tables, tables, scan),
        zyniDecodeCAVLCCoeffs_H264_1u32s(&word, &position, &numCoeff, &coeffs32, 0, 16, tables, tables, tables, scan),
        zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s(&word, &position, &numCoeff, &coeffs16, table, tables, tables),
        zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s(&word, &position, &numCoeff, &coeffs32, table, tables, tables),
        zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s(&word, &position, &numCoeff, &coeffs16, table, tables, tables),
        zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s(&word, &position, &numCoeff, &coeffs32, table, tables, tables),
        zyniReconstructDCTBlockIntra_MPEG1_32s(&word, &position, table, table, scan, 8, block, &predictor, block,
                                               &last),
        zyniReconstructDCTBlockIntra_MPEG2_32s(&word, &position, table, table, scan, 8, block, &predictor, 0, block,
                                               &last),
        zyniReconstructDCTBlock_MPEG1_32s(&word, &position, table, table, scan, 8, block, block, &last),
        zyniReconstructDCTBlock_MPEG2_32s(&word, &position, table, table, scan, 8, block, block, &last),
        zyniDecodeLumaBlockIntra_AVS_1u16s(&word, &position, &count, block, zynAVSScanZigzag),
        zyniDecodeLumaBlockInter_AVS_1u16s(&word, &position, &count, block, zynAVSScanZigzag),
        zyniDecodeChromaBlock_AVS_1u16s(&word, &position, &count, block, zynAVSScanZigzag),
        zyniDecodeCoeffsIntra_MPEG4_1u16s(&byte, &position, block, &last, 0, 0, zynScanZigzag),
        zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s(&byte, &position, block, &last),
        zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s(&byte, &position, block, &last, 0),
        zyniDecodeCoeffsInter_H263_1u16s(&byte, &position, block, &last, 0, zynScanZigzag),
        zyniDecodeCoeffsIntra_H263_1u16s(&byte, &position, block, &last, 0, 0, zynScanZigzag),
        zyniDecodeCoeffsInter_H261_1u16s(&byte, &position, block, &last, zynScanZigzag),
        zyniDecodeCoeffsIntra_H261_1u16s(&byte, &position, block, &last, zynScanZigzag),
        zyniDecodeDCIntra_MPEG4_1u16s(&byte, &position, &dc, zynBlockLuma),
        zyniDecodeDCIntra_H263_1u16s(&byte, &position, &dc),
        zyniReconstructCoeffsInter_H261_1u16s(&byte, &position, block, &last, 8),
        zyniReconstructCoeffsIntra_H261_1u16s(&byte, &position, block, &last, 8),
        zyniReconstructCoeffsInter_H263_1u16s(&byte, &position, block, &last, 8, 0),
        zyniReconstructCoeffsIntra_H263_1u16s(&byte, &position, block, &last, 1, 8, 0, zynScanZigzag, 0),
        zyniReconstructCoeffsInter_MPEG4_1u16s(&byte, &position, block, &last, 0, zynScanZigzag, spec, 8),
    };
    size_t i;
    for (i = 0; i < sizeof statuses / sizeof statuses[0]; ++i)
        expect(statuses[i] == zynStatusNullPointer, "null stream");
}

int main(void) {
    byteCursor();
    wordCursor();
    nullStreams();
    if (failures == 0) printf("cursors: all readers take the codec's cursors\n");
    /* Reduced to 0 or 1, because an exit status taken from the count itself could be cut to its
       low bits and turn 256 failures into success. */
    return failures != 0;
}
