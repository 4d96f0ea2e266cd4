/* Prints the version, then builds a code table and decodes with it. */
#include <stdio.h>
#include <zynvc.h>

int main(void) {
    /* One lookup of 2 bits; "1" means 10, "01" 20 and "00" 30. */
    static const ZynVlcSourceTable list[] = {0, 1, 2, 1, 1, 10, 2, 1, 20, 0, 30, -1};
    static const uint32_t stream[] = {0xA0000000, 0};
    const uint32_t* word = stream;
    int32_t offset = 31, value = 0;
    ZynVlcTable* table = NULL;

    printf("zynvc %s\n", zynvcGetLibVersion()->versionText);
    if (zyniHuffmanTableInitAlloc_32s(list, &table) != zynStatusOk) return 1;
    for (int i = 1; i <= 3; ++i) {
        if (zyniDecodeHuffmanOne_1u32s(&word, &offset, &value, table) != zynStatusOk || value != 10 * i) return 1;
        printf("decoded %d\n", (int)value);
    }
    return zyniHuffmanTableFree_32s(table) != zynStatusOk;
}
