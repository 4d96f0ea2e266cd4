// Building of run-level encode tables.
#include <cstdlib>

#include "core/code_list.h"
#include "core/memory.h"

namespace zyn {
namespace {

constexpr int kRuns = 64;

struct RunCensus {
    int64_t records = 0;
    // Stays -1 for a run without records, and fillTable then writes that to the run's centre word.
    int64_t largestLevel = -1;
};

struct Census {
    std::array<RunCensus, kRuns> runs;
    int largestRun = 0;
    uint32_t markerFields = 0;  // of the escape and end-of-block codes
    bool runsInRange = true;

    // Each run gets half of its records' words on either side of its centre, and must stay within them.
    bool fits() const {
        // Four records allow levels -2 to 2. Two records with levels 1 and 2 fail, since only one
        // word lies on either side.
        return runsInRange &&
               std::all_of(runs.begin(), runs.end(), [](RunCensus run) { return run.largestLevel <= run.records / 2; });
    }
};

Census takeCensus(const CodeList& list) {
    Census census;
    list.forEach([&](const CodeRecord& record) {
        const int32_t run = record.meaning[0];
        // The length takes the low four bits: code 3 of length 2 gives 50.
        const uint32_t field = record.code << 4 | uint32_t(record.length);
        if (run == zynVlcRunEscape) {
            census.markerFields |= field;
        } else if (run == zynVlcRunEndOfBlock) {
            census.markerFields |= field << 10;
        } else if (outside(run, 0, kRuns - 1)) {
            census.runsInRange = false;
        } else {
            RunCensus& ofRun = census.runs[run];
            ++ofRun.records;
            // Widened before abs, because the magnitude of INT32_MIN does not fit in 32 bits.
            ofRun.largestLevel = std::max(ofRun.largestLevel, std::abs(int64_t{record.meaning[1]}));
            census.largestRun = std::max(census.largestRun, run);
        }
    });
    return census;
}

void fillTable(const CodeList& list, const Census& census, ZynRLEncodeTable* table) {
    table[0] = int32_t(census.markerFields | uint32_t(census.largestRun) << 20);
    // Word 0 is the header, and one word for each run up to the largest follows it.
    int64_t firstFree = census.largestRun + 2;
    for (int run = 0; run <= census.largestRun; ++run) {
        // With four records for run 0 and two for run 1, the centres are words 5 and 9, and
        // table[1] and table[2] hold 20 and 36.
        const int64_t side = census.runs[run].records / 2, centre = firstFree + side;
        table[1 + run] = int32_t(4 * centre);
        table[centre] = int32_t(census.runs[run].largestLevel);
        firstFree = centre + side + 1;
    }
    list.forEach([&](const CodeRecord& record) {
        const int32_t run = record.meaning[0], level = record.meaning[1];
        // After fits(), a run of kRuns or more can only be a marker, whose code is already in word
        // 0.
        if (run < kRuns) table[table[1 + run] / 4 + level] = int32_t(record.code << 16 | uint32_t(record.length));
    });
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniCreateRLEncodeTable(const ZynVlcSourceTable* pSrcTable, ZynRLEncodeTable** ppDstTable) {
    if (anyNull(pSrcTable, ppDstTable)) return zynStatusNullPointer;
    const CodeList list(pSrcTable, ListKind::runLevels);
    const Census census = takeCensus(list);
    if (!census.fits()) return zynStatusOutOfRange;
    // A run takes at most its records plus a centre word. The header and the run offsets add
    // largestRun + 2, so fillTable stays inside.
    const int64_t words = 2 * census.largestRun + list.size() + 3;
    auto* table = allocate<ZynRLEncodeTable>(words);
    if (!table) return zynStatusNoMemory;
    // The allocation is uninitialised, and levels without a record must read as 0.
    std::fill_n(table, words, 0);
    fillTable(list, census, table);
    *ppDstTable = table;
    return zynStatusOk;
}
