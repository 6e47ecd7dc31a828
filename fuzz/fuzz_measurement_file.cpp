// libFuzzer target: any bytes are either test points or one MeasurementFileError
// whose message is a short line of printable ASCII naming a line of the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/measurement_file.h"

namespace {

std::size_t line_count(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto points = korax::parse_test_points(text, "fuzz.csv");
        // Every row holds at least one byte and ends with one.
        if (points.size() * korax::BAND_COUNT * 2 > size + 1) __builtin_trap();
    } catch (const korax::MeasurementFileError& error) {
        if (error.path() != "fuzz.csv") __builtin_trap();
        if (error.line() == 0 || error.line() > line_count(text)) __builtin_trap();
        const std::string& reason = error.reason();
        if (reason.empty() || reason.size() > 160) __builtin_trap();
        for (char c : reason) {
            if (c < 0x20 || c > 0x7E) __builtin_trap();
        }
    }
    return 0;
}
