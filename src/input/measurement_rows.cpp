#include "input/measurement_rows.h"

#include <limits>
#include <utility>

#include "input/decimal_number.h"
#include "input/text_checks.h"

namespace korax::reading {

namespace {

// Quoted field text longer than this is cut, so that a message stays one short line.
constexpr std::size_t QUOTE_LIMIT = 40;

constexpr double EMPTY = std::numeric_limits<double>::quiet_NaN();

// One byte as a message shows it.
std::string shown(unsigned char c) {
    if (c == '"' || c == '\\') return {'\\', static_cast<char>(c)};
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    static constexpr char HEX[] = "0123456789ABCDEF";
    return {'\\', 'x', HEX[c >> 4], HEX[c & 0xF]};
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A short hint for a first row that fails because the file is in another format.
std::string_view hint_for_first_row(std::string_view field) {
    field = trim_blanks(field);
    const std::string_view unquoted = field.starts_with('"') ? field.substr(1) : field;
    if (!unquoted.empty() && is_letter(unquoted.front()))
        return " (a header line? measurement files start with the first row of values)";
    if (field.find(';') != std::string_view::npos)
        return " (semicolons: KORAX files are comma-separated with a decimal point)";
    if (field.find('\t') != std::string_view::npos) return " (tabs: KORAX files are comma-separated)";
    return {};
}

const char* skip_space_or_tab(const char* p, const char* end) {
    while (p < end && is_space_or_tab(*p)) ++p;
    return p;
}

// Past the line end at `p` (CR LF is one); `p` is at a line end or at the end.
const char* after_line_end(const char* p, const char* end) {
    if (p == end) return p;
    return (*p == '\r' && p + 1 < end && p[1] == '\n') ? p + 2 : p + 1;
}

// Parses rows into the store and notes what it sees; one object per stretch.
class RowParser {
public:
    RowParser(std::uint64_t first_line, std::size_t first_row, RowStore& store, StoreMode mode)
        : line_(first_line - 1), row_(first_row), first_row_(first_row), store_(store), mode_(mode) {}

    StretchOutcome parse(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            ++line_;
            const char* const q = skip_space_or_tab(p, end);
            if (q == end || is_line_end(*q)) {
                p = after_line_end(q, end);  // blank: not a row
                continue;
            }
            p = row(q, end);
            if (outcome_.error) break;
            outcome_.recent_lines[row_ % outcome_.recent_lines.size()] = line_;
            ++row_;
            p = after_line_end(p, end);
        }
        outcome_.rows = row_ - first_row_;
        outcome_.last_line = line_;
        return std::move(outcome_);
    }

private:
    // One row from `p`, the first byte of a line that is not blank; returns its line end.
    const char* row(const char* p, const char* end) {
        if (!key(p, end)) return p;
        double mti_raw = EMPTY, SPL = EMPTY;
        if (p < end && *p == ',') {
            if (!value(++p, end, "mti_raw", mti_raw)) return p;
        } else {
            empty_field("mti_raw");
        }
        if (p < end && *p == ',') {
            if (!value(++p, end, "SPL", SPL)) return p;
        } else {
            empty_field("SPL");
        }
        if (p < end && *p == ',') p = extra_fields(p, end);
        if (!outcome_.error) put(mti_raw, SPL);
        return p;
    }

    // The field at `p`, which is left at its end. The common case stays small, so
    // that it is inlined into the row loop; messages are built out of line.
    bool key(const char*& p, const char* end) {
        const char* const begin = p;
        const WholeNumberParse key = parse_whole_number_field(p, end);
        if (key.status == DecimalStatus::ok) return true;
        bad_key(key.status, std::string_view(begin, static_cast<std::size_t>(p - begin)));
        return false;
    }

    bool value(const char*& p, const char* end, std::string_view name, double& out) {
        const char* const begin = p;
        const DecimalParse parsed = parse_decimal_field(p, end);
        if (parsed.status == DecimalStatus::ok) {
            out = parsed.value;
            return true;
        }
        if (parsed.status == DecimalStatus::empty) {
            empty_field(name);
            return true;
        }
        bad_value(parsed.status, name, std::string_view(begin, static_cast<std::size_t>(p - begin)));
        return false;
    }

    [[gnu::noinline]] void bad_key(DecimalStatus status, std::string_view field) {
        if (status == DecimalStatus::empty) {
            fail("key is empty", field);
        } else if (status == DecimalStatus::out_of_range) {
            fail("key " + quoted(field) + " is outside the 64-bit range", field);
        } else {
            fail("key " + quoted(field) + " is not a number", field);
        }
    }

    [[gnu::noinline]] void bad_value(DecimalStatus status, std::string_view name, std::string_view field) {
        fail(std::string(name) + ' ' + quoted(field) +
                 (status == DecimalStatus::out_of_range ? " is out of range" : " is not a number"),
             field);
    }

    // Fields after the third, from the comma at `p`: spreadsheets add empty ones, but
    // one that holds anything means the row is not in this format (decimal commas).
    const char* extra_fields(const char* p, const char* end) {
        std::size_t fields = 3;
        bool filled = false;
        while (p < end && *p == ',') {
            ++fields;
            const char* const begin = p + 1;
            p = decimal_forms::field_end(begin, end);
            if (!filled && skip_space_or_tab(begin, p) != p) filled = true;
        }
        if (filled) {
            fail(std::to_string(fields) + " fields, but KORAX files have three (key, mti_raw, SPL)", {});
        }
        return p;
    }

    void empty_field(std::string_view name) {
        if (outcome_.empty_fields++ == 0) {
            outcome_.first_empty_row = row_;
            outcome_.first_empty_line = line_;
            outcome_.first_empty_field = name;
        }
    }

    void put(double mti_raw, double SPL) {
        const std::size_t index = row_ / BAND_COUNT, band = row_ % BAND_COUNT;
        if (band == 0) {
            if (mode_ == StoreMode::append) {
                store_.blocks.emplace_back();
                store_.first_lines.push_back(line_);
            } else {
                store_.first_lines[index] = line_;
            }
        }
        TestPointBlock& block = store_.blocks[index - store_.handed_on];
        block.mti_raw[band] = mti_raw;
        block.SPL[band] = SPL;
    }

    void fail(std::string reason, std::string_view field) {
        if (row_ == 0) reason += hint_for_first_row(field);
        outcome_.error = RowError{line_, std::move(reason)};
    }

    std::uint64_t line_;
    std::size_t row_;
    const std::size_t first_row_;
    RowStore& store_;
    const StoreMode mode_;
    StretchOutcome outcome_;
};

}  // namespace

StretchOutcome parse_rows(std::string_view text, std::uint64_t first_line, std::size_t first_row,
                          RowStore& store, StoreMode mode) {
    return RowParser(first_line, first_row, store, mode).parse(text);
}

std::string quoted(std::string_view field) {
    field = trim_blanks(field);
    std::string whole;
    for (char c : field) {
        whole += shown(static_cast<unsigned char>(c));
        if (whole.size() > QUOTE_LIMIT) break;
    }
    std::string text = "\"";
    if (whole.size() <= QUOTE_LIMIT) {
        text += whole;
    } else {
        std::string cut;
        for (char c : field) {
            const std::string next = shown(static_cast<unsigned char>(c));
            if (cut.size() + next.size() > QUOTE_LIMIT - 3) break;
            cut += next;
        }
        text += cut;
        text += "...";
    }
    text += '"';
    return text;
}

}  // namespace korax::reading
