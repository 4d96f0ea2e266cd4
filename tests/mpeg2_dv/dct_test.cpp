/*
 * Compares the inverse and forward DCT exports bit for bit with models written in 64-bit integers.
 * `Basis` supplies cosine tables, `eachLine` runs a transform over the rows or columns of a block,
 * and each model chains two such passes, or loops of its own for the half-size case. The models
 * wrap, saturate and shift at set points, so the order of the passes and of the additions is part
 * of the result. The tests feed random coefficients or samples to an export and its model, and add
 * a few fixed results that don't depend on the models.
 */
#include <cmath>
#include <numbers>

#include "tests/mpeg2_dv/blocks.h"

namespace zyn::test {
namespace {

using Line = std::array<int64_t, 8>;

// The angle is in sixteenths of a half turn, so cosine(4) is the cosine of 45 degrees.
double cosine(int sixteenths) { return std::cos(sixteenths * std::numbers::pi / 16); }

// The DCT basis times `scale`, rounded to nearest or truncated.
struct Basis {
    Basis(double scale, bool rounded) {
        for (int f = 0; f < 8; ++f) {
            for (int x = 0; x < 8; ++x) {
                // Frequency 0 has the constant weight cosine(4) in place of a cosine of 0. At
                // scale 65536 that is about 46340.95, stored as 46341 when rounded and 46340 when
                // truncated. The tiny factor keeps a product that lands a hair short of a whole
                // number from losing one.
                const double exact = scale * cosine(f ? (2 * x + 1) * f : 4);
                entries[f][x] = rounded ? std::lround(exact) : int64_t(exact * (1 + 1e-12));
            }
        }
    }

    // Both wrap in 32 bits.
    Line forward(const Line& samples, int64_t offset, int shift) const {
        return apply([&](int f, int x) { return entries[f][x] * samples[x]; }, offset, shift);
    }
    // Uses the same table as `forward` with the indices swapped: here the output runs over x and
    // the sum over f.
    Line inverse(const Line& coefficients, int64_t offset, int shift) const {
        return apply([&](int x, int f) { return entries[f][x] * coefficients[f]; }, offset, shift);
    }

    template <class Term>
    static Line apply(Term term, int64_t offset, int shift) {
        Line out;
        for (int i = 0; i < 8; ++i) {
            int64_t sum = offset;
            for (int j = 0; j < 8; ++j) sum += term(i, j);
            // The sum is gathered in 64 bits and cut to 32 only here, which gives the same result
            // as wrapping at each addition. The shift rounds down, so rounding to nearest needs an
            // `offset` of half the divisor.
            out[i] = int32_t(sum) >> shift;
        }
        return out;
    }

