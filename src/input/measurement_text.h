// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A measurement text taken piece by piece, as it is read, into test points.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/measurement_file.h"
#include "input/measurement_rows.h"
#include "threads/thread_policy.h"

namespace korax::reading {

class MeasurementText {
public:
    // `size_hint` is the size of the whole text when known (0 otherwise): it lets
    // the test points be held in one allocation.
    MeasurementText(const std::string& name, const ReadOptions& options, std::uint64_t size_hint);
    ~MeasurementText();
    MeasurementText(const MeasurementText&) = delete;
    MeasurementText& operator=(const MeasurementText&) = delete;

    // The next piece: whole lines (whole_lines_length), or the rest of the text
    // at its end. Throws MeasurementFileError for text that is not UTF-8; a row
    // error is kept until finish, as a later ill-formed byte still wins over it.
    void take(std::string_view piece);

    // The start of a line that has not ended yet, before more of the file is
    // read for it: throws at once for bytes that can be no text (a NUL, an
    // ill-formed sequence), rather than after growing a buffer for a line that never ends.
    void look_ahead(std::string_view unfinished);

    // The test points, or the first row error.
    FileTestPoints finish();

    // How large the pieces should be: enough chunks for every thread of the arena.
    std::size_t piece_bytes() const;

    // Whether pieces are parsed on several threads, so that the next piece can
    // be read meanwhile.
    bool takes_in_parallel() const;

private:
    void take_in_order(std::string_view piece);
    void trim_store();
    void size_store(std::size_t blocks);
    void take_in_chunks(std::string_view piece, std::size_t chunk_count);
    void fold(StretchOutcome&& outcome, std::size_t first_row);
    void reserve_for(std::size_t rows, std::uint64_t bytes);
    void hand_on_complete_blocks();
    void finish_hand_on();
    [[noreturn]] void fail_utf8(std::uint64_t line, bool first_row) const;
    void fail_on_nul(std::string_view piece) const;
    bool holds_nul(std::string_view piece) const;

    const std::string& name_;
    const ReadOptions options_;
    const std::uint64_t size_hint_;
    bool at_start_ = true;
    bool utf16_ = false;  // began with a UTF-16 byte-order mark
    bool gzip_ = false;   // began with the magic bytes of gzip
    bool reserved_ = false;
    std::uint64_t next_line_ = 1;
    std::uint64_t bytes_ = 0;
    std::size_t rows_ = 0;
    std::optional<RowError> error_;
    RowStore store_;
    // With a sink and several threads, a piece's test points are handed on while
    // the next piece is parsed: these are theirs until finish_hand_on.
    std::vector<TestPointBlock> handing_on_;
    threads::Background hand_on_;
    std::size_t empty_fields_ = 0;
    std::size_t first_empty_row_ = 0;
    std::uint64_t first_empty_line_ = 0;
    std::string_view first_empty_field_;
    std::vector<EmptyField> empty_field_list_;
    RecentRowLines recent_lines_{};
};

}  // namespace korax::reading
