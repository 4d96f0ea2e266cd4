/*
 * Checks the library's mosquito noise filter against a model that works out the same picture block
 * by block. The model lays 8x8 blocks over the region and classifies them from the current and the
 * reference picture. It then copies the current picture and replaces samples off the marked edges
 * with a mean or a median. Both passes read the pictures through 12x12 windows and share the block
 * table and the edge map. Outcomes are tallied over all trials, to prove that the random input
 * reaches every filter.
 */
#include <map>

#include "tests/postproc/frames.h"

namespace zyn::test {
namespace {

// A block's own samples have indices 2 to 9. A 3x3 filter can be centred on 1 to 10, so one filter
// can work on the results of another without leaving this copy.
struct Window {
    Window(const Frame& frame, int left, int top) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) samples[y][x] = frame(left + x, top + y);
    }

    int weighted(int x, int y, const std::array<int, 9>& weights) const {
        int sum = 0;
        for (int i = 0; i < 9; ++i) sum += weights[i] * samples[y + i / 3 - 1][x + i % 3 - 1];
        return sum;
    }

    int median(int x, int y) const {
        std::array<int, 9> values;
        for (int i = 0; i < 9; ++i) values[i] = samples[y + i / 3 - 1][x + i % 3 - 1];
        return medianOf(values);
    }

    // Leaves out the lower right sample, so that the weights add up to 8 and the shift divides by
    // their sum.
    int mean(int x, int y) const { return weighted(x, y, {1, 1, 1, 1, 1, 1, 1, 1, 0}) >> 3; }

    int samples[12][12];
};

enum Outcome { kKept, kWeightedMean, kTemporalMedian7, kSpatialMedian, kTemporalMedian9, kOutcomes };

class Model {
public:
    Model(const Frame& reference, const Frame& current, const Placement& at)
        : reference_(reference),
          current_(current),
          region_(at.region),
          columns_(origins(region_.x, region_.width, at.picture.width)),
          rows_(origins(region_.y, region_.height, at.picture.height)),
          map_(region_.height + 20, std::vector<uint8_t>(region_.width + 20)) {}

    bool hasRoom() const { return columns_.size() >= 2 && rows_.size() >= 2; }

    // All blocks are analysed before any is filtered: filtering looks at the neighbour to the
    // right, and a later block can still mark edge samples in the blocks to its left and above.
    void run(const Frame& out, std::array<int, kOutcomes>& outcomes) {
        for (const int by : rows_)
            for (const int bx : columns_) analyse(bx, by);
        out.forEach([&](int x, int y) { out(x, y) = current_(x, y); });
        const int perRow = region_.width / 8;
        // Declared outside the loops, so the count carries over: once a block has added to it, all
        // later ones are filtered, whatever their own neighbours.
        int textured = 0;
        for (const int by : rows_) {
            for (const int bx : columns_) {
                const Block block = table_[entry(bx, by)];
                for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}}) {
                    const bool exists = bx / 8 + dx >= 0 && (dx < 1 || bx / 8 + 1 < perRow) && by / 8 + dy >= 0;
                    // An entry that was never analysed reads as all false. In a picture and region
                    // 27 wide, perRow is 3 but the origins are only 0 and 8.
                    if (exists && !block.edge) textured += table_[entry(bx, by) + dy * perRow + dx].textured;
                }
                if (block.edge || textured) filter(bx, by, block, out, outcomes);
            }
        }
    }

