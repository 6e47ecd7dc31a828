// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/testpoint_csv.h"

#include <iterator>

#include <fmt/format.h>

#include "report/export_number.h"
#include "report/qualification_band.h"

namespace korax {
namespace {

// Builds the CSV text of a run: a header line, then a row per test point, walked file by file
// through the index ranges that the origins give. Rows are appended to one growing string, so
// fields must be written in the header's column order. Text is quoted only if it holds a comma, a
// quote or a line break.
void put_text(std::string& csv, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        csv += text;
        return;
    }
    csv += '"';
    for (const char c : text) {
        // A quote inside the field is doubled: a"b comes out as "a""b".
        if (c == '"') csv += '"';
        csv += c;
    }
    csv += '"';
}

// Puts the separator before the number, so it can't write a row's first field.
void put_number(std::string& csv, double v) {
    csv += ',';
    append_csv_number(csv, v);
}

}  // namespace

void append_testpoint_csv_row(std::string& csv, const std::string& file, std::size_t run_index,
                              const TestPointResult& r, const TestPointOrigin& origin) {
    put_text(csv, file);
    // Only run_index is shifted to count from 1: index 4 is written as 5.
    fmt::format_to(std::back_inserter(csv), ",{},{},{}", run_index + 1, origin.index_in_file,
                   origin.first_line);
    put_number(csv, r.STIr);
    csv += ',';
    put_text(csv, qualification_band(r.STIr));
    put_number(csv, cis(r.STIr));
    put_number(csv, r.Z);
    put_number(csv, r.A);
    for (const double level : r.SPLs) put_number(csv, level);
    for (const double mti : r.MTI_unw) put_number(csv, mti);
    csv += '\n';
}

std::string testpoints_csv(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                           const TestPointOrigins& origins) {
    std::string csv;
    csv.reserve(TESTPOINT_CSV_HEADER.size() + 1 + results.size() * 320);  // a row is about 300 bytes
    csv += TESTPOINT_CSV_HEADER;
    csv += '\n';
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        // i counts through the whole run, not within the file, so it indexes results and origins
        // alike.
        for (std::size_t i = origins.file_begin(f); i < origins.file_end(f); ++i)
            append_testpoint_csv_row(csv, files[f], i, results[i], origins.at(i));
    }
    return csv;
}

}  // namespace korax
