// zelbo dict build|lookup|info|check: the dictionary compiler, and a
// dictionary looked up and examined as the reader opens it.

#include "tools/zelbo/Command.h"

#include "dictionary/DicqCheck.h"
#include "dictionary/DicqDictionary.h"
#include "dictionary/DictionaryCompiler.h"
#include "dictionary/DictionaryFormat.h"
#include "dictionary/HunspellStems.h"
#include "encodings/Utf.h"
#include "encodings/CodePageTable.h"
#include "platform/Locale.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zelbo::cli {

namespace {

// Sources smaller than this build too fast to need a progress bar.
constexpr std::uint64_t ProgressBarInput = 4 << 20;

// Each dict action reports usage errors against the one "dict" row, so every dict usage message
// prints the whole usage line of all four actions.
const Command& dictCommand()
{
    return commandNamed("dict");
}

// A bar on standard error, redrawn when the percentage changes.
class TerminalProgress final : public CompileProgress {
public:
    // Ends the bar's line with a newline only if a bar was drawn, so whatever comes next starts on
    // a fresh line.
    ~TerminalProgress() override
    {
        if (m_drawn)
            std::fputc('\n', stderr);
    }

    void sourcesRead(std::uint64_t inputBytes) override
    {
        // The bar is shown only when the sources total at least 4 << 20 = 4194304 bytes and
        // standard error is a terminal. A redirected stderr therefore gets no carriage-return
        // redraws.
        m_show = inputBytes >= ProgressBarInput && ::isatty(STDERR_FILENO);
    }

