// Random macroblocks, both plausible and hostile, and what the reconstruction exports should make of them.
#pragma once

#include <bit>
#include <functional>

#include "tests/h264/residual/intra_model.h"
#include "tests/h264/residual/residual_model.h"

namespace zyn::test {

// The order matters: isChroma() and hasDcBlock() compare with >=, so the chroma kinds have to come
// last and the kinds with a DC block after those without.
enum class Blocks { luma4x4, luma8x8, luma16x16, chroma420, chroma422 };
enum class Prediction { inter, intra, intraHalf };
// What a coded block outside bypass leaves in the coefficient buffer: its levels unchanged, its
// residual, or the residual unless all levels after the first are zero, in which case the scaled
// levels.
enum class Leaves { levels, residual, residualOrLoneDc };

// What sets one export apart from the others.
struct Form {
    Blocks blocks;
    Prediction prediction;
    Leaves leaves;
    Overflow overflow;
    bool flat = false;
    // If set, one bad mode stops the call before a block is touched. Otherwise the blocks ahead of
    // it have already been reconstructed.
    bool checksModesFirst = false;

    bool isChroma() const { return blocks >= Blocks::chroma420; }
    bool hasDcBlock() const { return blocks >= Blocks::luma16x16; }
    bool takesRecords() const { return overflow == Overflow::wraps32 || overflow == Overflow::wrapsTerms; }
    int planes() const { return isChroma() ? 2 : 1; }
    int side() const { return blocks == Blocks::luma8x8 ? 8 : 4; }
    int width() const { return isChroma() ? 8 : 16; }
    int height() const {
        return blocks == Blocks::chroma420 || (!isChroma() && prediction == Prediction::intraHalf) ? 8 : 16;
    }
    int count() const { return width() * height() / (side() * side()); }

    // The place of a block in decoding order.
    int xOf(int i) const { return i % 2 * side() + (side() == 4 && !isChroma() ? i / 4 % 2 * 8 : 0); }
    // Luma 4x4 blocks go in a Z within each 8x8 quarter: block 6 lies at x = 0 + 8, y = 0 + 4.
    // Chroma and 8x8 blocks go row by row in pairs, so chroma block 5 lies at (4, 8).
    int yOf(int i) const { return side() == 4 && !isChroma() ? i / 8 * 8 + i / 2 % 2 * 4 : i / 2 * side(); }
};

// The arguments of one call.
template <class Sample>
struct Macroblock {
    using Coeff = std::conditional_t<sizeof(Sample) == 1, int16_t, int32_t>;

    struct Component {
        Plane<Sample> picture;
        Buffer<int16_t> levelScale;
        int32_t qp, dcScale;
        bool bypass, hasDc;
        uint32_t coded;  // bit i is block i
    };

    std::vector<Component> planes;
    Buffer<int32_t> modes;
    Buffer<Coeff> coefficients;
    // A set bit in edges or lowerEdges means a missing neighbour. The model consults lowerEdges
    // for the lower left of half macroblocks.
    uint32_t edges, lowerEdges, noise;
    int bitDepth;

    // A mask of `bits`, with noise in the bits outside `used`.
    uint32_t mask(uint32_t bits, uint32_t used) const { return bits | (noise & ~used); }