private:
    struct Block {
        bool moving, flat, edge, textured;
    };

    // Steps by 8 as long as all 12 samples of a window lie in the picture. The last window may
    // pass the region's end by p samples if the picture has them. For start 0 and length 24, e is
    // 12 and p is 4: a picture 28 wide gives 0, 8 and 16, one 24 wide only 0 and 8.
    static std::vector<int> origins(int start, int length, int pictureLength) {
        const int e = length - 12, p = e % 8 ? 8 - e % 8 : 0, last = start + length + p <= pictureLength ? e + p : e;
        std::vector<int> all;
        for (int origin = -std::min(start, 2); origin <= last; origin += 8) all.push_back(origin);
        return all;
    }

    // The division truncates towards zero, so origins -2 and 6 share column 0, and the block
    // analysed last keeps the entry.
    int entry(int bx, int by) const { return by / 8 * (region_.width / 8) + bx / 8; }
    // The offset makes room for position -1, which an edge in the region's first column or row
    // marks.
    uint8_t& cell(int u, int v) { return map_[v + 2][u + 2]; }

    void analyse(int bx, int by) {
        Window now(current_, region_.x + bx, region_.y + by);
        const Window then(reference_, region_.x + bx, region_.y + by);
        int changed = 0, flat = 0, edge = 0, largest = 0;
        for (int y = 2; y < 10; ++y)
            for (int x = 2; x < 10; ++x) changed += std::abs(now.samples[y][x] - then.samples[y][x]) > 16;
        // Smooths in place, so each sum already includes smoothed samples from the left column and
        // from above. Swapping the loops would change the result.
        for (int x = 1; x < 11; ++x)
            for (int y = 1; y < 11; ++y) now.samples[y][x] = now.weighted(x, y, {1, 2, 1, 2, 4, 2, 1, 2, 1}) >> 4;
        for (int x = 2; x < 10; ++x) {
            for (int y = 2; y < 10; ++y) {
                const int gradient = std::abs(now.weighted(x, y, {-1, -2, -1, 0, 0, 0, 1, 2, 1})) +
                                     std::abs(now.weighted(x, y, {-1, 0, 1, -2, 0, 2, -1, 0, 1}));
                largest = std::max(largest, gradient);
                flat += gradient < 4;
                edge += gradient > 12;
                cell(bx + x, by + y) = gradient > 12;
                // Spreads the mark to samples that the analysis has already passed, so the
                // assignment above cannot clear it again.
                if (gradient > 12) cell(bx + x - 1, by + y) = cell(bx + x, by + y - 1) = 1;
            }
        }
        // A block can be both flat and edge: with 40 gradients below 4 and 10 above 12, 14 lie
        // between, and both tests hold.
        table_[entry(bx, by)] = {changed > 2, flat > 64 - edge - flat && flat > 32, edge > 4, largest > 16};
    }

    void filter(int bx, int by, Block block, const Frame& out, std::array<int, kOutcomes>& outcomes) {
        const Window now(current_, region_.x + bx, region_.y + by), then(reference_, region_.x + bx, region_.y + by);
        const auto change = [&](int x, int y) { return std::abs(now.samples[y][x] - then.samples[y][x]); };
        // The region's last two rows and columns keep their samples. In a region 24 wide, the
        // block at 16 filters columns 18 to 21.
        for (int y = 2; y < 10 && by + y + 2 < region_.height; ++y) {
            for (int x = 2; x < 10 && bx + x + 2 < region_.width; ++x) {
                if (cell(bx + x, by + y)) continue;
                // Blocks that are not flat count as 0 and so get the weighted mean. In a flat one,
                // changes of 3, 2, 2, 1 and 1 make 9, which selects a median.
                const int activity = block.flat ? change(x, y) + change(x - 1, y) + change(x + 1, y) +
                                                      change(x, y - 1) + change(x, y + 1)
                                                : 0;
                const Outcome outcome = activity > 20   ? kKept
                                        : activity <= 6 ? kWeightedMean
                                        : !block.edge   ? kTemporalMedian7
                                        : block.moving  ? kSpatialMedian
                                                        : kTemporalMedian9;
                // Samples skipped for an edge mark are not counted, so kKept stands only for an
                // activity above 20.
                ++outcomes[outcome];
                out(region_.x + bx + x, region_.y + by + y) = uint8_t(value(outcome, now, then, x, y));
            }
        }
    }

    static int value(Outcome outcome, const Window& now, const Window& then, int x, int y) {
        const auto m = [&](int dx, int dy) { return now.median(x + dx, y + dy); };
        const auto a = [&](int dx, int dy) { return now.mean(x + dx, y + dy); };
        switch (outcome) {
            case kWeightedMean: return now.weighted(x, y, {1, 1, 1, 1, 8, 1, 1, 1, 1}) >> 4;
            case kTemporalMedian7:
                return medianOf<7>(
                    {a(0, 0), a(-1, -1), a(1, -1), a(-1, 1), a(1, 1), then.mean(x - 1, y), then.mean(x, y)});
            case kSpatialMedian:
                return medianOf<9>(
                    {m(-1, -1), m(0, -1), m(1, -1), m(-1, 0), m(0, 0), m(1, 0), m(-1, 1), m(0, 1), m(1, 1)});
            case kTemporalMedian9:
                return medianOf<9>({m(0, 0), m(-1, -1), m(1, -1), m(-1, 1), m(1, 1), then.median(x - 1, y - 1),
                                    then.median(x + 1, y - 1), then.median(x - 1, y), then.median(x, y)});
            default: return now.samples[y][x];
        }
    }

    const Frame &reference_, &current_;
    ZynRect region_;
    std::vector<int> columns_, rows_;
    std::map<int, Block> table_;
    std::vector<std::vector<uint8_t>> map_;
};

