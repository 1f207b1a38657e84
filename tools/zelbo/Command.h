#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo::cli {

// The arguments of one subcommand: positional words and --name value options.
// Options that take no value are listed as flags by the subcommand.
class Arguments {
public:
    // Splits `words`; `flags` names the options that take no value. Gives
    // nothing and sets `error` for an option without its value.
    static std::optional<Arguments> parse(std::span<const std::string> words, std::span<const std::string_view> flags,
        std::string& error);

    // The same, for a subcommand that takes exactly one positional word (a
    // `noun`: "book", "file") and no options but those in `known`; `error`
    // says what does not fit.
    static std::optional<Arguments> parseOne(std::span<const std::string> words, std::span<const std::string_view> flags,
        std::span<const std::string_view> known, std::string_view noun, std::string& error);

    const std::vector<std::string>& positional() const { return m_positional; }
    // The one positional word of parseOne.
    const std::string& single() const { return m_positional.front(); }
    bool has(std::string_view name) const;
    std::optional<std::string> option(std::string_view name) const;
    // The option as an integer; nothing when absent, `error` set when malformed.
    std::optional<long long> integerOption(std::string_view name, std::string& error) const;
    // Option names given that are not in `known` (for a clear error).
    std::vector<std::string> unknownOptions(std::span<const std::string_view> known) const;

private:
    std::vector<std::string> m_positional;
    std::vector<std::pair<std::string, std::string>> m_options;
};

// A subcommand: its name, a one-line summary for --help, its usage line, and
// the function that runs it (the exit status: 0 success, 1 failure, 2 usage).
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view usage;
    int (*run)(std::span<const std::string> words);
};

// Every subcommand, in the order --help lists them.
std::span<const Command> commands();
// The subcommand of that name; it must exist.
const Command& commandNamed(std::string_view name);

// The program that runs the subcommands needing real fonts, and the hand-over
// to it: the process is replaced, so this returns only when that fails.
inline constexpr std::string_view PagesProgramName = "zelbo-pages";
int runInPagesProgram(std::string_view subcommand, std::span<const std::string> words);

// Shared helpers for subcommands: diagnostics go to stderr, results to stdout.
int usageError(const Command& command, std::string_view message);
int failure(std::string_view message);

}
