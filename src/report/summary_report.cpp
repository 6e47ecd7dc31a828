#include "report/summary_report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "korax_version.h"
#include "model/levels.h"
#include "report/number_text.h"

namespace korax {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Smallest, largest and sum of a list; any NaN makes all three NaN, so the
// result does not depend on where the NaN stands (std::min would).
class Range {
public:
    void add(double v) {
        if (std::isnan(v)) {
            has_nan_ = true;
            return;
        }
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
        sum_ += v;
    }
    double min() const { return has_nan_ ? NaN : min_; }
    double max() const { return has_nan_ ? NaN : max_; }
    double mean(std::size_t n) const { return has_nan_ ? NaN : sum_ / static_cast<double>(n); }

private:
    double min_ = std::numeric_limits<double>::infinity();
    double max_ = -std::numeric_limits<double>::infinity();
    double sum_ = 0.0;
    bool has_nan_ = false;
};

BandValues band_levels(const TestPointResult& r) {
    return {r.S125(), r.S250(), r.S500(), r.S1k(), r.S2k(), r.S4k(), r.S8k()};
}

SetStats empty_set_stats() {
    SetStats s;
    s.level_mean.fill(NaN);
    s.snr.fill(NaN);
    s.mti_mean.fill(NaN);
    s.z_min = s.z_max = s.z_mean = NaN;
    s.a_min = s.a_max = s.a_mean = NaN;
    s.st_min = s.st_max = s.st_mean = s.st_sd = NaN;
    s.share.fill(NaN);
    return s;
}

// What a set's statistics take from the noise levels the report prints.
void set_noise_terms(SetStats& s, const BandValues& noise_levels) {
    s.noise_z = total_level(noise_levels);
    s.noise_a = total_level(noise_levels, A_WEIGHTING);
    if (s.n == 0) return;
    for (std::size_t k = 0; k < BAND_COUNT; ++k) s.snr[k] = s.level_mean[k] - noise_levels[k];
}

// Statistics of the n test points at(0) .. at(n - 1).
template <typename At>
SetStats set_stats(std::size_t n, At at, const BandValues& noise_levels) {
    SetStats s = empty_set_stats();
    if (n == 0) {
        set_noise_terms(s, noise_levels);
        return s;
    }
    s.n = n;
    BandValues level_sum{};
    BandValues mti_sum{};
    Range z, a, st;
    std::array<std::size_t, THRESHOLDS.size()> at_or_above{};
    for (std::size_t i = 0; i < n; ++i) {
        const TestPointResult& r = at(i);
        const BandValues levels = band_levels(r);
        for (std::size_t k = 0; k < BAND_COUNT; ++k) {
            level_sum[k] += levels[k];
            mti_sum[k] += r.MTI_unw[k];
        }
        z.add(r.Z);
        a.add(r.A);
        st.add(r.STIr);
        for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
            if (r.STIr >= THRESHOLDS[t]) ++at_or_above[t];
    }
    const double count = static_cast<double>(n);
    for (std::size_t k = 0; k < BAND_COUNT; ++k) {
        s.level_mean[k] = level_sum[k] / count;
        s.mti_mean[k] = mti_sum[k] / count;
    }
    set_noise_terms(s, noise_levels);
    s.z_min = z.min(), s.z_max = z.max(), s.z_mean = z.mean(n);
    s.a_min = a.min(), s.a_max = a.max(), s.a_mean = a.mean(n);
    s.st_min = st.min(), s.st_max = st.max(), s.st_mean = st.mean(n);

    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = at(i).STIr - s.st_mean;
        squares += d * d;
    }
    s.st_sd = std::sqrt(squares / count);  // population SD: divided by n

    // A NaN STIr is neither above nor below a threshold: the share is unknown.
    const bool st_unknown = std::isnan(s.st_mean);
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        s.share[t] = st_unknown ? NaN : static_cast<double>(at_or_above[t]) / count * 100.0;
    return s;
}

struct BlockTitles {
    std::string heading;
    std::string_view signal_level;
    std::string_view mti;
};

// The two blocks differ in these texts ("ovtave" and "::" included) and in the set.
BlockTitles all_testpoints_titles() {
    return {
        "*** KORAX v" + std::string(KORAX_VERSION) +
            ", Post processing App for ZELVANO - Summary: all testpoints ***",
        "Signal level:", "MTI (mean) per ovtave band:   125    250    500   1000   2000   4000   8000 Hz"};
}

BlockTitles best_set_titles() {
    return {
        "*** KORAX v" + std::string(KORAX_VERSION) +
            ", Post processing App for ZELVANO, - Summary: Best 90% of STIr ***",
        "Signal level::", "MTI (mean) per octave band:   125    250    500   1000   2000   4000   8000 Hz"};
}

// What both blocks print alike.
struct SharedTexts {
    const std::vector<std::string>& files;
    const RunSettings& settings;
    std::string crest;
    std::string noise;
};

std::string yes_no(bool on) { return on ? "Yes" : "No"; }

// Lines 5 to 11: every value starts at position 39.
std::string setting_line(std::string_view label, std::string_view value) {
    std::string line(label);
    line.resize(38, ' ');
    line += value;
    return line;
}