    // The mask of one plane: its DC block, if the form has one, then its other blocks.
    uint32_t maskOf(const Form& form, int plane) const {
        // Blocks start at bit 1 where bit 0 belongs to the DC block or is unused, otherwise at bit
        // 0. With a DC block, coded = 5 becomes 5 << 1 | 1 = 11. In the 4x4 forms without one, bit
        // 0 is noise.
        const int first = form.hasDcBlock() || (form.side() == 4 && form.prediction != Prediction::intraHalf);
        return mask(planes[plane].coded << first | planes[plane].hasDc,
                    ((1u << form.count()) - 1) << first | form.hasDcBlock());
    }
};

inline Neighbours neighboursOf(uint32_t edges) { return {!(edges & 4), !(edges & 1), !(edges & 16), !(edges & 32)}; }

template <class Coeff>
void appendLevels(std::vector<Coeff>& buffer, Random& random, int count, bool hostile) {
    using Limits = std::numeric_limits<Coeff>;
    const int64_t largest = hostile ? Limits::max() : random.pick({1, 6, 300});
    std::vector<Coeff> block =
        random.values<Coeff>(count, 1, random.pick({Shape::noise, Shape::extremes}), -largest - 1, largest);
    // Half of the blocks keep only the first level and at most one other, so that the shortcut for
    // a lone DC is often taken.
    if (random.oneIn(2)) {
        const int kept = random.oneIn(2) ? 0 : random.between(1, count - 1);
        for (int i = 1; i < count; ++i)
            if (i != kept) block[i] = 0;
    }
    buffer.insert(buffer.end(), block.begin(), block.end());
}

template <class Sample>
Macroblock<Sample> drawMacroblock(Random& random, const Form& form) {
    const bool hostile = random.oneIn(3), intra = form.prediction != Prediction::inter;
    const int bitDepth = sizeof(Sample) == 1 ? 8 : random.pick({8, 9, 10, 14, 16}), size = form.side() * form.side();
    // 0x35 is 1 + 4 + 16 + 32, the bits that neighboursOf() reads. Half of the draws clear them,
    // which makes all neighbours available.
    const uint32_t edges = random.bits() & (random.oneIn(2) ? ~0u : ~0x35u), lowerEdges = random.bits();
    Neighbours has = intra ? neighboursOf(edges) : Neighbours{};
    // The halves may differ in their left neighbour, so the plane needs the column if either has
    // it.
    has.left |= form.isChroma() && form.prediction == Prediction::intraHalf && neighboursOf(lowerEdges).left;
    const ZynRect area = areaWith(has, form.width(), form.height(), form.hasDcBlock() ? 0 : form.side());

    std::vector<typename Macroblock<Sample>::Component> planes;
    Layout layout = random.pick(kTopDownLayouts);
    for (int p = 0; p < form.planes(); ++p) {
        if (form.takesRecords()) layout = random.pick(kTopDownLayouts);
        const int largestQP = (form.isChroma() ? 39 : 51) + 6 * (bitDepth - 8);
        // QP 0 is drawn more often, because bypass takes effect nowhere else.
        const int qp = form.flat && p ? planes[0].qp : random.oneIn(5) ? 0 : random.between(0, largestQP);
        const bool bypass = p && !form.takesRecords() ? planes[0].bypass : !form.flat && random.oneIn(2);
        const int brightest = hostile ? std::numeric_limits<Sample>::max() : (1 << bitDepth) - 1;
        const uint32_t coded = random.oneIn(6) ? 0 : random.bits() & ((1u << form.count()) - 1);
        planes.push_back(
            {randomPlane<Sample>(random, area, layout, random.pick(kShapes), 0, brightest),
             random.values<int16_t>(size, 1, Shape::noise, hostile ? INT16_MIN : 1, hostile ? INT16_MAX : 500), qp,
             hostile ? int32_t(random.bits()) : random.between(1, 500), bypass, form.hasDcBlock() && !random.oneIn(4),
             coded});
    }

    // The DC blocks of all planes come first, then the coded blocks of one plane after another.
    // The model walks the buffer in this order, and blocks that are not coded take no room.
    std::vector<typename Macroblock<Sample>::Coeff> levels;
    for (const auto& plane : planes)
        if (plane.hasDc) appendLevels(levels, random, form.count(), hostile);
    for (const auto& plane : planes)
        for (int i = std::popcount(plane.coded); i > 0; --i) appendLevels(levels, random, size, hostile);

    const int lastMode = form.hasDcBlock() ? 3 : 8;
    auto modes = random.values<int32_t>(form.hasDcBlock() ? 1 : form.count(), 1, Shape::noise, 0, lastMode);
    // Half macroblocks are refused in every mode but 0, and 2 outside chroma422, so favouring DC
    // lets more draws get as far as the reconstruction.
    if (form.hasDcBlock() && form.prediction == Prediction::intraHalf && random.oneIn(2)) modes[0] = zynH264ChromaDC;
    // 256 would pass for mode 0 if an export cut it to 8 bits.
    if (random.oneIn(10)) modes[random.between(0, std::ssize(modes) - 1)] = random.pick({lastMode + 1, -1, 256});
    return {std::move(planes), modes,   {levels, random.pick(kTopDownLayouts)}, edges, lowerEdges,
            random.bits(),     bitDepth};
}

template <class Sample>
class MacroblockModel {
public:
    using Coeff = typename Macroblock<Sample>::Coeff;

