// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/measurement_text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "input/chunk_count.h"
#include "input/text_checks.h"
#include "text/message_text.h"

namespace korax::reading {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view GZIP_MAGIC = "\x1F\x8B";

// Whether nothing but blanks and line ends stands before the line of `at`.
bool only_blank_lines_before(std::string_view text, std::size_t at) {
    const std::size_t line_start = text.find_last_of("\r\n", at == 0 ? 0 : at - 1);
    if (line_start == std::string_view::npos || at == 0) return true;
    return text.substr(0, line_start).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool starts_with_utf16_bom(std::string_view text) {
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

// Chunk boundaries of `piece`: each one just after a line feed, about equally far apart.
std::vector<std::size_t> chunk_bounds(std::string_view piece, std::size_t chunk_count) {
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 1; i < chunk_count; ++i) {
        const std::size_t target = std::max(bounds.back(), piece.size() / chunk_count * i);
        const std::size_t lf = piece.find('\n', target);
        if (lf == std::string_view::npos) break;
        if (lf + 1 > bounds.back() && lf + 1 < piece.size()) bounds.push_back(lf + 1);
    }
    bounds.push_back(piece.size());
    return bounds;
}

std::size_t blocks_for_rows(std::size_t rows) { return (rows + BAND_COUNT - 1) / BAND_COUNT; }

// A page is at least this large wherever we build; a smaller step only touches some twice.
constexpr std::size_t PAGE_BYTES = 4096;
constexpr std::size_t PREFAULT_GRAIN = std::size_t{1} << 20;

}  // namespace

MeasurementText::MeasurementText(const std::string& name, const ReadOptions& options, std::uint64_t size_hint)
    : name_(name), options_(options), size_hint_(size_hint) {}

MeasurementText::~MeasurementText() {
    // Only when an error leaves early: the sink's test points are dropped then.
    try {
        finish_hand_on();
    } catch (...) {
    }
}

std::size_t MeasurementText::piece_bytes() const {
    const std::size_t thread_count = threads::available();
    const std::size_t least = std::max<std::size_t>(options_.piece_bytes, 1);
    if (thread_count < 2 || options_.chunk_bytes == 0) return least;
    return std::max(least, thread_count * 2 * options_.chunk_bytes);
}

// The reader runs in an arena of options.threads, or in the caller's for 0 (read_file_test_points).
bool MeasurementText::takes_in_parallel() const { return threads::available() >= 2; }

void MeasurementText::look_ahead(std::string_view unfinished) {
    if (unfinished.find('\0') != std::string_view::npos ||
        first_invalid_utf8(unfinished) != std::string_view::npos) {
        take(unfinished);  // fails for the first byte that is not text
    }
}

void MeasurementText::take(std::string_view piece) {
    if (at_start_) {
        at_start_ = false;
        utf16_ = starts_with_utf16_bom(piece);
        gzip_ = piece.starts_with(GZIP_MAGIC);
        if (piece.starts_with(UTF8_BOM)) piece.remove_prefix(UTF8_BOM.size());
    }
    fail_on_nul(piece);
    const std::size_t chunks = options_.chunk_bytes == 0 ? 1 : piece.size() / options_.chunk_bytes;
    try {
        if (chunks >= 2 && takes_in_parallel()) {
            take_in_chunks(piece, chunks);
        } else {
            take_in_order(piece);
        }
    } catch (...) {
        finish_hand_on();  // a failure in handing on the piece before came first
        throw;
    }
    bytes_ += piece.size();
    if (options_.sink != nullptr && !error_) hand_on_complete_blocks();
}

void MeasurementText::hand_on_complete_blocks() {
    const std::size_t complete = rows_ / BAND_COUNT - store_.handed_on;
    if (complete == 0) return;
    if (takes_in_parallel()) {
        // The sink takes the pieces in order, one at a time.
        finish_hand_on();
        // The complete test points move out; the one still missing rows stays, at
        // the front of the blocks the sink had. Those keep their room and their
        // size, so that the next piece writes into them without filling them
        // with zeros first.
        const std::size_t begun = blocks_for_rows(rows_) - store_.handed_on;
        std::swap(handing_on_, store_.blocks);
        if (store_.blocks.size() < begun - complete) store_.blocks.resize(begun - complete);
        std::copy(handing_on_.begin() + static_cast<std::ptrdiff_t>(complete),
                  handing_on_.begin() + static_cast<std::ptrdiff_t>(begun), store_.blocks.begin());
        handing_on_.resize(complete);
        store_.handed_on += complete;
        // The sink takes them while the next piece is parsed.
        hand_on_.run([this] { options_.sink->take(handing_on_); });
        return;
    }
    options_.sink->take(std::span<const TestPointBlock>(store_.blocks.data(), complete));
    store_.blocks.erase(store_.blocks.begin(), store_.blocks.begin() + static_cast<std::ptrdiff_t>(complete));
    store_.handed_on += complete;
}

// Waits until the sink has taken what was handed on; rethrows what it threw.
void MeasurementText::finish_hand_on() { hand_on_.wait(); }

// The blocks begun and not handed on, and no more: after a hand-on the store may
// hold stale ones behind them.
void MeasurementText::trim_store() { store_.blocks.resize(blocks_for_rows(rows_) - store_.handed_on); }

// The store sized for `blocks`, the pages of its new ones taken on all threads
// first: the zeros that resize writes then cost no page faults on this thread.
void MeasurementText::size_store(std::size_t blocks) {
    const std::size_t size = store_.blocks.size();
    if (blocks > size) {
        if (blocks > store_.blocks.capacity()) store_.blocks.reserve(blocks);
        // Bytes of room the vector has allocated and not yet filled.
        auto* const room = reinterpret_cast<volatile unsigned char*>(store_.blocks.data() + size);
        threads::for_each_piece((blocks - size) * sizeof(TestPointBlock), PREFAULT_GRAIN,
                                [&](std::size_t from, std::size_t to) {
                                    for (std::size_t at = from; at < to; at += PAGE_BYTES) room[at] = 0;
                                });
    }
    store_.blocks.resize(blocks);
}

void MeasurementText::take_in_order(std::string_view piece) {
    trim_store();
    if (const std::size_t bad = first_invalid_utf8(piece); bad != std::string_view::npos) {
        fail_utf8(next_line_ + count_line_ends(piece.substr(0, bad)),
                  rows_ == 0 && only_blank_lines_before(piece, bad));
    }
    if (error_) {
        next_line_ += count_line_ends(piece);
        return;
    }
    const std::size_t first_row = rows_;
    StretchOutcome outcome = parse_rows(piece, next_line_, first_row, store_, StoreMode::append);
    if (outcome.error) {
        next_line_ += count_line_ends(piece);
    } else {
        next_line_ = outcome.last_line + 1;
    }
    fold(std::move(outcome), first_row);
    // From the rows found, not the lines: blank lines hold no test point.
    if (!reserved_ && !error_) reserve_for(rows_, bytes_ + piece.size());
}

void MeasurementText::take_in_chunks(std::string_view piece, std::size_t chunk_count) {
    const std::vector<std::size_t> bounds = chunk_bounds(piece, chunk_count);
    const std::size_t chunks = bounds.size() - 1;
    const auto chunk = [&](std::size_t i) { return piece.substr(bounds[i], bounds[i + 1] - bounds[i]); };

    std::vector<ChunkCount> counts(chunks);
    threads::for_each_index(chunks, [&](std::size_t i) { counts[i] = count_chunk(chunk(i)); });

    // Where each chunk's lines and rows begin in the file.
    std::vector<std::uint64_t> first_lines(chunks);
    std::vector<std::size_t> first_rows(chunks);
    std::uint64_t line = next_line_;
    std::size_t row = rows_;
    for (std::size_t i = 0; i < chunks; ++i) {
        if (const std::size_t bad = counts[i].first_invalid_utf8; bad != std::string_view::npos) {
            fail_utf8(line + count_line_ends(chunk(i).substr(0, bad)),
                      row == 0 && only_blank_lines_before(chunk(i), bad));
        }
        first_lines[i] = line;
        first_rows[i] = row;
        line += counts[i].line_ends;
        row += counts[i].rows;
    }
    next_line_ = line;
    if (error_) return;

    if (!reserved_) reserve_for(row, bytes_ + piece.size());
    size_store(blocks_for_rows(row) - store_.handed_on);
    store_.first_lines.resize(blocks_for_rows(row));
    std::vector<StretchOutcome> outcomes(chunks);
    threads::for_each_index(chunks, [&](std::size_t i) {
        outcomes[i] = parse_rows(chunk(i), first_lines[i], first_rows[i], store_, StoreMode::presized);
    });
    for (std::size_t i = 0; i < chunks && !error_; ++i) fold(std::move(outcomes[i]), first_rows[i]);
}

void MeasurementText::fold(StretchOutcome&& outcome, std::size_t first_row) {
    if (outcome.error) {
        if (!error_) error_ = std::move(outcome.error);
        return;
    }
    rows_ = first_row + outcome.rows;
    if (outcome.empty_fields != 0 && empty_fields_ == 0) {
        first_empty_row_ = outcome.first_empty_row;
        first_empty_line_ = outcome.first_empty_line;
        first_empty_field_ = outcome.first_empty_field;
    }
    empty_fields_ += outcome.empty_fields;
    if (options_.list_empty_fields)
        empty_field_list_.insert(empty_field_list_.end(), outcome.empty_field_list.begin(),
                                 outcome.empty_field_list.end());
    const std::size_t kept = recent_lines_.size();
    for (std::size_t r = rows_ - std::min(outcome.rows, kept); r < rows_; ++r) {
        recent_lines_[r % kept] = outcome.recent_lines[r % kept];
    }
}

// One allocation for the test points of the whole text, estimated from the rows
// of the part already seen (none seen yet: later); a wrong guess costs a
// reallocation or the spare room trimmed at the end. A guess is no reason to
// refuse a file: room that cannot be had is left to grow as the rows come.
void MeasurementText::reserve_for(std::size_t rows, std::uint64_t bytes) {
    if (size_hint_ == 0 || bytes == 0 || rows == 0) return;
    reserved_ = true;
    const double expected_rows =
        static_cast<double>(rows) * static_cast<double>(size_hint_) / static_cast<double>(bytes);
    const auto blocks = static_cast<std::size_t>(std::ceil(expected_rows * 1.02 / BAND_COUNT)) + 16;
    try {
        store_.first_lines.reserve(blocks);
        if (options_.sink != nullptr) {
            options_.sink->expect(blocks);
        } else {
            store_.blocks.reserve(blocks);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

void MeasurementText::fail_utf8(std::uint64_t line, bool first_row) const {
    std::string reason = "not valid UTF-8 text";
    if (gzip_ && line == 1) {
        reason += " (gzip-compressed: unpack it first, or read it with `korax-cli <(zcat " +
                  message_text(name_) + ")`)";
    } else if (utf16_ && line == 1) {
        reason += " (UTF-16: save the file as UTF-8)";
    } else if (first_row) {
        reason += " (Latin-1 or Windows-1252? save the file as UTF-8)";
    }
    throw MeasurementFileError(name_, line, std::move(reason));
}

// Whether a NUL byte is anywhere in the piece: looked for on all threads where the
// piece is parsed on them, as it would otherwise be the one pass over it on one.
bool MeasurementText::holds_nul(std::string_view piece) const {
    if (!takes_in_parallel() || options_.chunk_bytes == 0 || piece.size() < 2 * options_.chunk_bytes)
        return reading::holds_nul(piece);
    std::atomic<bool> found = false;
    threads::for_each_piece(piece.size(), options_.chunk_bytes, [&](std::size_t begin, std::size_t end) {
        if (reading::holds_nul(piece.substr(begin, end - begin))) found = true;
    });
    return found;
}

// A NUL byte is never text, whichever line it is on; an ill-formed byte before it
// comes first, as the file is checked in order.
void MeasurementText::fail_on_nul(std::string_view piece) const {
    if (!holds_nul(piece)) return;
    const std::size_t nul = piece.find('\0');
    const std::string_view before = piece.substr(0, nul);
    if (const std::size_t bad = first_invalid_utf8(before); bad != std::string_view::npos) {
        fail_utf8(next_line_ + count_line_ends(before.substr(0, bad)),
                  rows_ == 0 && only_blank_lines_before(before, bad));
    }
    throw MeasurementFileError(
        name_, next_line_ + count_line_ends(before),
        "NUL byte: not a text file (UTF-16 without a byte-order mark, or a binary file?)");
}

FileTestPoints MeasurementText::finish() {
    finish_hand_on();
    if (error_) throw MeasurementFileError(name_, error_->line, std::move(error_->reason));
    trim_store();

    FileTestPoints points;
    FileReadNotes& notes = points.notes;
    notes.rows = rows_;
    const std::size_t complete = rows_ / BAND_COUNT;
    notes.left_over_rows = rows_ % BAND_COUNT;
    notes.empty_fields = empty_fields_;
    if (notes.left_over_rows != 0) {
        const std::size_t kept = recent_lines_.size();
        notes.left_over_first_line = recent_lines_[(rows_ - notes.left_over_rows) % kept];
        notes.left_over_last_line = recent_lines_[(rows_ - 1) % kept];
        // Empty fields of left-over rows are not analysed, so not counted.
        if (first_empty_row_ >= complete * BAND_COUNT) {
            notes.empty_fields = 0;
        } else {
            const TestPointBlock& partial = store_.blocks[complete - store_.handed_on];
            for (std::size_t band = 0; band < notes.left_over_rows; ++band) {
                notes.empty_fields -= std::isnan(partial.mti_raw[band]) + std::isnan(partial.SPL[band]);
            }
        }
    }
    if (notes.empty_fields != 0) {
        notes.first_empty_line = first_empty_line_;
        notes.first_empty_field = first_empty_field_;
        // Those of left-over rows are not analysed: they go with their rows.
        const std::size_t analyzed_rows = complete * BAND_COUNT;
        while (!empty_field_list_.empty() && empty_field_list_.back().row >= analyzed_rows)
            empty_field_list_.pop_back();
        notes.empty_field_list = std::move(empty_field_list_);
    }

    if (options_.sink != nullptr) {
        hand_on_complete_blocks();
        finish_hand_on();
    }
    store_.blocks.resize(complete - store_.handed_on);
    store_.first_lines.resize(complete);
    // Blank lines, a wrong estimate or dense rows leave spare room that would live as long as the run.
    if (store_.first_lines.capacity() - complete > complete / 8) {
        store_.blocks.shrink_to_fit();
        store_.first_lines.shrink_to_fit();
    }
    points.blocks = std::move(store_.blocks);
    points.first_lines = std::move(store_.first_lines);
    return points;
}

}  // namespace korax::reading
