/*
 * Splits a subcommand's words into positional words and name/value option pairs, and provides the
 * two reporters whose return values are zelbo's exit statuses. parse does the splitting; parseOne
 * adds two checks: options against a known list, and exactly one positional word. Options are kept
 * in order, repeats included, so has, option and integerOption each scan the pairs. Callers learn
 * of a malformed integer only through the error string.
 */
#include "tools/zelbo/Command.h"

#include <algorithm>
#include <charconv>
#include <iostream>

namespace zelbo::cli {

std::optional<Arguments> Arguments::parse(std::span<const std::string> words, std::span<const std::string_view> flags,
    std::string& error)
{
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only words longer than "--" that start with it are options, so a bare "--", "-o" or any
        // other single-dash word stays positional.
        if (word.size() > 2 && word.starts_with("--")) {
            std::string name = word.substr(2);
            std::string value;
            // With '=', the value is everything after the first '=': "--size=3=4" gives size the
            // value "3=4", and "--name=" gives an empty value even for an option that is not a
            // flag.
            if (auto equals = name.find('='); equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
            } else if (std::find(flags.begin(), flags.end(), name) == flags.end()) {
                if (i + 1 >= words.size()) {
                    error = "option --" + name + " needs a value";
                    return std::nullopt;
                }
                value = words[++i];
            }
            arguments.m_options.emplace_back(std::move(name), std::move(value));
        } else {
            arguments.m_positional.push_back(word);
        }
    }
    return arguments;
}

std::optional<Arguments> Arguments::parseOne(std::span<const std::string> words,
    std::span<const std::string_view> flags, std::span<const std::string_view> known, std::string_view noun,
    std::string& error)
{
    auto arguments = parse(words, flags, error);
    if (!arguments)
        return std::nullopt;
    // Unknown options are reported before a wrong positional count, and only the first one is
    // named.
    if (auto unknown = arguments->unknownOptions(known); !unknown.empty()) {
        error = "unknown option --" + unknown.front();
        return std::nullopt;
    }
    if (arguments->positional().size() != 1) {
        // Only a lowercase vowel counts: "archive path" gives "an archive path is needed", and
        // "book" gives "a book is needed".
        bool vowel = !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
        error = arguments->positional().empty() ? std::string(vowel ? "an " : "a ") + std::string(noun) + " is needed"
                                                : "only one " + std::string(noun) + ", please";
        return std::nullopt;
    }
    return arguments;
}

bool Arguments::has(std::string_view name) const
{
    return std::any_of(m_options.begin(), m_options.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> Arguments::option(std::string_view name) const
{
    // The last occurrence wins, as with most tools.
    for (auto it = m_options.rbegin(); it != m_options.rend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return std::nullopt;
}

std::optional<long long> Arguments::integerOption(std::string_view name, std::string& error) const
{
    auto text = option(name);
    if (!text)
        return std::nullopt;
    long long value = 0;
    auto [end, code] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Rejects any text from_chars cannot read whole, such as "12px", "+5" or a number beyond long
    // long. It also rejects the empty value left by "--name=".
    if (code != std::errc {} || end != text->data() + text->size() || text->empty()) {
        error = "option --" + std::string(name) + " needs an integer, not '" + *text + "'";
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> Arguments::unknownOptions(std::span<const std::string_view> known) const
{
    std::vector<std::string> unknown;
    for (const auto& option : m_options) {
        // A name given twice is listed twice; callers report only the front one.
        if (std::find(known.begin(), known.end(), option.first) == known.end())
            unknown.push_back(option.first);
    }
    return unknown;
}

int usageError(const Command& command, std::string_view message)
{
    std::cerr << "zelbo " << command.name << ": " << message << "\nusage: " << command.usage << '\n';
    return 2;
}

int failure(std::string_view message)
{
    std::cerr << "zelbo: " << message << '\n';
    return 1;
}

}