    MacroblockModel(const Form& form, const Macroblock<Sample>& macroblock)
        : form_(form), macroblock_(macroblock), next_(macroblock.coefficients.data()) {}

    // Works on the macroblock in place.
    ZynStatus reconstruct(Coeff** cursor) {
        const ZynStatus status = form_.hasDcBlock() ? reconstructWithDcBlocks() : reconstructBlockByBlock();
        // An error leaves the cursor where it was, even if blocks were already consumed, while a
        // status of zero or above moves it.
        if (status >= 0) *cursor = next_;
        return status;
    }

private:
    using Component = typename Macroblock<Sample>::Component;
    using Values = ResidualModel::Values;

    ZynStatus reconstructBlockByBlock() {
        const Component& plane = macroblock_.planes[0];
        const auto isUnknown = [](int mode) { return mode < 0 || mode > 8; };
        const std::vector<int32_t> modes = macroblock_.modes.values();
        if (form_.checksModesFirst && std::any_of(modes.begin(), modes.end(), isUnknown)) return zynStatusOutOfRange;
        bool lacked = false;
        // Each block is finished before the next is predicted, since its samples are neighbours of
        // later blocks.
        for (int i = 0; i < form_.count(); ++i) {
            if (form_.prediction != Prediction::inter) {
                if (isUnknown(modes[i])) return zynStatusOutOfRange;
                lacked |= predictor(plane, i, neighboursOfBlock(i)).predictBlock(form_.side(), modes[i]);
            }
            if (plane.coded >> i & 1) addBlock(plane, i, nullptr);
        }
        // A missing neighbour is reported for 4x4 blocks only.
        return lacked && form_.side() == 4 ? zynStatusWarnNoNeighbour : zynStatusOk;
    }

    ZynStatus reconstructWithDcBlocks() {
        const int mode = macroblock_.modes[0];
        const bool halves = form_.prediction == Prediction::intraHalf;
        // This comes before predictWhole() checks the range, so for half macroblocks a mode of 256
        // also gives zynStatusNeighbourMissing, not zynStatusOutOfRange.
        if (halves && mode != 0 && (mode != 2 || form_.blocks == Blocks::chroma422)) return zynStatusNeighbourMissing;
        const bool hasLowerLeft = neighboursOf(halves ? macroblock_.lowerEdges : macroblock_.edges).left;
        std::vector<Values> dcs;
        for (const Component& plane : macroblock_.planes) {
            if (form_.prediction != Prediction::inter)
                if (const ZynStatus status = predictor(plane, 0, neighboursOf(macroblock_.edges))
                                                 .predictWhole(form_.width(), form_.height(), mode, hasLowerLeft))
                    return status;
            // The DC blocks of both planes must be taken before the first addBlock(), because they
            // lead the buffer.
            dcs.push_back(plane.hasDc ? takeDcBlock(plane) : Values(form_.count()));
        }
        for (int p = 0; p < form_.planes(); ++p)
            for (int i = 0; i < form_.count(); ++i) {
                const Component& plane = macroblock_.planes[p];
                // DC values lie row by row while blocks follow decoding order: luma block 2, at
                // (0, 4), takes the value at 1 * 4 + 0 = 4.
                const int64_t dc = dcs[p][form_.yOf(i) / 4 * (form_.width() / 4) + form_.xOf(i) / 4];
                // A block that is not coded still gets its DC, without moving next_: in bypass on
                // its first sample alone, otherwise as one residual for all 16 samples.
                if (plane.coded >> i & 1)
                    addBlock(plane, i, &dc);
                else if (dc != 0)
                    add(plane, i, isBypassed(plane) ? Values{dc} : Values(16, modelOf(plane).residualOfDc(dc, 4)));
            }
        return zynStatusOk;
    }

    Neighbours neighboursOfBlock(int i) const {
        const Neighbours outer = neighboursOf(macroblock_.edges);
        const int x = form_.xOf(i), y = form_.yOf(i);
        const bool top = y > 0 || outer.top, left = x > 0 || outer.left;
        // The top-right samples of these blocks are not decoded yet: block 3, at (4, 4), would
        // need block 4, and block 13, at (12, 8), would look beyond the right edge of the
        // macroblock.
        const bool comesLater = form_.side() == 8 ? i == 3 : i % 4 == 3 || i == 13;
        return {top, left, i == 0 ? outer.topLeft : top && left,
                y == 0 && x + form_.side() == 16 ? outer.topRight : top && !comesLater};
    }

