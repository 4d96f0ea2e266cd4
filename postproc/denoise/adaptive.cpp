// Denoising by the mean of a window and of the near samples of the same window in two reference frames.
#include "core/spans.h"
#include "postproc/denoise/means.h"
#include "postproc/denoise/region.h"
#include "zynvc/postproc.h"

static_assert(sizeof(ZynDenoiseAdaptiveState) == 24 && offsetof(ZynDenoiseAdaptiveState, maskWidth) == 0 &&
              offsetof(ZynDenoiseAdaptiveState, maskHeight) == 4 && offsetof(ZynDenoiseAdaptiveState, roiWidth) == 8 &&
              offsetof(ZynDenoiseAdaptiveState, roiHeight) == 12 &&
              offsetof(ZynDenoiseAdaptiveState, pReciprocals) == 16);

namespace zyn::postproc {
namespace {

constexpr int kFrames = 3;

struct Job {
    Rows<const uint8_t> current;
    std::array<const uint8_t*, 2> references;  // those that contribute their windows come first
    Rows<uint8_t> destination;
    ZynSize picture;
    ZynRect interior;
    ZynSize reach;
    int32_t threshold;
    const uint16_t* reciprocals;

    ZYN_INLINE const uint8_t* reference(int i, ptrdiff_t y) const { return references[i] + y * current.step; }
};

// What a span of row y gathers from its windows. The first `Windows` references contribute theirs.
template <int Windows, int Count>
class Gatherer {
public:
    // The samples that are offered to a sum, whether it takes them or not.
    static constexpr int kPerPosition = 1 + Windows, kCentres = 2 - Windows;

    ZYN_INLINE Gatherer(const Job& job, Span<Count> span, int y)
        : job_(job),
          span_(span),
          y_(y),
          isFar_(span.load(job.current[y]), splat8(std::clamp(job.threshold, 1, 256) - 1)) {}

    ZYN_INLINE void addPosition(ByteSum& sum, int dx, int dy) {
        sum.add(span_.load(job_.current[y_ + dy] + dx));
        ZYN_UNROLL
        for (int i = 0; i < 2; ++i) {
            const __m128i samples = span_.load(job_.reference(i, y_ + dy) + dx), far = isFar_(samples);
            if (i < Windows) sum.addUnless(far, samples);
            allFar_ = _mm_and_si128(allFar_, far);
        }
    }

    // Comes after all positions. Where no window is summed, it is here that a threshold below 1 lets nothing pass.
    ZYN_INLINE void addCentres(ByteSum& sum) const {
        const __m128i gaps = _mm_or_si128(allFar_, splat8(job_.threshold < 1 ? 0xFF : 0));
        ZYN_UNROLL
        for (int i = Windows; i < 2; ++i) sum.addUnless(gaps, span_.load(job_.reference(i, y_)));
    }

private:
    const Job& job_;
    Span<Count> span_;
    int y_;
    FarFrom isFar_;
    __m128i allFar_ = splat8(0xFF);
};

// The 3x3 window, which the picture never clips. Sums stay within 27 * 255, and means within 255.
template <int Windows>
void ownFilterDenoiseAdaptive_8u_C1R(const Job job) {
    constexpr int kPositions = 9, kOffered = kPositions * (1 + Windows) + 2 - Windows;
    static constexpr WordTable<kOffered - kPositions + 1> kReciprocals(
        [](int gaps) { return reciprocalOf(kOffered - gaps); });
    const ZynRect area = job.interior;
    for (int y = area.y; y < area.y + area.height; ++y) {
        forEachSpan(area.x, area.x + area.width, [&]<int Count>(Span<Count> span) {
            Gatherer<Windows, Count> gatherer(job, span, y);
            ByteSum sum;
            // Unrolled further, the taps would be scheduled together and spill.
#pragma GCC unroll 1
            for (int dy = -1; dy <= 1; ++dy) {
                ZYN_UNROLL
                for (int dx = -1; dx <= 1; ++dx) gatherer.addPosition(sum, dx, dy);
            }
            gatherer.addCentres(sum);
            span.store(job.destination[y], truncatedMean(sum, kReciprocals));
        });
    }
}

// Sums and counts of gaps in 32 bits, in the order of a span's even samples and then its odd ones. A sum can wrap only
// where its reciprocal is 0.
class WideSum {
public:
    // Moves `sum` here and clears it.
    ZYN_INLINE void absorb(ByteSum& sum) {
        accumulate(totals_, sum.total());
        accumulate(gaps_, split(sum.gaps()));
        sum = {};
    }

    ZYN_INLINE uint8_t mean(int sample, int offered, const uint16_t* reciprocals) const {
        const int lane = sample % 2 * 8 + sample / 2;
        return uint8_t(std::min<uint64_t>(uint64_t{totals_[lane]} * reciprocals[offered - gaps_[lane]] >> 16, 255));
    }

private:
    using PerSample = std::array<uint32_t, 16>;

    ZYN_INLINE static void accumulate(PerSample& lanes, Words words) {
        const Halves even = widen16u(words.even), odd = widen16u(words.odd);
        const Vectors<4> addends = {even.low, even.high, odd.low, odd.high};
        ZYN_UNROLL
        for (int i = 0; i < 4; ++i) store<16>(&lanes[4 * i], _mm_add_epi32(load<16>(&lanes[4 * i]), addends[i]));
    }

