// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/results_json.h"

#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "korax_version.h"
#include "report/export_number.h"
#include "report/number_text.h"
#include "report/qualification_band.h"
#include "report/summary_stats.h"

namespace korax {
namespace {

// Keys stay in the order written here, which is the order of the CSV columns.
using Json = nlohmann::ordered_json;

// Every figure goes through export_number.h: NaN as null, the band of a NaN as null.
Json band_json(double sti) { return json_band(qualification_band(sti)); }

Json set_json(const SetStats& s) {
    Json shares = Json::object();
    // The keys are the thresholds as the report writes them: "0.40", "0.45", "0.50".
    for (std::size_t t = 0; t < THRESHOLDS.size(); ++t)
        shares[format_fixed(THRESHOLDS[t], 0, 2)] = json_number(s.share[t]);
    return {
        {"testpoints", s.n},
        {"STIr",
         {{"min", json_number(s.st_min)},
          {"max", json_number(s.st_max)},
          {"mean", json_number(s.st_mean)},
          {"sd", json_number(s.st_sd)}}},
        {"Z",
         {{"min", json_number(s.z_min)}, {"max", json_number(s.z_max)}, {"mean", json_number(s.z_mean)}}},
        {"A",
         {{"min", json_number(s.a_min)}, {"max", json_number(s.a_max)}, {"mean", json_number(s.a_mean)}}},
        {"shares_percent", shares},
        {"band_of_mean", band_json(s.st_mean)},
        {"level_mean_db", json_numbers(s.level_mean)},
        {"snr_db", json_numbers(s.snr)},
        {"mti_mean", json_numbers(s.mti_mean)},
        {"noise_total_db", {{"Z", json_number(s.noise_z)}, {"A", json_number(s.noise_a)}}},
    };
}

Json summary_json(std::span<const TestPointResult> results, const RunSettings& settings) {
    const SummaryStats stats = summary_stats(results, settings.analysis.noise_levels);
    return {{"all", set_json(stats.all)}, {"best90", set_json(stats.best90)}};
}

Json settings_json(const RunSettings& settings) {
    const AnalysisSettings& a = settings.analysis;
    Json json = {{"crest_factor_db", crest_factor_db(a.crest)}};
    for (const CorrectionSwitch& s : CORRECTION_SWITCHES)
        if (listed(a, s)) json[std::string(s.json_key)] = a.*s.field;
    json["noise_included"] = settings.apply_noise;
    json["noise_levels_db"] = json_numbers(a.noise_levels);
    return json;
}

Json test_point_json(const std::string& file, std::size_t i, const TestPointResult& r,
                     const TestPointOrigin& origin) {
    return {
        {"file", file},
        {"testpoint", i + 1},
        {"testpoint_in_file", origin.index_in_file},
        {"first_line", origin.first_line},
        {"STIr", json_number(r.STIr)},
        {"band", band_json(r.STIr)},
        {"CIS", json_number(cis(r.STIr))},
        {"Z", json_number(r.Z)},
        {"A", json_number(r.A)},
        {"L", json_numbers(r.SPLs)},
        {"MTI", json_numbers(r.MTI_unw)},
    };
}

constexpr int INDENT = 2;
// The empty list as the document's dump writes it at the top level, and the
// indent of the list's elements one level further in.
constexpr std::string_view TEST_POINTS_KEY = "\n  \"testpoints\": []";
constexpr std::string_view LIST_INDENT = "    ";

std::string dump(const Json& json) {
    // A path that is not valid UTF-8 (possible on Linux) must not abort the export.
    return json.dump(INDENT, ' ', false, Json::error_handler_t::replace);
}

// Appends an element's own dump moved in by LIST_INDENT: its line breaks are all
// layout, since the library escapes every line break inside a string.
void append_indented(std::string& text, const std::string& element) {
    std::size_t from = 0;
    for (std::size_t at; (at = element.find('\n', from)) != std::string::npos; from = at + 1) {
        text.append(element, from, at + 1 - from);
        text += LIST_INDENT;
    }
    text.append(element, from);
}

Json outcomes_json(std::span<const RuleOutcome> outcomes) {
    Json list = Json::array();
    for (const RuleOutcome& o : outcomes)
        list.push_back(
            {{"rule", o.rule}, {"set", o.set}, {"value", json_number(o.printed)}, {"pass", o.met}});
    return list;
}

// "pass", with what kept a PASS back or was judged as analysed when a judged
// test point has an empty field, then "rules".
Json judgement_json(const Judgement& judgement) {
    Json json = {{"pass", judgement.pass}};
    if (judgement.incomplete.count != 0) {
        Json first = Json::array();
        for (const TestPointPlace& place : judgement.incomplete.first)
            first.push_back({{"path", place.path}, {"line", place.line}});
        json["incomplete"] = {{"test_points", judgement.incomplete.count},
                              {"judged_as_analysed", judgement.incomplete_judged},
                              {"first", std::move(first)}};
    }
    json["rules"] = outcomes_json(judgement.rules);
    return json;
}

Json verdict_json(const Verdict& verdict) {
    Json per_file = Json::array();
    for (const FileVerdict& file : verdict.per_file) {
        Json own = {{"path", file.path}};
        own.update(judgement_json(file));
        per_file.push_back(std::move(own));
    }
    Json json = judgement_json(verdict);
    json["per_file"] = std::move(per_file);
    return json;
}

std::string document_text(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                          const TestPointOrigins& origins, const RunSettings& settings,
                          const Verdict* verdict) {
    Json file_list = Json::array();
    Json per_file = Json::array();
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        file_list.push_back({{"path", files[f]}, {"testpoints", origins.file_test_points(f)}});
        Json own =
            summary_json(results.subspan(origins.file_begin(f), origins.file_test_points(f)), settings);
        per_file.push_back(
            {{"path", files[f]}, {"all", std::move(own["all"])}, {"best90", std::move(own["best90"])}});
    }

