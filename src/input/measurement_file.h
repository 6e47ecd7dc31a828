#pragma once
// Measurement files: comma-separated rows "key,mti_raw,SPL", seven rows per test
// point in band order, no header line. The project README has the format in short.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/measurement.h"

namespace korax {

// Why a file could not be read. `what()` reads "room1.csv:15: key "Band" is not a
// number", or "room1.csv: cannot be opened (No such file or directory)" when no
// line is to blame (line 0).
class MeasurementFileError : public std::runtime_error {
public:
    MeasurementFileError(std::string path, std::size_t line, std::string reason);

    const std::string& path() const noexcept { return path_; }
    std::size_t line() const noexcept { return line_; }  // 1-based; 0 for the whole file
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::size_t line_;
    std::string reason_;
};

// The test points of one file and the physical line of each one's first row.
struct FileTestPoints {
    std::vector<TestPointBlock> blocks;      // file order
    std::vector<std::uint64_t> first_lines;  // parallel to blocks, 1-based
};

// Reads one file into its test points, in file order. Throws MeasurementFileError.
// `path_text` is the path as the user gave it, as UTF-8; errors quote it unchanged.
FileTestPoints read_file_test_points(const std::string& path_text);
std::vector<TestPointBlock> read_test_points(const std::string& path_text);

// The same on text already in memory; `name` stands for the file in errors.
FileTestPoints parse_file_test_points(std::string_view text, const std::string& name);
std::vector<TestPointBlock> parse_test_points(std::string_view text, const std::string& name);

}  // namespace korax