    std::array<Line, 8> entries;
};

// Replaces each row (`along` 1) or column (8) by transform(line, its number), cut to 16 bits.
template <class Transform>
Block eachLine(Block block, int along, Transform transform) {
    for (int n = 0; n < 8; ++n) {
        Line line;
        // With `along` 1 the index is n * 8 + i, and with 8 it is n + i * 8.
        for (int i = 0; i < 8; ++i) line[i] = block[n * 8 / along + i * along];
        line = transform(line, n);
        // The cut wraps, so a transform that needs saturation has to apply it before returning.
        for (int i = 0; i < 8; ++i) block[n * 8 / along + i * along] = int16_t(line[i]);
    }
    return block;
}
// These are the distances between neighbouring values of a line, which `eachLine` uses as strides.
constexpr int kRows = 1, kColumns = 8;

// The product is formed first and the shift rounds down. A factor above 32767 is written less
// 65536 and the value added back: x + high(x, -21746) scales x by 43790 / 65536.
int64_t high(int64_t value, int factor) { return value * factor >> 16; }
// Saturating sums can't be regrouped: plus(plus(30000, 10000), -10000) is 22767, not 30000. The
// models therefore keep the nesting of the additions as it is.
int64_t plus(int64_t a, int64_t b) { return saturate16(a + b); }
int64_t minus(int64_t a, int64_t b) { return saturate16(a - b); }

// Transposed blocks

Block inverseOfTransposed(const Block& transposed, int count, bool residual) {
    // The count picks the path. Above 9 all 64 coefficients take part, from 1 to 9 only the first
    // four of the first four rows, and at 0 the first coefficient fills the block. A negative
    // count fills it too for 8-bit output, but leaves a residual all zero.
    Block block(64);
    if (count > 0) {
        static const Basis basis(65536, false);
        const int side = count > 9 ? 8 : 4;
        // Undoes the transposition while copying: i / side is the row in the input and the column
        // in the output.
        for (int i = 0; i < side * side; ++i) block[i % side * 8 + i / side] = transposed[i / side * 8 + i % side];
        block = eachLine(block, kRows, [](Line row, int) { return basis.inverse(row, 32768, 16); });
        // The passes scale by 65536 twice and shift by 16 and 18, which leaves the usual quarter.
        // The offset is more than half of the last divisor, 131072, and has to stay so for exact
        // results.
        block = eachLine(block, kColumns, [](Line column, int) { return basis.inverse(column, 163840, 18); });
    } else if (count == 0 || !residual) {
        // This division truncates toward zero while the transform's shifts round down. For -2047
        // it gives -255, where the full transform gives -256.
        block.assign(64, int16_t(transposed[0] / 8));
    }
    for (int16_t& sample : block) sample = std::clamp<int16_t>(sample, residual ? -256 : 0, 255);
    return block;
}

template <class Sample>
void checkTransposed(ZynStatus (*planar)(const int16_t*, Sample*, int32_t, int32_t),
                     ZynStatus (*interleaved)(const int16_t*, const int16_t*, Sample*, int32_t, int32_t, int32_t)) {
    Random random;
    for (int round = 0; round < 400; ++round) {
        const auto anyCount = [&] { return random.pick({-1, 0, 1, 9, 10, 64}); };
        const int counts[] = {anyCount(), anyCount()};
        const Block blocks[] = {randomCoefficients(random), randomCoefficients(random)};
        const Block expected[] = {inverseOfTransposed(blocks[0], counts[0], sizeof(Sample) == 2),
                                  inverseOfTransposed(blocks[1], counts[1], sizeof(Sample) == 2)};
        // The buffer for `u` ends where the model stops reading: a 4x4 corner ends at index 3 * 8
        // + 3 = 27, hence 28 values, and a flat block needs one.
        const int readable = counts[0] > 9 ? 64 : counts[0] > 0 ? 28 : 1;
        const Buffer<int16_t> u(Block(blocks[0].begin(), blocks[0].begin() + readable)), v(blocks[1], {false});
        Plane<Sample> one(8, 8, random.pick(kTopDownLayouts)), both(16, 8, random.pick(kTopDownLayouts));
        // A residual block with a negative count must come out as zeros, and the 77s show whether
        // they were really written.
        one.fill(77);
        both.fill(77);
        ASSERT_EQ(planar(u.data(), one.data(), one.step(), counts[0]), zynStatusOk);
        ASSERT_TRUE(matches(one, [&](int x, int y) { return expected[0][8 * y + x]; })) << "count " << counts[0];
        ASSERT_EQ(interleaved(u.data(), v.data(), both.data(), both.step(), counts[0], counts[1]), zynStatusOk);
        ASSERT_TRUE(matches(both, [&](int x, int y) { return expected[x % 2][8 * y + x / 2]; }));
    }
}

TEST(TransposedDct, MatchesModel) {
    checkTransposed(zyniDCT8x8Inv_AANTransposed_16s8u_C1R, zyniDCT8x8Inv_AANTransposed_16s8u_P2C2R);
    checkTransposed(zyniDCT8x8Inv_AANTransposed_16s_C1R, zyniDCT8x8Inv_AANTransposed_16s_P2C2R);
}

TEST(TransposedDct, LoneDcAtAnOddStep) {
    constexpr int kStep = 17;
    for (const auto& [dc, count, sample] :
         {std::tuple{800, 64, 100}, {8, 64, 1}, {-2047, 64, -256}, {-2047, 0, -255}}) {
        // Seven steps and one row of 16 bytes, with nothing after the last row.
        const Buffer<uint8_t> bytes(7 * kStep + 16);
        auto* first = reinterpret_cast<int16_t*>(bytes.data());
        ASSERT_EQ(zyniDCT8x8Inv_AANTransposed_16s_C1R(blockWith({{0, dc}}).data(), first, kStep, count), zynStatusOk);
        Block samples(64);
        // With a step of 17 every other row starts at an odd distance from the first, so the
        // samples are copied out as bytes and not read through an int16_t pointer.
        for (int y = 0; y < 8; ++y) std::memcpy(&samples[8 * y], bytes.data(y * kStep), 16);
        EXPECT_EQ(samples, Block(64, int16_t(sample)));
    }
}

// Interleaved chroma

Basis basisOfRow(int row) { return {32768 * (row % 4 ? cosine(std::min(row, 8 - row)) : cosine(4)), true}; }

Block forward8x8(const Block& samples) {
    // Sums and differences of mirrored rows feed the even and the odd outputs. This form leaves
    // row v divided by a cosine, the same for v and 8 - v, and the row pass makes up for it
    // through `basisOfRow`. The `| 1` raises an even value by one and is needed for an exact
    // match.
    const Block columns = eachLine(samples, kColumns, [](Line x, int) {
        const int64_t t0 = x[0] + x[7], t1 = x[1] + x[6], t2 = x[2] + x[5], t3 = x[3] + x[4];
        const int64_t t4 = x[3] - x[4], t5 = x[2] - x[5], t6 = x[1] - x[6], t7 = x[0] - x[7];
        const int64_t a = 8 * (t1 - t2), b = 8 * (t1 + t2), c = 8 * (t0 - t3), d = 8 * (t0 + t3);
        const int64_t u = high(16 * (t6 + t5), 23170) | 1, v = high(16 * (t6 - t5), 23170);
        const int64_t p = 8 * t4 + v, q = 8 * t4 - v, r = 8 * t7 - u, s = 8 * t7 + u;
        return Line{d + b, (high(p, 13036) + s) | 1, (high(a, 27146) + c) | 1, r - q - high(q, -21746),
                    d - b, r + high(r, -21746) + q,  (high(c, 27146) - a) | 1, high(s, 13036) - p};
    });
    return eachLine(columns, kRows, [](Line row, int v) { return basisOfRow(v).forward(row, 1 << 19, 20); });
}

Block inverse8x8(const Block& coefficients) {
    const Block rows = eachLine(coefficients, kRows, [](Line row, int v) {
        // The offset depends on the row. Row 0 gets 65536, which is 32 after the shift by 11. That
        // row enters every output of the column pass with weight 1, so the 32 serves as the
        // rounding for the final shift by 6.
        row = basisOfRow(v).inverse(row, Line{65536, 2901, 2260, 1704, 1024, 455, 512, 373}[v], 11);
        // Saturating here matters because `eachLine` would otherwise wrap the value.
        for (int64_t& value : row) value = saturate16(value);
        return row;
    });
    return eachLine(rows, kColumns, [](Line r, int) {
        const int64_t p17 = plus(r[1], high(r[7], 13036)), m17 = minus(high(r[1], 13036), r[7]);
        const int64_t p35 = plus(plus(r[5], high(r[5], -21746)), r[3]),
                      m35 = minus(r[5], plus(r[3], high(r[3], -21746)));
        const int64_t e = plus(minus(p17, p35), minus(m17, m35)), f = minus(minus(p17, p35), minus(m17, m35));
        // e + high(e, -19195) scales e by 46341 / 65536, about 0.7071, a factor too large for a
        // signed 16-bit number.
        const int64_t b[] = {plus(p17, p35), plus(e, high(e, -19195)), plus(f, high(f, -19195)), plus(m17, m35)};
        const int64_t p26 = plus(r[2], high(r[6], 27146)), m26 = minus(high(r[2], 27146), r[6]);
        const int64_t p04 = plus(r[0], r[4]), m04 = minus(r[0], r[4]);
        const int64_t a[] = {plus(p04, p26), plus(m04, m26), minus(m04, m26), minus(p04, p26)};
        // The lower four rows mirror the upper ones with the odd part subtracted: row 7 is a[0] -
        // b[0], where row 0 is a[0] + b[0].
        for (int y = 0; y < 8; ++y)
            r[y] = std::clamp<int64_t>((y < 4 ? plus(a[y], b[y]) : minus(a[7 - y], b[7 - y])) >> 6, 0, 255);
        return r;
    });
}

TEST(InterleavedDct, ForwardMatchesModel) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        auto block = randomPlane<uint8_t>(random, {0, 0, 16, 8}, random.pick(kLayouts), random.pick(kShapes));
        // The even columns become a ramp with mean 126 and the odd ones a constant 255, so the
        // first coefficients are 8 * 126 = 1008 and 8 * 255 = 2040.
        if (round == 0) block.forEach([&](int x, int y) { block(x, y) = uint8_t(x % 2 ? 255 : 32 * y + 2 * x); });
        const Buffer<int16_t> channels[] = {Buffer<int16_t>(64), Buffer<int16_t>(64, {false})};
        // The first destination receives the odd columns and the second the even ones, hence the
        // swapped order of the channels.
        ASSERT_EQ(zyniDCT8x8Fwd_8u16s_C2P2(block.data(), block.step(), channels[1].data(), channels[0].data()),
                  zynStatusOk);
        for (int channel = 0; channel < 2; ++channel) {
            Block samples(64);
            for (int i = 0; i < 64; ++i) samples[i] = block(i % 8 * 2 + channel, i / 8);
            ASSERT_EQ(channels[channel].values(), forward8x8(samples));
        }
        if (round > 0) continue;
        // The ninth value is the first of the second row, so both directions of the ramp are
        // covered.
        EXPECT_EQ(Block(channels[0].data(), channels[0].data(9)), (Block{1008, -73, 0, -8, 0, -2, 0, -1, -583}));
        EXPECT_EQ(channels[1].values(), blockWith({{0, 2040}}));
    }
}

