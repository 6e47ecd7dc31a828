// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "input/decimal_number.h"
#include "output/output_file.h"

namespace korax {

const char* const CLI_USAGE =
    "Usage: korax-cli [options] FILE...\n"
    "Analyses measurement files and prints the summary report. A FILE of - is\n"
    "standard input (listed as - in the report).\n"
    "\n"
    "  --crest-factor DB     crest factor of the input signal: 3, 9 or 12 (default 12)\n"
    "  --no-speech-spectrum  no speech-spectrum level correction\n"
    "  --no-masking          no auditory masking\n"
    "  --no-threshold        no absolute hearing threshold\n"
    "  --no-noise            noise excluded: -20.0 dB in every band\n"
    "  --noise LIST          seven band noise levels in dB SPL, 125 Hz to 8 kHz,\n"
    "                        comma-separated (default 60,62,65,60,55,50,42);\n"
    "                        write --noise=LIST for a list that begins with a minus sign\n"
    "  -o FILE               write the output to FILE instead of standard output; FILE is\n"
    "                        replaced only when complete and may not be an input file;\n"
    "                        -o - is standard output\n"
    "  --histograms PREFIX   also draw the histograms of all test points and of the best\n"
    "                        90 % as PREFIX-all.png and PREFIX-best90.png (600 x 1000 px)\n"
    "  --histogram-format F  png (default) or pdf (vector, 6 x 10 inches)\n"
    "  --format F            text (default): the summary report; csv: one row per test\n"
    "                        point; json: settings, test points and statistics\n"
    "  --per-file            after the report, the same summary for each file on its own\n"
    "  --sweep signal|noise FROM:TO:STEP\n"
    "                        after the report, a table of the STIr figures with the\n"
    "                        signal or the noise level changed by FROM, FROM + STEP, ...\n"
    "                        up to TO dB in every band (at most 1001 offsets); with\n"
    "                        --format csv or json the table alone\n"
    "  --target STIR:PERCENT --change signal|noise\n"
    "                        the least increase of the signal or decrease of the noise,\n"
    "                        in 0.1 dB steps up to 60 dB, at which PERCENT % of the test\n"
    "                        points reach STIr >= STIR: one line instead of the report\n"
    "  --jobs N              analyse on N threads (default: one per core); every output\n"
    "                        is the same for any N\n"
    "  -q, --quiet           no notes on standard error about rows after the last\n"
    "                        complete test point, empty fields or files without one\n"
    "  -h, --help            show this help\n"
    "  --version             show the version\n"
    "\n"
    "Exit status: 0 success, 1 a file could not be read or written, 2 usage error.\n"
    "\n"
    "Examples:\n"
    "  korax-cli examples/lecture_hall.csv examples/meeting_room.csv\n"
    "      the report of both example files with the window's default settings\n"
    "  korax-cli --crest-factor 9 --no-noise -o hall.txt --histograms hall hall*.csv\n"
    "      crest factor 9 dB, noise excluded; the report into hall.txt and the\n"
    "      histograms into hall-all.png and hall-best90.png\n";

namespace {

int parse_crest(const std::string& text) {
    const std::optional<double> db = decimal_value(text);
    if (db)
        if (const std::optional<int> crest = crest_setting_for_db(*db)) return *crest;
    throw UsageError("--crest-factor must be 3, 9 or 12, not \"" + text + "\"");
}

BandValues parse_noise_list(const std::string& text) {
    BandValues levels{};
    std::size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view field = rest.substr(0, comma);
        const std::optional<double> level = decimal_value(field);
        if (!level)
            throw UsageError("--noise: \"" + std::string(field) + "\" is not a number (in \"" + text + "\")");
        if (count == levels.size())
            throw UsageError("--noise needs seven levels, 125 Hz to 8 kHz, not more (\"" + text + "\")");
        levels[count++] = *level;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (count != levels.size())
        throw UsageError("--noise needs seven levels, 125 Hz to 8 kHz; got " + std::to_string(count) +
                         " (\"" + text + "\")");
    return levels;
}

OutputFormat parse_format(const std::string& text) {
    if (text == "text") return OutputFormat::text;
    if (text == "csv") return OutputFormat::csv;
    if (text == "json") return OutputFormat::json;
    throw UsageError("--format must be text, csv or json, not \"" + text + "\"");
}

unsigned parse_jobs(const std::string& text) {
    unsigned jobs = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    if (text.empty() || error != std::errc() || stop != end || jobs == 0)
        throw UsageError("--jobs must be a whole number of 1 or more, not \"" + text + "\"");
    return jobs;
}

}  // namespace

CliOptions parse_cli_options(const std::vector<std::string>& args) {
    CliOptions options;
    bool noise_given = false, no_noise = false, options_ended = false, histogram_format_given = false;
    std::optional<std::string> target_text, change_text;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg == STANDARD_STREAM || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        // "--name=value" or "--name value" for the options that take a value.
        std::string name = arg, value;
        bool inline_value = false;
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const auto take_value = [&]() -> std::string {
            if (inline_value) return value;
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            return args[++i];
        };
        const auto no_value = [&] {
            if (inline_value) throw UsageError(name + " takes no value");
        };

        if (name == "--") {
            no_value();
            options_ended = true;
        } else if (name == "-h" || name == "--help") {
            no_value();
            options.help = true;
        } else if (name == "--version") {
            no_value();
            options.version = true;
        } else if (name == "--crest-factor") {
            options.settings.analysis.crest = parse_crest(take_value());
        } else if (name == "--no-speech-spectrum") {
            no_value();
            options.settings.analysis.apply_speech = false;
        } else if (name == "--no-masking") {
            no_value();
            options.settings.analysis.apply_mask = false;
        } else if (name == "--no-threshold") {
            no_value();
            options.settings.analysis.apply_thresh = false;
        } else if (name == "--no-noise") {
            no_value();
            no_noise = true;
        } else if (name == "--noise") {
            options.settings.analysis.noise_levels = parse_noise_list(take_value());
            noise_given = true;
        } else if (name == "-o") {
            const std::string file = take_value();
            if (file.empty()) throw UsageError("-o needs a file name, or - for standard output");
            options.output = file == STANDARD_STREAM ? std::nullopt : std::optional<std::string>(file);
        } else if (name == "--histograms") {
            options.histogram_prefix = take_value();
            if (options.histogram_prefix->empty()) throw UsageError("--histograms needs a file name prefix");
        } else if (name == "--format") {
            options.format = parse_format(take_value());
        } else if (name == "--per-file") {
            no_value();
            options.per_file = true;
        } else if (name == "--jobs") {
            options.jobs = parse_jobs(take_value());
        } else if (name == "-q" || name == "--quiet") {
            no_value();
            options.quiet = true;
        } else if (name == "--histogram-format") {
            const std::string format = take_value();
            if (format != "png" && format != "pdf")
                throw UsageError("--histogram-format must be png or pdf, not \"" + format + "\"");
            histogram_format_given = true;
            options.histograms_as_pdf = format == "pdf";
        } else if (name == "--sweep") {
            const std::string change = take_value();
            if (i + 1 >= args.size()) throw UsageError("--sweep needs signal|noise and FROM:TO:STEP");
            options.sweep = parse_sweep_request(change, args[++i]);
        } else if (name == "--target") {
            target_text = take_value();
        } else if (name == "--change") {
            change_text = take_value();
        } else {
            throw UsageError("unknown option \"" + arg + "\"");
        }
    }
    if (options.help || options.version) return options;
    if (noise_given && no_noise) throw UsageError("--noise and --no-noise exclude each other");
    if (no_noise) {
        options.settings.apply_noise = false;
        options.settings.analysis.noise_levels.fill(EXCLUDED_NOISE_LEVEL);
    }
    if (options.per_file && options.format != OutputFormat::text)
        throw UsageError("--per-file is for the text report (the JSON document always has per_file)");
    if (target_text) options.target = parse_target_request(*target_text, change_text);
    if (change_text && !target_text) throw UsageError("--change needs --target STIR:PERCENT");
    check_level_change_options(options.sweep, options.target, options.settings);
    if (options.target && (options.format == OutputFormat::csv || options.per_file))
        throw UsageError("--target answers in one line of text or in JSON (--format json)");
    if (histogram_format_given && !options.histogram_prefix)
        throw UsageError("--histogram-format needs --histograms PREFIX");
    if (options.files.empty()) throw UsageError("no measurement file given");
    return options;
}

std::string histogram_image_path(const CliOptions& options, std::string_view set) {
    return *options.histogram_prefix + "-" + std::string(set) + (options.histograms_as_pdf ? ".pdf" : ".png");
}

void check_outputs_are_not_inputs(const CliOptions& options) {
    std::vector<std::pair<std::string, std::string>> outputs;  // (how it was named, path)
    if (options.output) outputs.emplace_back("-o " + *options.output, *options.output);
    if (options.histogram_prefix) {
        for (const std::string_view set : HISTOGRAM_IMAGE_SETS) {
            const std::string image = histogram_image_path(options, set);
            outputs.emplace_back("--histograms would write " + image + ", which", image);
        }
    }
    for (const auto& [named, path] : outputs) {
        for (const std::string& input : options.files) {
            if (input != STANDARD_STREAM && is_same_file(path, input))
                throw UsageError(named + " is the input file " + input + "; nothing was read or written");
        }
    }
}

}  // namespace korax