    void advanced(std::string_view phase, std::uint64_t done, std::uint64_t total) override
    {
        // A zero total is skipped, which also keeps the percentage below from dividing by zero.
        if (!m_show || total == 0)
            return;
        const int percent = static_cast<int>(done * 100 / total);
        // Redraws only on a new percentage or a new phase. For example, 1000000 done of 3000000
        // gives 33 percent, drawn as 33 * 40 / 100 = 13 '#' and 27 '.'.
        if (percent == m_percent && phase == m_phase)
            return;
        m_percent = percent;
        m_phase = phase;
        constexpr int Width = 40;
        const int filled = percent * Width / 100;
        // The leading carriage return makes each draw overwrite the last one in place; the phase
        // is padded to seven columns.
        std::fprintf(stderr, "\r%-7s [%s%s] %3d%%", m_phase.c_str(), std::string(static_cast<std::size_t>(filled), '#').c_str(),
            std::string(static_cast<std::size_t>(Width - filled), '.').c_str(), percent);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    bool m_show { false };
    bool m_drawn { false };
    // Starts at -1 so that the first call always draws.
    int m_percent { -1 };
    std::string m_phase;
};

std::optional<std::uint32_t> codePageOption(const Arguments& arguments, std::string_view name, std::string& error)
{
    auto value = arguments.integerOption(name, error);
    if (!value)
        return std::nullopt;
    if (*value <= 0 || *value > 0xFFFF || (*value != 65001 && codePageTable().indexOfCodePage(static_cast<std::uint32_t>(*value)) < 0)) {
        error = "--" + std::string(name) + " takes a code page of zelbo codepages, not " + std::to_string(*value);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

int runBuild(std::span<const std::string> words)
{
    // -o is the usual spelling of the output; the parser knows --output.
    std::vector<std::string> rewritten(words.begin(), words.end());
    // Every word equal to "-o" is rewritten, wherever it stands, because parse would otherwise
    // take a single-dash word as positional.
    for (auto& word : rewritten) {
        if (word == "-o")
            word = "--output";
    }
    std::string error;
    auto arguments = Arguments::parse(rewritten, {}, error);
    if (!arguments)
        return usageError(dictCommand(), error);
    constexpr std::string_view Known[] = { "from", "locale", "codepage", "input-codepage", "output" };
    if (auto unknown = arguments->unknownOptions(Known); !unknown.empty())
        return usageError(dictCommand(), "unknown option --" + unknown.front());
    CompileOptions options;
    auto from = arguments->option("from");
    if (!from)
        return usageError(dictCommand(), "--from dictd, stardict or tab is needed");
    auto format = dictionarySourceFormatNamed(*from);
    // Any --from value that dictionarySourceFormatNamed does not accept is a usage error quoting
    // the word given.
    if (!format)
        return usageError(dictCommand(), "--from takes dictd, stardict or tab, not '" + *from + "'");
    options.from = *format;
    auto output = arguments->option("output");
    // An empty value, as from "--output=", counts as missing.
    if (!output || output->empty())
        return usageError(dictCommand(), "-o OUT.dicq is needed");
    options.output = *output;
    if (arguments->positional().empty())
        return usageError(dictCommand(), "an input is needed");
    // All positional words are inputs, kept in the order given.
    for (const auto& input : arguments->positional())
        options.inputs.emplace_back(input);
    options.localeTag = arguments->option("locale");
    // Both code page options are read before error is checked once. If both are bad, the message
    // is the second one's.
    if (auto codePage = codePageOption(*arguments, "codepage", error))
        options.codePage = *codePage;
    if (auto codePage = codePageOption(*arguments, "input-codepage", error))
        options.inputCodePage = *codePage;
    if (!error.empty())
        return usageError(dictCommand(), error);

    CompileSummary summary;
    bool built = false;
    {
        // The braces end the progress object before the summary is printed, so its destructor
        // closes the bar's line on stderr first.
        TerminalProgress progress;
        built = compileDictionary(options, summary, error, &progress);
    }
    if (!built)
        return failure(error);
    std::cout << "headwords read: " << summary.headwordsRead << "\nentries written: " << summary.entriesWritten
              << "\nmerged: " << summary.merged << "\nskipped: " << summary.skipped << "\nblocks: " << summary.blocks
              << " (" << summary.storedBlocks << " stored unpacked)\nsize: " << summary.fileSize << " bytes\n";
    return 0;
}

// On failure, prints the reason and gives null, so the caller only has to return 1.
std::unique_ptr<Dictionary> openForTool(const std::string& path, const std::vector<std::filesystem::path>& hunspellFolders)
{
    std::string message;
    auto dictionary = openDictionary(path, message, hunspellFolders);
    if (!dictionary)
        failure(message);
    return dictionary;
}

const char* kindName(int kind)
{
    // Any kind other than Exact and Nearest prints as "before-first".
    switch (kind) {
    case LookupKind::Exact:
        return "exact";
    case LookupKind::Nearest:
        return "nearest";
    default:
        return "before-first";
    }
}

int runLookup(std::span<const std::string> words)
{
    std::string error;
    auto arguments = Arguments::parse(words, {}, error);
    if (!arguments)
        return usageError(dictCommand(), error);
    // Unknown options are refused, and the count of words checked, before any dictionary is
    // opened.
    constexpr std::string_view Known[] = { "hunspell-dir" };
    if (auto unknown = arguments->unknownOptions(Known); !unknown.empty())
        return usageError(dictCommand(), "unknown option --" + unknown.front());
    const auto& positional = arguments->positional();
    if (positional.size() < 2)
        return usageError(dictCommand(), "a dictionary and at least one word are needed");
    // --hunspell-dir replaces the system folders rather than adding to them; if it is given twice,
    // the last one wins.
    std::vector<std::filesystem::path> folders = systemHunspellFolders();
    if (auto folder = arguments->option("hunspell-dir"))
        folders = { *folder };
    auto dictionary = openForTool(positional.front(), folders);
    if (!dictionary)
        return 1;
    std::string out;
    int status = 0;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::string& word = positional[i];
        std::int32_t entry = 0;
        int kind = 0;
        // A word that is not found sets status 1, but the remaining words are still looked up.
        if (!dictionary->lookup(utf8ToUtf16(word), entry, kind)) {
            out += word + "\tnot found\n";
            status = 1;
            continue;
        }
        // The word, the kind, the headword line; then the article's lines,
        // each after a tab.
        const std::u16string article = dictionary->articleText(entry);
        out += word + '\t' + kindName(kind) + '\t';
        // The headword line is the article up to its first newline, or the whole article when it
        // has none.
        appendUtf8(out, std::u16string_view(article).substr(0, article.find(u'\n')));
        out += '\n';
        std::size_t from = 0;
        // Splits at every newline, the first line included. The <= test adds a final empty line
        // after a trailing newline: "a\n" gives "a" and then "", while "a\nb" gives "a" and "b".
        while (from <= article.size()) {
            const std::size_t end = std::min(article.find(u'\n', from), article.size());
            out += '\t';
            appendUtf8(out, std::u16string_view(article).substr(from, end - from));
            out += '\n';
            from = end + 1;
        }
    }
    // Nothing is written until every word has been looked up.
    std::cout << out;
    return status;
}

// The single dictionary argument of info and check.
std::unique_ptr<DicqDictionary> openDicq(std::span<const std::string> words, int& status)
{
    std::string error;
    auto arguments = Arguments::parseOne(words, {}, {}, "dictionary", error);
    if (!arguments) {
        status = usageError(dictCommand(), error);
        return nullptr;
    }
    // info and check open the dictionary with no Hunspell folders.
    auto dictionary = openForTool(arguments->single(), {});
    if (!dictionary) {
        status = 1;
        return nullptr;
    }
    // DICq is the one format there is.
    return std::unique_ptr<DicqDictionary>(static_cast<DicqDictionary*>(dictionary.release()));
}

std::string localeText(std::uint32_t locale)
{
    char hex[16];
    // The locale is printed with at least four hex digits (1033 gives 0x0409), followed by its
    // name on this machine or "(unknown here)".
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(locale));
    const std::string name = localeNameOf(locale);
    return hex + (name.empty() ? std::string(" (unknown here)") : " (" + name + ")");
}

int runInfo(std::span<const std::string> words)
{
    int status = 0;
    auto dictionary = openDicq(words, status);
    if (!dictionary)
        return status;
    const DictionaryFacts facts = dictionary->facts();
    std::cout << "Locale: " << localeText(facts.headerLocale);
    // A second locale is printed only when the dictionary is keyed here with a locale other than
    // its header's.
    if (facts.locale != facts.headerLocale)
        std::cout << ", keyed here with " << localeText(facts.locale);
    const auto name = codePageTable().nameOf(facts.codePageRow);
    // A code page row without a name prints as "?".
    std::cout << "\nCode page: " << facts.codePage << " (" << (name ? std::string(*name) : "?") << ")"
              << "\nEntries: " << facts.entries << "\nBlocks: " << facts.blocks << "\nDisplay lines: " << facts.lines
              << "\nLargest block: " << facts.largestBlock << " bytes\nFile size: " << facts.fileSize << " bytes\n";
    return 0;
}

int runCheck(std::span<const std::string> words)
{
    int status = 0;
    auto dictionary = openDicq(words, status);
    if (!dictionary)
        return status;
    // Each answer below is "yes" when its count is zero, and otherwise gives the count.
    const DicqKeyCheck check = checkDicqKeys(*dictionary);
    std::cout << "entries: " << check.entries << '\n';
    // Unreadable entries are mentioned only when there are any.
    if (check.unreadable > 0)
        std::cout << "unreadable entries: " << check.unreadable << '\n';
    std::cout << "keys ascending: " << (check.outOfOrder == 0 ? "yes" : "no, " + std::to_string(check.outOfOrder) + " out of order")
              << "\nblock keys match their first entries: "
              << (check.blockKeysDiffering == 0 ? "yes" : "no, " + std::to_string(check.blockKeysDiffering) + " differ")
              << "\nkeys equal to this machine's collator keys: ";
    if (check.differing == 0) {
        std::cout << "yes\n";
    } else {
        std::cout << "no, " << check.differing << " of " << check.entries << " differ (the first: entry "
                  << check.firstDiffering << ", '" << utf16ToUtf8(check.firstDifferingHeadword) << "')\n"
                  << "The keys were made by another collation (another ICU version, or another program), so "
                     "lookups find wrong neighbours: rebuild the dictionary with zelbo dict build on this machine.\n";
    }
    // The exit status comes from check.good(), not from the lines printed above.
    return check.good() ? 0 : 1;
}

}

int runDict(std::span<const std::string> words)
{
    // The first word picks the action, and the rest of the words go to it. The "info" action calls
    // this file's own runInfo in its unnamed namespace, not the book subcommand's runInfo.
    if (words.empty())
        return usageError(dictCommand(), "build, lookup, info or check is needed");
    const std::string& action = words.front();
    const auto rest = words.subspan(1);
    if (action == "build")
        return runBuild(rest);
    if (action == "lookup")
        return runLookup(rest);
    if (action == "info")
        return runInfo(rest);
    if (action == "check")
        return runCheck(rest);
    return usageError(dictCommand(), "unknown dict action '" + action + "': build, lookup, info or check");
}

}