TEST(InterleavedDct, InverseMatchesModelOrFillsFromTheDcAlone) {
    Random random;
    for (int round = 0; round < 400; ++round) {
        // Bit 1 makes `u` flat and bit 0 makes `v` flat. Bit 2 is set in half the rounds and must
        // change nothing.
        const int flags = round % 8;
        const auto input = [&](bool flat) {
            // A flat input holds a single value, so its buffer has no other coefficients to offer.
            // The model tells the two cases apart by that size.
            return flat ? Block{randomCoefficients(random)[0]} : randomCoefficients(random);
        };
        const auto model = [](const Block& in) {
            return in.size() == 1 ? Block(64, int16_t(std::clamp(in[0] >> 3, 0, 255))) : inverse8x8(in);
        };
        const Buffer<int16_t> u(input(flags & 2)), v(input(flags & 1));
        const Block expected[] = {model(u.values()), model(v.values())};
        const Plane<uint8_t> block(16, 8, random.pick(kLayouts));
        ASSERT_EQ(zyniDCT8x8InvOrSet_16s8u_P2C2(u.data(), v.data(), block.data(), block.step(), flags), zynStatusOk);
        ASSERT_TRUE(matches(block, [&](int x, int y) { return expected[x % 2][8 * y + x / 2]; })) << "flags " << flags;
    }
}