    IntraModel<Sample> predictor(const Component& plane, int i, Neighbours has) const {
        return {plane.picture, form_.xOf(i), form_.yOf(i), has, macroblock_.bitDepth};
    }

    static bool isBypassed(const Component& plane) { return plane.bypass && plane.qp == 0; }

    ResidualModel modelOf(const Component& plane) const {
        return {form_.overflow, plane.qp, form_.flat ? nullptr : plane.levelScale.data()};
    }

    Values takeDcBlock(const Component& plane) {
        Values values(next_, next_ + form_.count());
        if (!isBypassed(plane)) values = modelOf(plane).dcValues(values, plane.dcScale);
        // The scaled values replace the levels in the buffer, and next_ moves past them.
        next_ = std::copy(values.begin(), values.end(), next_);
        return values;
    }

    void addBlock(const Component& plane, int i, const int64_t* dc) {
        const int side = form_.side();
        const Values levels(next_, next_ + side * side);
        Values scaled = isBypassed(plane) ? levels : modelOf(plane).dequantised(levels);
        // This must follow the scaling, since dc is already scaled. The block's own first level is
        // then ignored.
        if (dc) scaled[0] = *dc;
        Values residual = scaled, left = form_.takesRecords() ? scaled : levels;
        if (!isBypassed(plane)) {
            // The raw levels decide, so a level that scales to zero still rules the shortcut out.
            const bool lone = form_.leaves == Leaves::residualOrLoneDc &&
                              std::all_of(levels.begin() + 1, levels.end(), [](int64_t level) { return level == 0; });
            residual = lone ? Values(levels.size(), modelOf(plane).residualOfDc(scaled[0], side))
                            : modelOf(plane).transformed(scaled, side);
            left = form_.leaves == Leaves::levels ? levels : lone ? scaled : residual;
        }
        add(plane, i, residual);
        next_ = std::copy(left.begin(), left.end(), next_);
    }

    void add(const Component& plane, int i, const Values& residual) const {
        const int64_t maximum = (1 << macroblock_.bitDepth) - 1;
        for (int k = 0; k < std::ssize(residual); ++k) {
            Sample& sample = plane.picture(form_.xOf(i) + k % form_.side(), form_.yOf(i) + k / form_.side());
            // The residual is limited before the sum, which shows when a sample exceeds the bit
            // depth: at 10 bits, 1500 with a residual of -2000 becomes 1500 - 1023 = 477, not 0.
            sample = Sample(std::clamp<int64_t>(sample + std::clamp(residual[k], -maximum, maximum), 0, maximum));
        }
    }

    const Form& form_;
    const Macroblock<Sample>& macroblock_;
    Coeff* next_;
};

// Compares the status, the samples, the consumed blocks and the cursor with the model's.
template <class Sample>
void expectReconstructs(
    const Form& form,
    const std::function<ZynStatus(typename Macroblock<Sample>::Coeff**, const Macroblock<Sample>&)>& call,
    int line = __builtin_LINE()) {
    Random random;
    for (int trial = 0; trial < 300; ++trial) {
        // The line is that of the caller, since the trials of all forms would otherwise fail at
        // the same place.
        SCOPED_TRACE(testing::Message() << "line " << line << ", trial " << trial);
        const Macroblock<Sample> actual = drawMacroblock<Sample>(random, form), expected = actual;
        auto *cursor = actual.coefficients.data(), *expectedCursor = expected.coefficients.data();
        ASSERT_EQ(call(&cursor, actual), MacroblockModel<Sample>(form, expected).reconstruct(&expectedCursor));
        // Offsets are compared because the two cursors point into different buffers.
        ASSERT_EQ(cursor - actual.coefficients.data(), expectedCursor - expected.coefficients.data());
        ASSERT_TRUE(matches(actual.coefficients, expected.coefficients));
        for (int p = 0; p < form.planes(); ++p)
            ASSERT_TRUE(matches(actual.planes[p].picture, expected.planes[p].picture));
    }
}

}  // namespace zyn::test
