// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/measurement_rows.h"

#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "syntax/decimal_number.h"
#include "syntax/line_ends.h"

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
    if (field.starts_with('"')) return " (quoted fields: KORAX files hold plain numbers without quotes)";
    return {};
}

const char* skip_space_or_tab(const char* p, const char* end) {
    while (p < end && is_space_or_tab(*p)) ++p;
    return p;
}

// The bytes a row is looked at through at once: rows as exported are shorter. A
// number in the window is read with eight-byte loads, which may reach up to
// LOAD_REACH bytes beyond it.
constexpr int WINDOW = 32;
constexpr std::ptrdiff_t LOAD_REACH = 8;

// Bit i is set for byte i of a window that is of the kind.
struct WindowMasks {
    std::uint32_t commas = 0;
    std::uint32_t points = 0;
    std::uint32_t blanks = 0;  // spaces and tabs, when asked for
    std::uint32_t plain = 0;   // digits, commas and points, and the blanks when asked for
};

// The masks byte by byte: the portable way, and the one the SSE2 masks are held against.
template <bool with_blanks>
WindowMasks portable_masks(const char* bytes) {
    WindowMasks masks;
    for (int i = 0; i < WINDOW; ++i) {
        const char c = bytes[i];
        const std::uint32_t bit = std::uint32_t{1} << i;
        if (c == ',') masks.commas |= bit;
        if (c == '.') masks.points |= bit;
        if (with_blanks && is_space_or_tab(c)) masks.blanks |= bit;
        if (c == ',' || c == '.' || (c >= '0' && c <= '9') || (with_blanks && is_space_or_tab(c)))
            masks.plain |= bit;
    }
    return masks;
}

#if defined(__SSE2__)
// SSE2 is part of every x86-64 processor: the window in two steps of sixteen bytes.
template <bool with_blanks>
WindowMasks sse2_masks(const char* bytes) {
    const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    const auto bits = [](__m128i low, __m128i high) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
               static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16;
    };
    const __m128i v[2] = {load(0), load(16)};
    __m128i comma[2], point[2], blank[2], plain[2];
    for (int i = 0; i < 2; ++i) {
        comma[i] = _mm_cmpeq_epi8(v[i], _mm_set1_epi8(','));
        point[i] = _mm_cmpeq_epi8(v[i], _mm_set1_epi8('.'));
        // A digit's value, and anything else above 9.
        const __m128i digit = _mm_sub_epi8(v[i], _mm_set1_epi8('0'));
        plain[i] = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit),
                                _mm_or_si128(comma[i], point[i]));
        if constexpr (with_blanks) {
            blank[i] = _mm_or_si128(_mm_cmpeq_epi8(v[i], _mm_set1_epi8(' ')),
                                    _mm_cmpeq_epi8(v[i], _mm_set1_epi8('\t')));
            plain[i] = _mm_or_si128(plain[i], blank[i]);
        } else {
            blank[i] = _mm_setzero_si128();
        }
    }
    return {bits(comma[0], comma[1]), bits(point[0], point[1]), with_blanks ? bits(blank[0], blank[1]) : 0,
            bits(plain[0], plain[1])};
}
#endif

template <CodePath code, bool with_blanks>
WindowMasks masks_of(const char* bytes) {
#if defined(__SSE2__)
    if constexpr (code == CodePath::vector) return sse2_masks<with_blanks>(bytes);
#endif
    return portable_masks<with_blanks>(bytes);
}

// Parses rows into the store and notes what it sees; one object per stretch.
// `code` is how the common row's bytes are looked at: one parser is compiled for
// each, so that the row loop never asks which.
template <CodePath code>
class RowParser {
public:
    RowParser(std::uint64_t first_line, std::size_t first_row, RowStore& store, StoreMode mode, RowPath path)
        : line_(first_line - 1),
          row_(first_row),
          band_(first_row % BAND_COUNT),
          first_row_(first_row),
          store_(store),
          mode_(mode),
          path_(path) {
        // A stretch that begins inside a test point goes on filling its block.
        if (band_ != 0) block_ = &store_.blocks[first_row / BAND_COUNT - store_.handed_on];
    }

    StretchOutcome parse(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            if (path_ == RowPath::fast) {
                while (const char* const next = common_row(p, end)) {
                    p = next;
                    if (p == end) break;
                }
                if (p == end) break;
            }
            ++line_;
            const char* const q = skip_space_or_tab(p, end);
            if (q == end || is_line_end(*q)) {
                p = after_line_end(q, end);  // blank: not a row
                continue;
            }
            p = row(q, end);
            if (outcome_.error) break;
            p = after_line_end(p, end);
        }
        outcome_.rows = row_ - first_row_;
        outcome_.last_line = line_;
        return std::move(outcome_);
    }