// 2-4-8

Block forward248(const Block& samples) {
    // Neighbouring rows are paired: their sums give output rows 0 to 3 and their differences rows
    // 4 to 7, each through the same four-point transform.
    const Block columns = eachLine(samples, kColumns, [](Line p, int) {
        const auto tangent = [](int64_t x) { return int32_t(27146 * x + 32768) >> 16; };
        Line out;
        for (const int sign : {1, -1}) {
            const int64_t s[] = {p[0] + sign * p[1], p[2] + sign * p[3], p[4] + sign * p[5], p[6] + sign * p[7]};
            const int64_t field[] = {s[0] + s[1] + s[2] + s[3], tangent(s[1] - s[2]) + s[0] - s[3],
                                     s[0] + s[3] - s[1] - s[2], tangent(s[0] - s[3]) - s[1] + s[2]};
            std::copy_n(field, 4, &out[sign > 0 ? 0 : 4]);
        }
        return out;
    });
    // The tangent form leaves the odd rows divided by cosine(2) and the even ones by cosine(4), so
    // the row basis multiplies these back in.
    return eachLine(columns, kRows,
                    [](Line row, int v) { return Basis(16384 * cosine(v % 2 ? 2 : 4), true).forward(row, 32768, 16); });
}

Block inverse248(const Block& coefficients) {
    const Block rows = eachLine(coefficients, kRows, [](Line x, int) {
        // The scaling wraps: a coefficient of 2048 becomes -32768.
        for (int64_t& value : x) value = wrap16(16 * value);
        const auto scaled = [](int64_t sum) { return saturate16(int32_t(sum + 16384) >> 15); };
        // The sum is rounded and cut to 16 bits before it is multiplied by 11585, so the two steps
        // can't be merged into one multiplication.
        const auto turned = [&](int64_t sum) { return scaled(wrap16((sum + 8192) >> 14) * 11585); };
        const int64_t p0 = 22725 * x[1] + 4520 * x[7], p1 = 4520 * x[1] - 22725 * x[7];
        const int64_t q0 = 19265 * x[3] + 12872 * x[5], q1 = 19265 * x[5] - 12872 * x[3];
        const int odd[] = {scaled(p0 + q0), turned(p0 + p1 - q0 - q1), turned(p0 - p1 - q0 + q1), scaled(p1 + q1)};
        const int64_t a = 16384 * (x[0] + x[4]), b = 16384 * (x[0] - x[4]);
        const int64_t c = 21406 * x[2] + 8866 * x[6], d = 8866 * x[2] - 21406 * x[6];
        const int even[] = {scaled(a + c), scaled(b + d), scaled(b - d), scaled(a - c)};
        for (int i = 0; i < 8; ++i) x[i] = i < 4 ? plus(even[i], odd[i]) : minus(even[7 - i], odd[7 - i]);
        return x;
    });
    return eachLine(rows, kColumns, [](const Line column, int) {
        // Computes row z of one four-row half, where `r` points at its four values. The sum with
        // 32 saturates before the shift.
        const auto field = [](const int64_t* r, int z) {
            const int64_t r1 = wrap16(4 * r[1]), r3 = wrap16(4 * r[3]), t0 = plus(r[0], r[2]), t1 = minus(r[0], r[2]);
            const int64_t a = plus(high(r1, 21406), high(r3, 8866)), b = minus(high(r1, 8866), high(r3, 21406));
            return plus(Line{plus(t0, a), plus(t1, b), minus(t1, b), minus(t0, a)}[z], 32) >> 6;
        };
        Line out;
        // Output rows 2k and 2k + 1 are the sum and the difference of row k of the two halves,
        // which undoes the pairing in `forward248`.
        for (int y = 0; y < 8; ++y) out[y] = field(&column[0], y / 2) + (y % 2 ? -1 : 1) * field(&column[4], y / 2);
        return out;
    });
}

