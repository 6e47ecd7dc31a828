// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/bash_completion.h"

#include <span>
#include <string_view>

#include "cli/cli_options.h"

namespace korax {
namespace {

// Builds a bash completion script as text: a fixed head, a part generated from cli_option_table()
// and a fixed tail. The head opens a shell function and sets cur and prev; the generated part
// returns from it when an earlier word decides what to offer; the tail handles what is left and
// closes the function, so the three must stay in this order. bash_completion_script() walks the
// table once and gathers in strings of its own what it can only write after the last option.
constexpr std::string_view HEAD = R"(# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for korax-cli, written from its option table.

# _korax_cli_files WORD [PATTERN]: the file names that begin with WORD (only
# those that match PATTERN, and folders), quoted as bash quotes file names.
_korax_cli_files() {
    compopt -o filenames 2>/dev/null
    if [[ -n ${2-} ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$1"; compgen -f -X "!$2" -- "$1")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$1")
    fi
}

_korax_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev='' i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # After "--" every word is a measurement file.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _korax_cli_files "$cur" '*.[cC][sS][vV]'
            return
        fi
    done
    # bash splits "--format=cs" into "--format", "=" and "cs".
    if [[ $cur == = && $prev == --* ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
)";

// Begins inside the function that HEAD opens, and reads _korax_cli_options, which the generated
// part has to assign first.
constexpr std::string_view TAIL = R"(    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$_korax_cli_options" -- "$cur")
        return
    fi
    _korax_cli_files "$cur" '*.[cC][sS][vV]'
    # A file named like an option is read only after "--".
    for i in "${!COMPREPLY[@]}"; do
        [[ ${COMPREPLY[i]} == -* ]] && unset 'COMPREPLY[i]'
    done
}

complete -F _korax_cli korax-cli
)";

// "-o|--output": the patterns of a case item.
std::string names_pattern(const CliOption& option) {
    std::string names;
    // += returns the string itself, so the bar lands behind the short name: "-o", "-o|", then
    // "-o|--output".
    if (!option.short_name.empty()) (names += option.short_name) += '|';
    return names += option.name;
}

// compgen -W splits its list at blanks, so "3|9|12" has to become "3 9 12".
std::string words_of(std::string_view choices) {
    std::string words(choices);
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

// "project= site= ...": what an option of KEY=VALUE offers.
std::string key_words(const CliOption& option) {
    std::string words;
    for (const ReportDetailField& field : option.keys)
        ((words += words.empty() ? "" : " ") += field.key) += '=';
    return words;
}

// The VALUE after "--meta KEY=" (or "--meta=KEY=") is the user's own text:
// nothing is offered for it, not even a file name. Looked for in the line as
// typed, as bash splits KEY=VALUE into three words.
std::string keyed_value_check(std::span<const CliOption> options) {
    std::string names;
    for (const CliOption& option : options)
        if (!option.keys.empty()) (names += names.empty() ? "" : "|") += option.name;
    // Without an option of keys the group in the pattern would be empty, so no check is written.
    if (names.empty()) return {};
    // Matches only once the "=" after the key is typed: "--meta site=Ha" and "--meta=site=" match,
    // "--meta si" does not, so keys are still completed.
    return "    local keyed='(^|[[:space:]])(" + names +
           ")(=|[[:space:]]+)[^[:space:]=]*=[^[:space:]]*$'\n"
           "    [[ ${COMP_LINE:0:COMP_POINT} =~ $keyed ]] && return\n";
}

}  // namespace

std::string bash_completion_script() {
    std::string script(HEAD);
    script += keyed_value_check(cli_option_table());
    script += "    case $prev in\n";
    std::string without_offer, second_values, options;
    for (const CliOption& option : cli_option_table()) {
        if (!options.empty()) options += ' ';
        if (!option.short_name.empty()) (options += option.short_name) += ' ';
        options += option.name;
        // The name is already among the options here. A switch needs no case item, as the word
        // after it is completed like any other.
        if (option.value.empty()) continue;
        if (!option.choices.empty()) {
            script += "    " + names_pattern(option) + ")\n        mapfile -t COMPREPLY < <(compgen -W '" +
                      words_of(option.choices) + "' -- \"$cur\")\n        return\n        ;;\n";
        } else if (!option.keys.empty()) {
            // nospace keeps bash from adding a blank after "project=", so the value can be typed
            // straight on.
            script +=
                "    " + names_pattern(option) +
                ")\n        compopt -o nospace 2>/dev/null\n        mapfile -t COMPREPLY < <(compgen -W '" +
                key_words(option) + "' -- \"$cur\")\n        return\n        ;;\n";
        } else if (option.file_value) {
            script += "    " + names_pattern(option) +
                      ")\n        _korax_cli_files \"$cur\"\n        return\n        ;;\n";
        } else {
            if (!without_offer.empty()) without_offer += '|';
            without_offer += names_pattern(option);
        }
        // An option of two values ("signal|noise FROM:TO:STEP") offers nothing for the second.
        if (option.value.find(' ') != std::string_view::npos) {
            if (!second_values.empty()) second_values += '|';
            second_values += option.name;
        }
    }
    // These items return with COMPREPLY empty, so that the tail does not offer measurement files
    // in place of the option's value.
    if (!without_offer.empty()) script += "    " + without_offer + ")\n        return\n        ;;\n";
    script += "    esac\n";
    // After "--sweep signal " the word before the cursor is signal and --sweep is two back; the
    // COMP_CWORD test keeps that index from going below zero.
    if (!second_values.empty()) {
        script += "    if ((COMP_CWORD > 1)); then\n        case ${COMP_WORDS[COMP_CWORD - 2]} in\n        " +
                  second_values + ") return ;;\n        esac\n    fi\n";
    }
    script += "    local _korax_cli_options='" + options + "'\n";
    script += TAIL;
    return script;
}

}  // namespace korax
