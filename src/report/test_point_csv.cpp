// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/test_point_csv.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "report/export_number.h"
#include "report/qualification_band.h"

namespace korax {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xef\xbf\xbd";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at text[at], or 0 with `bad` set
// to the bytes of its longest start that could have begun one (at least 1): a
// path on Linux may be any bytes, and those become one U+FFFD each, as the JSON
// writer replaces them.
std::size_t utf8_sequence(std::string_view text, std::size_t at, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    std::size_t good = 1;
    while (length != 0 && good < length && at + good < text.size()) {
        const unsigned char next = byte(at + good);
        if (next < (good == 1 ? low : 0x80) || next > (good == 1 ? high : 0xBF)) break;
        ++good;
    }
    if (length != 0 && good == length) return length;
    bad = good;
    return 0;
}

void put_valid_utf8(std::string& csv, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t bad = 0;
        if (const std::size_t length = utf8_sequence(text, at, bad); length != 0) {
            csv += text.substr(at, length);
            at += length;
        } else {
            csv += REPLACEMENT_CHARACTER;
            at += bad;
        }
    }
}

void put_text(std::string& csv, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        put_valid_utf8(csv, text);
        return;
    }
    csv += '"';
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t quote = std::min(text.find('"', at), text.size());
        put_valid_utf8(csv, text.substr(at, quote - at));
        if (quote < text.size()) csv += "\"\"";
        at = quote + 1;
    }
    csv += '"';
}

void put_number(std::string& csv, double v) {
    csv += ',';
    append_csv_number(csv, v);
}

}  // namespace

void append_test_point_csv_row(std::string& csv, const std::string& file, std::size_t run_index,
                               const TestPointResult& r, const TestPointOrigin& origin) {
    put_text(csv, file);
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

std::string test_points_csv(const std::vector<std::string>& files, std::span<const TestPointResult> results,
                            const TestPointOrigins& origins) {
    std::string csv;
    csv.reserve(TESTPOINT_CSV_HEADER.size() + 1 + results.size() * 320);  // a row is about 300 bytes
    csv += TESTPOINT_CSV_HEADER;
    csv += '\n';
    for (std::size_t f = 0; f < origins.file_count(); ++f) {
        for (std::size_t i = origins.file_begin(f); i < origins.file_end(f); ++i)
            append_test_point_csv_row(csv, files[f], i, results[i], origins.at(i));
    }
    return csv;
}

}  // namespace korax