TEST(FieldDct, MatchesModel) {
    Random random;
    std::vector<Block> blocks;
    // On both sides of where the forward transform's sums stop fitting 16 bits.
    for (const int16_t peak : {-2049, -2048, 2047, 2048}) blocks.emplace_back(64, peak);
    for (int round = 0; round < 500; ++round) blocks.push_back(randomCoefficients(random));
    for (const Block& block : blocks) {
        ASSERT_EQ(inPlace(zyniDCT2x4x8Frw_16s_C1I, block), forward248(block));
        ASSERT_EQ(inPlace(zyniDCT2x4x8Inv_16s_C1I, block), inverse248(block));
    }
}

TEST(FieldDct, EightBitSamplesComeBackWithinTwo) {
    EXPECT_EQ(inPlace(zyniDCT2x4x8Frw_16s_C1I, Block(64, 100)), blockWith({{0, 800}}));
    Random random;
    for (int round = 0; round < 100; ++round) {
        // The input stays within 8-bit range because the round trip is only expected to hold
        // there; larger samples can wrap or saturate on the way.
        const Block samples = random.values<int16_t>(8, 8, random.pick(kShapes), -128, 127);
        const Block back = inPlace(zyniDCT2x4x8Inv_16s_C1I, inPlace(zyniDCT2x4x8Frw_16s_C1I, samples));
        for (int i = 0; i < 64; ++i) ASSERT_NEAR(back[i], samples[i], 2);
    }
}