// Lines 14 to 16: seven 7-character fields after a 29-character label.
std::string band_row(std::string_view label, const BandValues& values) {
    std::string line(label);
    line.resize(29, ' ');
    for (double v : values) line += format_fixed(v, 7, 1);
    return line;
}

std::string z_a_line(std::string_view label, double z, double a) {
    return std::string(label) + format_fixed(z, 5, 1) + " dB(Z) / " + format_fixed(a, 5, 1) + " dB(A)";
}

void append_block(std::vector<ReportLine>& out, const BlockTitles& titles, const SetStats& s,
                  const SharedTexts& shared) {
    const AnalysisSettings& settings = shared.settings.analysis;
    auto plain = [&out](std::string text) { out.push_back({std::move(text), false}); };
    auto heading = [&out](std::string_view text) { out.push_back({std::string(text), true}); };

    heading(titles.heading);
    plain("Files:");
    for (const std::string& path : shared.files) plain("  - " + path);
    plain("");
    plain(setting_line("Testpoints:", std::to_string(s.n)));
    plain(setting_line("Speech spectrum (DIN 60268-16:2021):", yes_no(settings.apply_speech)));
    plain(setting_line("Crest factor:", shared.crest));
    plain(setting_line("Masking:", yes_no(settings.apply_mask)));
    plain(setting_line("Hearing threshold:", yes_no(settings.apply_thresh)));
    plain(setting_line("Noise included:", shared.noise));
    plain(setting_line("MTI weighting factors:", "male"));
    plain("");
    heading("Octave level:                    125    250    500   1000   2000   4000   8000 Hz");
    plain(band_row("Signal level in dB (mean):", s.level_mean));
    plain(band_row("Noise level in dB:", settings.noise_levels));
    plain(band_row("Signal-to-noise ratio in dB:", s.snr));
    plain("");
    heading(titles.signal_level);
    plain(z_a_line("Min     = ", s.z_min, s.a_min));
    plain(z_a_line("Max     = ", s.z_max, s.a_max));
    plain(z_a_line("Mean    = ", s.z_mean, s.a_mean));
    plain("");
    heading("Noise level:");
    plain(z_a_line("          ", s.noise_z, s.noise_a));
    plain("");
    heading("Speech Transmission Index (STIr):");
    plain("Min     = " + format_fixed(s.st_min, 5, 3));
    plain("Max     = " + format_fixed(s.st_max, 5, 3));
    plain("Mean    = " + format_fixed(s.st_mean, 5, 3) + " (SD=" + format_fixed(s.st_sd, 5, 3) + ")");
    plain("");
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        plain("STIr \u2265 " + format_fixed(THRESHOLDS[t], 0, 2) + ": " + format_fixed(s.share[t], 0, 1) +
              "%");
    plain("");
    heading(titles.mti);
    std::string mti_row(26, ' ');
    for (double v : s.mti_mean) mti_row += format_fixed(v, 7, 3);
    plain(std::move(mti_row));
    plain("");
}

SharedTexts shared_texts(const std::vector<std::string>& files, const RunSettings& settings) {
    return {
        files,
        settings,
        std::to_string(crest_factor_db(settings.analysis.crest)) + " dB",
        settings.apply_noise ? "Yes" : "No (\u201320 dB input)",
    };
}

void append_two_blocks(std::vector<ReportLine>& out, const SummaryStats& stats, const SharedTexts& shared) {
    append_block(out, all_testpoints_titles(), stats.all, shared);
    append_block(out, best_set_titles(), stats.best90, shared);
}

constexpr std::string_view NO_TESTPOINT_IN_RUN =
    "No complete test point (seven rows) was found in the chosen files.";
constexpr std::string_view NO_TESTPOINT_IN_FILE = "No complete test point (seven rows) was found in this file.";

}  // namespace

namespace {

// An unsigned key in the comparator's order: every NaN lowest and equal to the
// others, -0.0 equal to +0.0, then the numbers ascending.
std::uint64_t stir_order_key(double v) {
    constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
    if (std::isnan(v)) return 0;
    if (v == 0.0) v = 0.0;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return (bits & SIGN) != 0 ? ~bits : bits | SIGN;  // -inf becomes 0x000f..., above NaN's 0
}

}  // namespace

