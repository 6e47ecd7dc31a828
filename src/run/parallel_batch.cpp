#include "run/parallel_batch.h"

#include "model/analysis_kernel.h"

#ifdef KORAX_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace korax {

#ifdef KORAX_HAVE_TBB

namespace {

// Test points per task: large enough that the settings terms and the
// scheduling cost nothing beside the analysis (about 2 us a test point), small
// enough that a late thread still finds work.
constexpr std::size_t GRAIN = 2048;

}  // namespace

unsigned batch_threads(unsigned jobs) {
    // The cores this process may use, as TBB counts them (affinity mask, cgroups).
    return jobs != 0 ? jobs : static_cast<unsigned>(tbb::info::default_concurrency());
}

void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned jobs) {
    const unsigned threads = batch_threads(jobs);
    if (threads <= 1 || blocks.size() <= GRAIN) {
        analyze_batch(blocks, settings, results);
        return;
    }
    const auto analyse_in_parallel = [&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks.size(), GRAIN),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              analyze_batch(blocks.subspan(range.begin(), range.size()), settings,
                                            results.subspan(range.begin(), range.size()));
                          });
    };
    // Called by the reader as it goes, inside its own arena of as many threads:
    // an arena within it would leave the reader's workers idle beside ours.
    if (tbb::this_task_arena::max_concurrency() == static_cast<int>(threads)) {
        analyse_in_parallel();
        return;
    }
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute(analyse_in_parallel);
}

#else

unsigned batch_threads(unsigned) { return 1; }

void analyze_batch_parallel(std::span<const TestPointBlock> blocks, const AnalysisSettings& settings,
                            std::span<TestPointResult> results, unsigned) {
    analyze_batch(blocks, settings, results);
}

#endif

}  // namespace korax