// The same at half size

Block inverse248AtHalfSize(Block block) {
    // The scale is 32767 so that no entry exceeds a signed 16-bit factor.
    static const Basis basis(32767, false);
    const auto sumOfFour = [](auto term, int k) {
        return plus(plus(term(k), term(k + 1)), plus(term(k + 2), term(k + 3)));
    };
    int64_t narrowed[4][4];
    for (int i = 0; i < 16; ++i) {
        const auto sample = [&](int x) {
            const auto term = [&](int u) { return high(wrap16(16 * block[i / 4 * 8 + u]), int(basis.entries[u][x])); };
            return plus(sumOfFour(term, 0), sumOfFour(term, 4));
        };
        // Adjacent samples of the eight-point row are added to halve the width. All 16 results are
        // kept aside, since the next loop overwrites the coefficients they come from.
        narrowed[i / 4][i % 4] = plus(sample(i % 4 * 2), sample(i % 4 * 2 + 1)) >> 5;
    }
    for (int i = 0; i < 16; ++i) {
        // The four-point column transform takes its cosines from the even frequencies of the
        // eight-point table, as the angle (2x + 1) * 2v is the same. Only the first 16 values of
        // the block are replaced, so the comparison also requires the export to leave the other 16
        // alone.
        const auto term = [&](int v) { return high(wrap16(8 * narrowed[v][i % 4]), int(basis.entries[2 * v][i / 4])); };
        block[i] = int16_t(sumOfFour(term, 0) >> 3);
    }
    return block;
}

TEST(FieldDct, HalfSizeMatchesModel) {
    Random random;
    for (int round = 0; round < 300; ++round) {
        Block block = randomCoefficients(random);
        block.resize(32);
        ASSERT_EQ(inPlace(zyniDCT8x4x2To4x4Inv_DV_16s_C1I, block), inverse248AtHalfSize(block));
    }
    const auto firstRow = [](const Block& block) { return Block(block.begin(), block.begin() + 4); };
    // The repeated rounding down loses one from the ideal 100: 12800 * 23169 >> 16 is 4525, two of
    // them shifted by 5 give 282, then 2256 * 23169 >> 16 is 797, and 797 >> 3 is 99.
    EXPECT_EQ(firstRow(inPlace(zyniDCT8x4x2To4x4Inv_DV_16s_C1I, blockWith({{0, 800}}))), Block(4, 99));
    EXPECT_EQ(firstRow(inPlace(zyniDCT8x4x2To4x4Inv_DV_16s_C1I, blockWith({{1, 800}}))), (Block{127, 53, -54, -129}));
}

}  // namespace
}  // namespace zyn::test