    PerSample totals_{}, gaps_{};
};

// Any window. The picture must clip it alike for all columns of the span.
template <int Windows, int Count>
void filterSpan(const Job& job, Span<Count> span, int y) {
    constexpr int kPositionsPerSum = 80;  // with the centres, a ByteSum has room for their samples
    const int x = int(span.x);
    const int left = std::min(job.reach.width, x), right = std::min(job.reach.width, job.picture.width - Count - x);
    const int up = std::min(job.reach.height, y), down = std::min(job.reach.height, job.picture.height - 1 - y);
    Gatherer<Windows, Count> gatherer(job, span, y);
    ByteSum sum;
    WideSum wide;
    int room = kPositionsPerSum;
    for (int dy = -up; dy <= down; ++dy) {
        for (int dx = -left; dx <= right; ++dx) {
            gatherer.addPosition(sum, dx, dy);
            if (--room > 0) continue;
            wide.absorb(sum);
            room = kPositionsPerSum;
        }
    }
    gatherer.addCentres(sum);
    wide.absorb(sum);

    const int offered = (left + 1 + right) * (up + 1 + down) * gatherer.kPerPosition + gatherer.kCentres;
    uint8_t* out = job.destination[y] + x;
    ZYN_UNROLL
    for (int i = 0; i < Count; ++i) out[i] = wide.mean(i, offered, job.reciprocals);
}

template <int Windows>
void filterInterior(const Job& job) {
    if (job.reach.width == 1 && job.reach.height == 1) return ownFilterDenoiseAdaptive_8u_C1R<Windows>(job);
    const int begin = job.interior.x, end = begin + std::max(job.interior.width, 0);
    const int firstWhole = std::clamp(job.reach.width, begin, end);
    const int firstClipped = std::clamp(job.picture.width - job.reach.width, firstWhole, end);
    for (int y = job.interior.y; y < job.interior.y + job.interior.height; ++y) {
        const auto filter = [&](auto span) { filterSpan<Windows>(job, span, y); };
        forEachSpan<1>(begin, firstWhole, filter);
        forEachSpan(firstWhole, firstClipped, filter);
        forEachSpan<1>(firstClipped, end, filter);
    }
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(ZynDenoiseAdaptiveState** ppState, ZynSize roiSize,
                                                   ZynSize maskSize) {
    if (anyNull(ppState)) return zynStatusNullPointer;
    if (outside(maskSize.width, 1, roiSize.width) || outside(maskSize.height, 1, roiSize.height))
        return zynStatusSizeError;
    ZynDenoiseAdaptiveState* state = *ppState = allocate<ZynDenoiseAdaptiveState>(1);
    if (!state) return zynStatusNoMemory;

    // The cap keeps the count from overflowing; it is far beyond what can be allocated.
    const int64_t side = 2 * std::min(std::max(maskSize.width, maskSize.height), 1 << 16) + 1;
    const int64_t entries = kFrames * side * side + 1;
    *state = {maskSize.width, maskSize.height, roiSize.width, roiSize.height, allocate<uint16_t>(entries)};
    if (!state->pReciprocals) return zynStatusNoMemory;
    for (int64_t count = 0; count < entries; ++count) state->pReciprocals[count] = reciprocalOf(count);
    return zynStatusOk;
}

ZynStatus zyniFilterDenoiseAdaptiveFree_8u_C1(ZynDenoiseAdaptiveState* pState) {
    if (anyNull(pState)) return zynStatusNullPointer;
    if (pState->pReciprocals) ownFree(std::exchange(pState->pReciprocals, nullptr));
    ownFree(pState);
    return zynStatusOk;
}

ZynStatus zyniFilterDenoiseAdaptive_8u_C1R(const uint8_t* const pSrc[3], int32_t srcStep, uint8_t* pDst,
                                           int32_t dstStep, ZynSize picSize, const ZynRect* pRoi, ZynSize maskSize,
                                           int32_t threshold, ZynDenoiseAdaptiveMode mode,
                                           const ZynDenoiseAdaptiveState* pState) {
    if (anyNull(pSrc, pDst, pState, pRoi) || anyNull(pSrc[0], pSrc[1], pSrc[2], pState->pReciprocals))
        return zynStatusNullPointer;
    const ZynRect region = *pRoi;
    if (std::min({region.width, region.height, maskSize.width, maskSize.height}) < 1 || !liesInside(region, picSize))
        return zynStatusSizeError;
    if (maskSize.width != pState->maskWidth || maskSize.height != pState->maskHeight ||
        region.width != pState->roiWidth || region.height != pState->roiHeight)
        return zynStatusSizeError;
    if (outside(mode, zynDenoiseNoWindow, zynDenoiseBothWindows)) return zynStatusWarnMode;

    const int leading = mode == zynDenoiseSecondWindow ? 2 : 0;
    const Job job{.current = {pSrc[1], srcStep},
                  .references = {pSrc[leading], pSrc[2 - leading]},
                  .destination = {pDst, dstStep},
                  .picture = picSize,
                  .interior = interiorOf(region, picSize),
                  .reach = maskSize,
                  .threshold = threshold,
                  .reciprocals = pState->pReciprocals};
    if (mode == zynDenoiseNoWindow || threshold < 1)
        filterInterior<0>(job);
    else if (mode == zynDenoiseBothWindows)
        filterInterior<2>(job);
    else
        filterInterior<1>(job);
    copyPictureBorder(job.current, job.destination, region, picSize);
    return zynStatusOk;
}