    Json document = {
        {"version", KORAX_VERSION},
        {"settings", settings_json(settings)},
        {"files", std::move(file_list)},
        {"testpoints", Json::array()},  // filled in below, one test point at a time
        {"summary", summary_json(results, settings)},
        {"per_file", std::move(per_file)},
    };
    if (verdict) document["verdict"] = verdict_json(*verdict);
    std::string text = dump(document) + "\n";
    if (results.empty()) return text;

    // A million test points as one tree take gigabytes: the list is written into
    // the document's text one test point at a time, as the dump of the whole
    // tree would lay it out.
    const std::size_t list_at = text.find(TEST_POINTS_KEY);
    if (list_at == std::string::npos) throw std::logic_error("results_json: no test point list");
    std::string tail = text.substr(list_at + TEST_POINTS_KEY.size() - 1);  // from the closing bracket
    text.resize(list_at + TEST_POINTS_KEY.size() - 1);
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        for (std::size_t i = origins.file_begin(f); i < origins.file_end(f); ++i) {
            text += i == 0 ? "\n" : ",\n";
            text += LIST_INDENT;
            append_indented(text, dump(test_point_json(files[f], i, results[i], origins.at(i))));
            // Sized once from the first test point, with some room: growing by
            // doubling would at the end hold the text twice over.
            if (i == 0)
                text.reserve(text.size() + tail.size() + (text.size() - list_at) * results.size() / 8 * 9);
        }
    }
    text += "\n  ";
    text += tail;
    return text;
}

}  // namespace

std::string results_json(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                         const TestPointOrigins& origins, const RunSettings& settings) {
    return document_text(files, results, origins, settings, nullptr);
}

std::string results_json(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                         const TestPointOrigins& origins, const RunSettings& settings,
                         const Verdict& verdict) {
    return document_text(files, results, origins, settings, &verdict);
}

}  // namespace korax