private:
    // The common line in one step: a key of digits and two plain numbers, blanks
    // around them or not, nothing else, the line end in the window. The masks of
    // the window give every field's place at once, so the fields are read
    // independently of one another. Any other line gives nullptr and is read by
    // row() from the same place, which gives the same for the lines taken here.
    const char* common_row(const char* p, const char* end) {
        // Near the end of the text the window is a copy, zeros after the end.
        char tail[WINDOW + LOAD_REACH];
        const char* window = p;
        const std::ptrdiff_t left = end - p;
        if (left < WINDOW + LOAD_REACH) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, static_cast<std::size_t>(left));
            window = tail;
        }
        const WindowMasks masks = masks_of<code, false>(window);
        // The fields end at the first byte that is no digit, comma or point: it must end the line.
        const int length = std::countr_zero(~masks.plain);
        if (length == WINDOW) return nullptr;
        if (!is_line_end(window[length]) && length != left) {
            // A blank there: the line once more with the blanks.
            return is_space_or_tab(window[length]) ? padded_row(p, end, window, left) : nullptr;
        }
        return fields_of_row<false>(p, end, window, masks, length);
    }

    // The common line with blanks somewhere in the window.
    const char* padded_row(const char* p, const char* end, const char* window, std::ptrdiff_t left) {
        const WindowMasks masks = masks_of<code, true>(window);
        const int length = std::countr_zero(~masks.plain);
        if (length == WINDOW || (!is_line_end(window[length]) && length != left)) return nullptr;
        return fields_of_row<true>(p, end, window, masks, length);
    }

    // The row of the window's first `length` bytes, all of them plain.
    template <bool with_blanks>
    const char* fields_of_row(const char* p, const char* end, const char* window, const WindowMasks& masks,
                              int length) {
        const std::uint32_t row = (std::uint32_t{1} << length) - 1;
        const std::uint32_t commas = masks.commas & row, later_commas = commas & (commas - 1);
        if (later_commas == 0 || (later_commas & (later_commas - 1)) != 0) return nullptr;
        const int key_end = std::countr_zero(commas), mti_raw_end = std::countr_zero(later_commas);
        Field key{0, key_end}, mti_raw_field{key_end + 1, mti_raw_end}, SPL_field{mti_raw_end + 1, length};
        if constexpr (with_blanks) {
            if (!key.trim(masks.blanks) || !mti_raw_field.trim(masks.blanks) || !SPL_field.trim(masks.blanks))
                return nullptr;
        }
        // A key of 1 to 18 digits is a whole number of int64 in any case.
        const int key_digits = key.to - key.from;
        if (key_digits < 1 || key_digits > 18 || (masks.points & key.bits()) != 0) return nullptr;
        decimal_forms::ExactQuotient mti_raw, SPL;
        if (!plain_number(window, mti_raw_field, masks.points, mti_raw) ||
            !plain_number(window, SPL_field, masks.points, SPL)) {
            return nullptr;
        }
        ++line_;
        double mti_raw_value = 0.0, SPL_value = 0.0;
        decimal_forms::values_of<code>(mti_raw, SPL, mti_raw_value, SPL_value);
        put(mti_raw_value, SPL_value);
        return after_line_end(p + length, end);
    }

    // Bytes `from` to `to` of the window.
    struct Field {
        int from, to;

        std::uint32_t bits() const { return (std::uint32_t{1} << to) - (std::uint32_t{1} << from); }

        // Drops the blanks around the field; false when one is left inside it.
        bool trim(std::uint32_t blanks) {
            const std::uint32_t filled = bits() & ~blanks;
            if (filled == 0) {
                to = from;  // empty, which no plain number is
                return true;
            }
            from = std::countr_zero(filled);
            to = WINDOW - std::countl_zero(filled);
            return (blanks & bits()) == 0;
        }
    };

    // The number in `field` of the window, which holds only digits and points.
    static bool plain_number(const char* window, Field field, std::uint32_t all_points,
                             decimal_forms::ExactQuotient& number) {
        const std::uint32_t points = all_points & field.bits();
        if ((points & (points - 1)) != 0) return false;  // a second point
        const int point = std::countr_zero(points | std::uint32_t{1} << field.to);
        const int frac_digits = points != 0 ? field.to - point - 1 : 0;
        return decimal_forms::known_plain_decimal(window + field.from, point - field.from, frac_digits,
                                                  number);
    }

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
            std::string reason =
                std::to_string(fields) + " fields, but KORAX files have three (key, mti_raw, SPL)";
            if (row_ == 0)
                reason += " (commas inside numbers look like decimal commas: KORAX reads a decimal point)";
            fail(std::move(reason), {});
        }
        return p;
    }

    void empty_field(std::string_view name) {
        outcome_.empty_field_list.push_back({.row = row_, .line = line_, .field = name});
        if (outcome_.empty_fields++ == 0) {
            outcome_.first_empty_row = row_;
            outcome_.first_empty_line = line_;
            outcome_.first_empty_field = name;
        }
    }

    // The row just read, into its band of its block.
    void put(double mti_raw, double SPL) {
        if (band_ == 0) begin_block();
        block_->mti_raw[band_] = mti_raw;
        block_->SPL[band_] = SPL;
        outcome_.recent_lines[band_] = line_;
        ++row_;
        if (++band_ == BAND_COUNT) band_ = 0;
    }

    void begin_block() {
        const std::size_t index = row_ / BAND_COUNT;
        if (mode_ == StoreMode::append) {
            store_.blocks.emplace_back();
            store_.first_lines.push_back(line_);
        } else {
            store_.first_lines[index] = line_;
        }
        block_ = &store_.blocks[index - store_.handed_on];
    }

    void fail(std::string reason, std::string_view field) {
        if (row_ == 0) reason += hint_for_first_row(field);
        outcome_.error = RowError{line_, std::move(reason)};
    }

    std::uint64_t line_;
    std::size_t row_;
    std::size_t band_;                 // row_ % BAND_COUNT
    TestPointBlock* block_ = nullptr;  // the block of row_, once begun
    const std::size_t first_row_;
    RowStore& store_;
    const StoreMode mode_;
    const RowPath path_;
    StretchOutcome outcome_;
};

}  // namespace

StretchOutcome parse_rows(std::string_view text, std::uint64_t first_line, std::size_t first_row,
                          RowStore& store, StoreMode mode, RowPath path, CodePath code) {
    if (code == CodePath::generic) {
        return RowParser<CodePath::generic>(first_line, first_row, store, mode, path).parse(text);
    }
    return RowParser<CodePath::vector>(first_line, first_row, store, mode, path).parse(text);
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
