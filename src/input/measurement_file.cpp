#include "input/measurement_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "input/decimal_number.h"

namespace korax {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Quoted field text longer than this is cut, so that a message stays one short line.
constexpr std::size_t QUOTE_LIMIT = 40;

std::string what_text(const std::string& path, std::size_t line, const std::string& reason) {
    std::string text = path;
    if (line != 0) {
        text += ':';
        text += std::to_string(line);
    }
    text += ": ";
    text += reason;
    return text;
}

// The field as it may appear in a message: printable ASCII as it is, every other
// byte as \xNN (control bytes and bidirectional marks would garble a message box).
std::string quoted(std::string_view field) {
    field = trim_blanks(field);
    auto unit = [](unsigned char c) -> std::string {
        if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
        static constexpr char HEX[] = "0123456789ABCDEF";
        return {'\\', 'x', HEX[c >> 4], HEX[c & 0xF]};
    };
    std::string whole;
    for (char c : field) {
        whole += unit(static_cast<unsigned char>(c));
        if (whole.size() > QUOTE_LIMIT) break;
    }
    std::string text = "\"";
    if (whole.size() <= QUOTE_LIMIT) {
        text += whole;
    } else {
        std::string cut;
        for (char c : field) {
            const std::string next = unit(static_cast<unsigned char>(c));
            if (cut.size() + next.size() > QUOTE_LIMIT - 3) break;
            cut += next;
        }
        text += cut;
        text += "...";
    }
    text += '"';
    return text;
}

// Offset of the first byte of the first ill-formed sequence, or npos. Overlong
// forms, surrogates, code points above U+10FFFF and cut-off sequences are ill-formed.
std::size_t first_invalid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Measurement files are ASCII: take eight bytes at a time while no high bit is set.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return i;  // continuation byte without lead, C0/C1 overlong, F5..FF
        }
        if (size - i < length) return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return i;
        }
        i += length;
    }
    return std::string_view::npos;
}