// Nearly flat with a few specks, so that blocks of every class turn up; now and then a picture of another kind.
Frame speckledFrame(Random& random, ZynRect area) {
    if (random.oneIn(8)) return randomFrame(random, area, random.pick(kLayouts));
    // The highest level is 253 so that adding 2 still fits a byte.
    const int level = random.pick({0, 100, 253}), rarity = random.pick({60, 200, 1500});
    Frame frame =
        randomPlane<uint8_t>(random, area, random.pick(kLayouts), Shape::noise, level, level + random.between(1, 2));
    frame.forEach([&](int x, int y) {
        if (random.oneIn(rarity)) frame(x, y) = uint8_t(std::clamp(level + random.between(-40, 40), 0, 255));
    });
    return frame;
}

// Each state serves several positions and pictures, none of which may leave a trace in the next.
TEST(DenoiseMosquito, EverySizeAndPositionWithAUsedState) {
    // Declared first so that it outlives every state, as its destructor reports blocks that are
    // still live.
    const Allocator allocator;
    Random random;
    std::array<int, kOutcomes> outcomes{};
    for (int trial = 0; trial < 200; ++trial) {
        // The first 160 trials take each width from 1 to 40 four times, which covers every
        // remainder by 8.
        const ZynSize size = {trial < 160 ? 1 + trial % 40 : random.between(60, 150), random.between(4, 36)};
        ZynDenoiseMosquitoState* state = nullptr;
        ASSERT_EQ(zyniFilterDenoiseMosquitoInitAlloc_8u_C1(&state, size), zynStatusOk);
        for (int call = 0; call < 4; ++call) {
            const Placement at(random, size, random.pick({3, 24}));
            const Frame current = speckledFrame(random, at.whole());
            const Frame reference = disturbed(random, current, random.pick({1, 3, 6}), 25);
            // Both start with the same noise, so a refused call that writes to the output is
            // caught.
            const Frame out = noiseFrame(random, at.region), expected = out;
            const uint8_t* const sources[] = {reference.data(), current.data()};
            Model model(reference, current, at);
            ASSERT_EQ(zyniFilterDenoiseMosquito_8u_C1R(sources, current.step(), out.data(), out.step(), at.picture,
                                                       &at.region, state),
                      model.hasRoom() ? zynStatusOk : zynStatusError)
                << at;
            if (model.hasRoom()) model.run(expected, outcomes);
            ASSERT_TRUE(matches(out, expected)) << at;
        }
        EXPECT_EQ(zyniFilterDenoiseMosquitoFree_8u_C1(state), zynStatusOk);
    }
    for (const int samples : outcomes) EXPECT_GT(samples, 500) << "the input hardly reaches one of the filters";
}

}  // namespace
}  // namespace zyn::test