std::vector<std::size_t> best_set_indices(const std::vector<double>& stir) {
    const std::size_t n = stir.size();
    // N x 0.1 truncated, which equals N / 10 for every N.
    const auto cutoff = static_cast<std::size_t>(static_cast<double>(n) * 0.1);

    // A least-significant-digit radix sort on the key, 11 bits a pass: stable, so
    // equal values stay in test-point order, and linear, where a comparison
    // sort of a million values took most of the report's time.
    struct Entry {
        std::uint64_t key;
        std::size_t index;
    };
    constexpr unsigned DIGIT_BITS = 11;
    constexpr std::size_t BUCKETS = std::size_t{1} << DIGIT_BITS;
    constexpr unsigned PASSES = (64 + DIGIT_BITS - 1) / DIGIT_BITS;
    std::vector<Entry> entries(n), scratch(n);
    std::vector<std::array<std::size_t, PASSES>> counts(BUCKETS);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = {stir_order_key(stir[i]), i};
        for (unsigned p = 0; p < PASSES; ++p)
            ++counts[(entries[i].key >> (p * DIGIT_BITS)) & (BUCKETS - 1)][p];
    }
    for (unsigned p = 0; p < PASSES; ++p) {
        const unsigned shift = p * DIGIT_BITS;
        // A digit that all keys share leaves the order as it is.
        if (n == 0 || counts[(entries[0].key >> shift) & (BUCKETS - 1)][p] == n) continue;
        std::size_t start = 0;
        for (auto& count : counts) start += std::exchange(count[p], start);
        for (const Entry& e : entries) scratch[counts[(e.key >> shift) & (BUCKETS - 1)][p]++] = e;
        entries.swap(scratch);
    }

    std::vector<std::size_t> best;
    best.reserve(n - cutoff);
    for (std::size_t i = cutoff; i < n; ++i) best.push_back(entries[i].index);
    return best;
}

SummaryStats summary_stats(std::span<const TestPointResult> results, const BandValues& noise_levels) {
    std::vector<double> stir;
    stir.reserve(results.size());
    for (const TestPointResult& r : results) stir.push_back(r.STIr);

    SummaryStats stats;
    stats.best_set = best_set_indices(stir);
    stats.all = set_stats(
        results.size(), [&](std::size_t i) -> const TestPointResult& { return results[i]; }, noise_levels);
    // Summed in test-point order, so that a best set from which nothing was
    // dropped (N < 10) gives block 1's numbers to the last bit.
    std::vector<bool> in_best(results.size());
    for (std::size_t i : stats.best_set) in_best[i] = true;
    std::vector<std::size_t> kept;
    kept.reserve(stats.best_set.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        if (in_best[i]) kept.push_back(i);
    stats.best90 = set_stats(
        kept.size(), [&](std::size_t i) -> const TestPointResult& { return results[kept[i]]; }, noise_levels);
    return stats;
}

PreparedSummary prepare_summary(const std::vector<TestPointResult>& results) {
    PreparedSummary prepared;
    SummaryReport& report = prepared.report;
    const std::size_t n = results.size();
    if (n == 0) return prepared;

    report.last_ST.reserve(n);
    report.last_Zs.reserve(n);
    report.last_As.reserve(n);
    for (const TestPointResult& r : results) {
        report.last_ST.push_back(r.STIr);
        report.last_Zs.push_back(r.Z);
        report.last_As.push_back(r.A);
    }

    prepared.stats = summary_stats(results, DEFAULT_NOISE_LEVELS);  // restated when written
    const SummaryStats& stats = prepared.stats;
    report.ninty_ST.reserve(stats.best_set.size());
    report.ninty_Zs.reserve(stats.best_set.size());
    report.ninty_As.reserve(stats.best_set.size());
    for (std::size_t i : stats.best_set) {
        report.ninty_ST.push_back(results[i].STIr);
        report.ninty_Zs.push_back(results[i].Z);
        report.ninty_As.push_back(results[i].A);
    }
    return prepared;
}

SummaryReport write_summary_report(PreparedSummary prepared, const std::vector<std::string>& files,
                                   const RunSettings& settings) {
    SummaryReport report = std::move(prepared.report);
    if (report.last_ST.empty()) {
        report.lines.push_back({std::string(NO_TESTPOINT_IN_RUN), false});
        return report;
    }
    SummaryStats& stats = prepared.stats;
    set_noise_terms(stats.all, settings.analysis.noise_levels);
    set_noise_terms(stats.best90, settings.analysis.noise_levels);
    append_two_blocks(report.lines, stats, shared_texts(files, settings));
    return report;
}

SummaryReport build_summary_report(const std::vector<TestPointResult>& results,
                                   const std::vector<std::string>& files, const RunSettings& settings) {
    return write_summary_report(prepare_summary(results), files, settings);
}

std::vector<ReportLine> per_file_report(const std::vector<TestPointResult>& results,
                                        const std::vector<std::string>& files,
                                        const TestPointOrigins& origins, const RunSettings& settings) {
    std::vector<ReportLine> lines;
    const std::span<const TestPointResult> all(results);
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        lines.push_back({"*** File " + std::to_string(f + 1) + " of " + std::to_string(files.size()) + ": " +
                             files[f] + " ***",
                         true});
        const std::span<const TestPointResult> own = all.subspan(origins.file_begin(f), origins.file_testpoints(f));
        if (own.empty()) {
            lines.push_back({std::string(NO_TESTPOINT_IN_FILE), false});
            lines.push_back({"", false});
            continue;
        }
        const std::vector<std::string> file{files[f]};
        append_two_blocks(lines, summary_stats(own, settings.analysis.noise_levels), shared_texts(file, settings));
    }
    return lines;
}

std::string report_text(const std::vector<ReportLine>& lines) {
    std::size_t size = 0;
    for (const ReportLine& line : lines) size += line.text.size() + 1;
    std::string text;
    text.reserve(size);
    for (const ReportLine& line : lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

}  // namespace korax
