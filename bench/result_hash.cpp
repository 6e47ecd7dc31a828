// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a hash of every per-test-point result of the given files under each
// combination of crest factor, correction switches and noise, to show that a
// faster kernel changes no bit.
//
//   result_hash [--batch] FILE...
//
// --batch hashes analyze_batch's results instead of analyze_test_point's;
// KORAX_KERNEL=generic in the environment hashes the kernel's generic path
// where the processor would take the AVX2 one.
// One line per combination (the crest setting, each switch of
// CORRECTION_SWITCHES in table order as 0 or 1, the noise, the hash), then the
// hash of all lines. The hash covers the bits of SPLs, MTI_unw, STIr, Z and A.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/selection.h"
#include "model/analysis.h"
#include "model/analysis_kernel.h"
#include "model/settings.h"

namespace {

class Fnv1a {
public:
    void add(double v) {
        auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i, bits >>= 8) {
            state_ ^= bits & 0xffu;
            state_ *= 0x100000001b3u;
        }
    }
    void add(const korax::BandValues& values) {
        for (double v : values) add(v);
    }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0xcbf29ce484222325u;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace korax;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool batch = !args.empty() && args.front() == "--batch";
    if (batch) args.erase(args.begin());
    if (args.empty()) {
        std::fprintf(stderr, "usage: result_hash [--batch] FILE...\n");
        return 2;
    }
    const auto blocks = read_selection(args).blocks;
    std::vector<TestPointResult> results(blocks.size());
    Fnv1a total;
    for (int crest : {0, 6, 9}) {
        // The switches from the low bits, as with_switches takes them; the noise in the bit above.
        for (unsigned bits = 0; bits < 2 * SWITCH_COMBINATIONS; ++bits) {
            AnalysisSettings settings = with_switches(AnalysisSettings{.crest = crest}, bits);
            const bool noise = (bits & SWITCH_COMBINATIONS) != 0;
            if (!noise) settings.noise_levels.fill(EXCLUDED_NOISE_LEVEL);
            Fnv1a hash;
            if (batch) {
                analyze_batch(blocks, settings, results);
            } else {
                for (std::size_t i = 0; i < blocks.size(); ++i)
                    results[i] = analyze_test_point(blocks[i], settings);
            }
            for (const TestPointResult& r : results) {
                hash.add(r.SPLs);
                hash.add(r.MTI_unw);
                hash.add(r.STIr);
                hash.add(r.Z);
                hash.add(r.A);
            }
            std::printf("%d", crest);
            for (const CorrectionSwitch& s : CORRECTION_SWITCHES) std::printf(" %d", settings.*s.field);
            std::printf(" %d %016llx\n", noise, static_cast<unsigned long long>(hash.value()));
            std::fflush(stdout);
            total.add(std::bit_cast<double>(hash.value()));
        }
    }
    std::printf("all %016llx (%zu test points)\n", static_cast<unsigned long long>(total.value()),
                blocks.size());
    return 0;
}
