/*
 * Tests the bit writer and reader on 32-bit words. Random fields are written, compared with a
 * reference bit string and read back, and fixed words show what happens at a word boundary.
 */
#include "core/word_bits.h"

#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(WordBits, FieldsOfEveryLengthRoundTripWithoutASpareWord) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<uint32_t, int>> fields;
        BitString bits;
        for (int i = 0; i < 20; ++i) {
            // The code has 32 random bits whatever the length, so the writer has to ignore those
            // above the field.
            fields.emplace_back(random.bits(), random.between(1, 32));
            bits.put(fields.back().first, fields.back().second);
        }

        Buffer<uint32_t> written(int(bits.words(0).size()));
        uint32_t* word = written.data();
        int32_t free = 32;
        WordBitWriter writer(word, free);
        for (const auto& [code, length] : fields) writer.write(code, length);
        writer.save(&word, &free);
        ASSERT_EQ(written.values(), bits.words(0));
        // After 40 bits, for example, the writer stands at word 1 with 24 bits free.
        ASSERT_EQ(std::pair(int(word - written.data()), free), std::pair(bits.size() / 32, 32 - bits.size() % 32));

        WordStream stream(bits, 0, 0);
        WordBitReader reader(stream.word, stream.offset);
        for (const auto& [code, length] : fields)
            ASSERT_EQ(reader.read(length), code << (32 - length) >> (32 - length));
        // At most 19 bits go back, and 20 fields have at least 20, so the reader stays within the
        // stream.
        reader.giveBack(round % 20);
        reader.save(&stream.word, &stream.offset);
        ASSERT_EQ(stream.consumed(), bits.size() - round % 20);
        ASSERT_FALSE(outside(stream.offset, 0, 31));
    }
}

TEST(WordBits, OnlyASpillOverwritesTheNextWord) {
    uint32_t filled[] = {0x100, 0xFF}, spilled[] = {0x100, 0xFF};
    // Six bits fit exactly and the next word keeps its value. With four free, 1010 completes the
    // first word and the remaining 11 replaces the whole second one.
    WordBitWriter(filled, 6).write(0x2B, 6);
    WordBitWriter(spilled, 4).write(0x2B, 6);
    EXPECT_EQ(std::pair(filled[0], filled[1]), std::pair(0x12Bu, 0xFFu));
    EXPECT_EQ(std::pair(spilled[0], spilled[1]), std::pair(0x10Au, 0xC0000000u));
}

TEST(WordBits, TheWindowSpansTwoWords) {
    const Buffer<uint32_t> words(std::vector<uint32_t>{0x12345678, 0x9ABCDEF1});
    // Offset 3 names the next bit, counted from the lowest: four bits of the first word are left,
    // the digit 8, and the second word follows.
    EXPECT_EQ(WordBitReader(words.data(), 3).window(), 0x89ABCDEF10000000);
}

}  // namespace
}  // namespace zyn::test