// 1-based line of the byte at `offset`; CR LF ends one line.
std::size_t line_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// The digits (no sign) as an int64 exactly; false when beyond its range.
bool whole_digits_to_int64(bool negative, std::string_view digits, std::int64_t& out) {
    constexpr std::uint64_t MAX_POSITIVE = static_cast<std::uint64_t>(INT64_MAX);
    const std::uint64_t limit = negative ? MAX_POSITIVE + 1 : MAX_POSITIVE;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        out = magnitude == MAX_POSITIVE + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    } else {
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

enum class KeyStatus { ok, empty, not_a_number, out_of_range };

// A key in the number syntax, its fraction dropped towards zero. Without an exponent
// the integer digits are converted exactly, so every int64 key survives unrounded.
KeyStatus convert_key(std::string_view field, std::int64_t& key) {
    const std::string_view text = trim_blanks(field);
    const DecimalParse parsed = parse_decimal(text);
    switch (parsed.status) {
    case DecimalStatus::ok:
        break;
    case DecimalStatus::empty:
        return KeyStatus::empty;
    case DecimalStatus::not_a_number:
        return KeyStatus::not_a_number;
    case DecimalStatus::out_of_range:
        return KeyStatus::out_of_range;
    }

    if (text.find_first_of("eE") == std::string_view::npos) {
        const bool negative = text.front() == '-';
        const std::size_t sign = (negative || text.front() == '+') ? 1 : 0;
        const std::size_t point = std::min(text.find('.'), text.size());
        return whole_digits_to_int64(negative, text.substr(sign, point - sign), key)
                   ? KeyStatus::ok
                   : KeyStatus::out_of_range;
    }
    const double truncated = std::trunc(parsed.value);
    // 2^63 is exact as a double; int64 holds [-2^63, 2^63).
    constexpr double TWO_POW_63 = 9223372036854775808.0;
    if (!(truncated >= -TWO_POW_63 && truncated < TWO_POW_63)) return KeyStatus::out_of_range;
    key = static_cast<std::int64_t>(truncated);
    return KeyStatus::ok;
}

[[noreturn]] void fail(const std::string& name, std::size_t line, std::string reason) {
    throw MeasurementFileError(name, line, std::move(reason));
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

bool is_field_end(const char* p, const char* end) { return p == end || *p == ',' || is_line_end(*p); }

const char* skip_space_or_tab(const char* p, const char* end) {
    while (p < end && is_space_or_tab(*p)) ++p;
    return p;
}

// Past the line end at `p` (CR LF is one); `p` is at a line end or at the end.
const char* after_line_end(const char* p, const char* end) {
    if (p == end) return p;
    return (*p == '\r' && p + 1 < end && p[1] == '\n') ? p + 2 : p + 1;
}

// Past the digits at `p`, appending them to `digits`; wraps beyond 64 bits, so callers
// check the count.
const char* read_digits(const char* p, const char* end, std::uint64_t& digits) {
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    return p;
}

// The fast forms below read a field in place and leave `p` on the comma or line end
// after it. When they return false, the field is read again by the general rules.

// [sign] up to 18 digits: cannot overflow 64 bits.
bool read_plain_integer(const char*& p, const char* end, std::int64_t& out) {
    const char* q = skip_space_or_tab(p, end);
    bool negative = false;
    if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
    const char* const first_digit = q;
    std::uint64_t magnitude = 0;
    q = read_digits(q, end, magnitude);
    if (q == first_digit || q - first_digit > 18) return false;
    q = skip_space_or_tab(q, end);
    if (!is_field_end(q, end)) return false;
    const auto value = static_cast<std::int64_t>(magnitude);
    out = negative ? -value : value;
    p = q;
    return true;
}

// [sign] digits [. digits] with at most 2^53 as the digits and at most 22 decimals:
// both the digits and the power of ten are exact doubles, so the one correctly
// rounded division gives the value that parse_decimal gives.
bool read_plain_decimal(const char*& p, const char* end, double& out) {
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = skip_space_or_tab(p, end);
    bool negative = false;
    if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
    std::uint64_t digits = 0;
    std::ptrdiff_t digit_count = 0, decimals = 0;
    const char* start = q;
    q = read_digits(q, end, digits);
    digit_count = q - start;
    if (q < end && *q == '.') {
        start = ++q;
        q = read_digits(q, end, digits);
        decimals = q - start;
        digit_count += decimals;
    }
    // Up to 19 digits fit 64 bits.
    if (digit_count == 0 || digit_count > 19 || decimals > 22) return false;
    if (digits > (std::uint64_t{1} << 53)) return false;
    q = skip_space_or_tab(q, end);
    if (!is_field_end(q, end)) return false;
    const double magnitude = static_cast<double>(digits) / POWERS_OF_TEN[decimals];
    out = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

const char* field_end(const char* p, const char* end) {
    while (!is_field_end(p, end)) ++p;
    return p;
}

std::int64_t read_key(const char*& p, const char* end, const std::string& name, std::size_t line) {
    std::int64_t key = 0;
    if (read_plain_integer(p, end, key)) return key;
    const char* const begin = p;
    p = field_end(p, end);
    const std::string_view field(begin, static_cast<std::size_t>(p - begin));
    switch (convert_key(field, key)) {
    case KeyStatus::ok:
        return key;
    case KeyStatus::empty:
        fail(name, line, "key is empty");
    case KeyStatus::not_a_number:
        fail(name, line, "key " + quoted(field) + " is not a number");
    case KeyStatus::out_of_range:
        break;
    }
    fail(name, line, "key " + quoted(field) + " is outside the 64-bit range");
}

double read_value(const char*& p, const char* end, const char* field_name, const std::string& name,
                  std::size_t line) {
    double value = 0.0;
    if (read_plain_decimal(p, end, value)) return value;
    const char* const begin = p;
    p = field_end(p, end);
    const std::string_view field(begin, static_cast<std::size_t>(p - begin));
    const DecimalParse parsed = parse_decimal(field);
    switch (parsed.status) {
    case DecimalStatus::ok:
        return parsed.value;
    case DecimalStatus::empty:
        return std::numeric_limits<double>::quiet_NaN();
    case DecimalStatus::out_of_range:
        fail(name, line, std::string(field_name) + ' ' + quoted(field) + " is out of range");
    case DecimalStatus::not_a_number:
        break;
    }
    fail(name, line, std::string(field_name) + ' ' + quoted(field) + " is not a number");
}

// One row from `p`, which is at the start of a line that is not blank; `p` is left
// at its line end. Missing trailing fields are empty, fields after the third ignored.
MeasurementRow read_row(const char*& p, const char* end, const std::string& name, std::size_t line) {
    constexpr double EMPTY = std::numeric_limits<double>::quiet_NaN();
    MeasurementRow row{0, EMPTY, EMPTY};
    row.key = read_key(p, end, name, line);
    if (p == end || *p != ',') return row;
    ++p;
    row.mti_raw = read_value(p, end, "mti_raw", name, line);
    if (p == end || *p != ',') return row;
    ++p;
    row.SPL = read_value(p, end, "SPL", name, line);
    while (p < end && !is_line_end(*p)) ++p;
    return row;
}

// Test points of `text` if no line is blank, for a single allocation of the result;
// capped so that a file of blank lines cannot reserve far more than its own size.
std::size_t estimated_blocks(std::string_view text) {
    std::size_t line_feeds = 0, carriage_returns = 0;
    for (char c : text) {
        line_feeds += c == '\n';
        carriage_returns += c == '\r';
    }
    const std::size_t lines = std::max(line_feeds, carriage_returns) + 1;
    const std::size_t cap = 4 * text.size() / sizeof(TestPointBlock) + 1;
    return std::min(lines / BAND_COUNT, cap);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string error_text(int error) { return std::generic_category().message(error); }

// Paths are UTF-8 text on every platform; Windows needs them as wide strings.
std::filesystem::path file_path(const std::string& path_text) {
    return std::filesystem::path(std::u8string(path_text.begin(), path_text.end()));
}

std::FILE* open_binary(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

MeasurementFileError::MeasurementFileError(std::string path, std::size_t line, std::string reason)
    : std::runtime_error(what_text(path, line, reason)),
      path_(std::move(path)),
      line_(line),
      reason_(std::move(reason)) {}

FileTestPoints parse_file_test_points(std::string_view text, const std::string& name) {
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    if (const std::size_t bad = first_invalid_utf8(text); bad != std::string_view::npos) {
        fail(name, line_of(text, bad), "not valid UTF-8 text");
    }

    FileTestPoints points;
    std::vector<TestPointBlock>& blocks = points.blocks;
    blocks.reserve(estimated_blocks(text));
    points.first_lines.reserve(blocks.capacity());
    TestPointBlock current{};
    std::size_t filled = 0;
    std::size_t line = 0;
    std::size_t first_line = 0;

    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        ++line;
        if (const char* q = skip_space_or_tab(p, end); q == end || is_line_end(*q)) {
            p = after_line_end(q, end);  // blank: not a row
            continue;
        }
        if (filled == 0) first_line = line;
        current[filled++] = read_row(p, end, name, line);
        p = after_line_end(p, end);
        if (filled == BAND_COUNT) {
            blocks.push_back(current);
            points.first_lines.push_back(first_line);
            filled = 0;
        }
    }
    // Blank lines or dense rows leave spare room that would live as long as the run.
    if (blocks.capacity() - blocks.size() > blocks.size() / 8) {
        blocks.shrink_to_fit();
        points.first_lines.shrink_to_fit();
    }
    return points;
}

std::vector<TestPointBlock> parse_test_points(std::string_view text, const std::string& name) {
    return parse_file_test_points(text, name).blocks;
}

FileTestPoints read_file_test_points(const std::string& path_text) {
    std::error_code status_error;
    const std::filesystem::path path = file_path(path_text);
    if (std::filesystem::is_directory(path, status_error)) fail(path_text, 0, "is a directory");

    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(open_binary(path));
    if (!file) {
        const int error = errno;
        fail(path_text, 0, error != 0 ? "cannot be opened (" + error_text(error) + ")" : "cannot be opened");
    }

    std::string text;
    std::error_code size_error;
    const std::uintmax_t size_hint = std::filesystem::file_size(path, size_error);
    // One more byte than the size, so that a file read to its end needs no second chunk.
    std::size_t chunk = size_error ? std::size_t{1} << 16 : static_cast<std::size_t>(size_hint) + 1;
    for (;;) {
        const std::size_t used = text.size();
        text.resize(used + chunk);
        const std::size_t got = std::fread(text.data() + used, 1, chunk, file.get());
        text.resize(used + got);
        if (got < chunk) break;
        chunk = std::size_t{1} << 20;
    }
    if (std::ferror(file.get())) {
        const int error = errno;
        if (error == EISDIR) fail(path_text, 0, "is a directory");
        fail(path_text, 0, error != 0 ? "cannot be read (" + error_text(error) + ")" : "cannot be read");
    }

    return parse_file_test_points(text, path_text);
}

std::vector<TestPointBlock> read_test_points(const std::string& path_text) {
    return read_file_test_points(path_text).blocks;
}

}  // namespace korax
