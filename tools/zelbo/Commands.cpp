/*
 * Registers zelbo's subcommands: a constant table pairs each name with its --help summary, its
 * usage line and the function that runs it, and commands and commandNamed read that table. The run
 * functions are only declared here, except that without ZELBO_PAGES_PROGRAM, layout, render and
 * tap are defined to hand their words to runInPagesProgram. Each run function prints its usage
 * line through usageError, which gets the row from this table by name, so each name here must
 * match the one its file asks commandNamed for.
 */
#include "tools/zelbo/Command.h"

#include <algorithm>
#include <array>

namespace zelbo::cli {

// Each subcommand lives in its own file and is listed here once.

int runCodePages(std::span<const std::string> words);
int runDetect(std::span<const std::string> words);
int runDecode(std::span<const std::string> words);
int runText(std::span<const std::string> words);
int runList(std::span<const std::string> words);
int runInfo(std::span<const std::string> words);
int runContents(std::span<const std::string> words);
#ifdef ZELBO_PAGES_PROGRAM
// With ZELBO_PAGES_PROGRAM defined, these three are declared like the rest, and the program that
// defines them runs them in-process.
int runLayout(std::span<const std::string> words);
int runRender(std::span<const std::string> words);
int runTap(std::span<const std::string> words);
#else
// zelbo itself links no Qt: it hands these to zelbo-pages.
int runLayout(std::span<const std::string> words)
{
    // The words are passed on unchanged under the subcommand's name, and whatever comes back
    // becomes the exit status.
    return runInPagesProgram("layout", words);
}
int runRender(std::span<const std::string> words)
{
    return runInPagesProgram("render", words);
}
int runTap(std::span<const std::string> words)
{
    return runInPagesProgram("tap", words);
}
#endif
int runBodies(std::span<const std::string> words);
int runFind(std::span<const std::string> words);
int runDict(std::span<const std::string> words);

namespace {

// The order of the rows is the order --help lists them in. Names must be unique, since
// commandNamed returns the first row that matches.
constexpr Command Commands[] = {
    { "codepages", "the code page table: index, code page, name, aliases, decoder kind", "zelbo codepages",
        runCodePages },
    { "detect", "the code page detected from the first 1024 bytes of a text", "zelbo detect FILE", runDetect },
    { "decode", "a file decoded with a code page of the table, written as UTF-8", "zelbo decode --codepage N FILE",
        runDecode },
    { "text", "the normalised text of every paragraph of a book, one per line, as UTF-8",
        "zelbo text BOOK [--format ID] [--encoding INDEX] [--body N] [--config-dir DIR]", runText },
    { "ls", "the entries of a folder inside a ZIP archive, folders with a trailing '/'", "zelbo ls ARCHIVE[\\FOLDER]",
        runList },
    { "info", "the book information of the About box", "zelbo info BOOK [--config-dir DIR]", runInfo },
    { "contents", "the contents entries: level, body, paragraph, offset, title (tab-separated)",
        "zelbo contents BOOK [--config-dir DIR]", runContents },
    { "layout", "pages formatted with the real fonts: a line per page, then column, position, x, height and text",
        "zelbo layout BOOK [--size WxH] [--font FACE] [--font-size N] [--bold 0|1] [--columns N] [--margin N] "
        "[--justify 0|1] [--hyphenate 0|1] [--rotate 0|900|1800|2700] [--from P:O[:B]] [--pages N] [--backward]",
        runLayout },
    { "render", "pages painted as the reader paints them, one PNG per page (OUT-2.png... after the first)",
        "zelbo render BOOK -o OUT.png [--size WxH] [--rotate 0|900|1800|2700] [--from P:O[:B]] [--pages N] [--scale R]",
        runRender },
    { "tap",
        "what a tap at a point of a page does, as the reader does it with the real fonts: the link followed and "
        "the position it goes to, the note or bookmark text shown, the word looked up, the notice shown when the dictionary lacks it, and its article's first line",
        "zelbo tap BOOK X,Y [--from P:O[:B]] [--size WxH] [--dict DICT] [--note-popup 0|1] [--tap-zones 0|1] "
        "[--config-dir DIR]",
        runTap },
    { "bodies", "the text bodies of a book: index and name (tab-separated)", "zelbo bodies BOOK", runBodies },
    { "find",
        "every match of a text as Find and Find next visit it in a body: paragraph:offset:body, a tab and the text "
        "around the match; exit status 1 when nothing matches",
        "zelbo find BOOK TEXT [--match-case] [--body N] [--config-dir DIR]", runFind },
    { "dict",
        "dictionaries: build a DICq file from dictd, StarDict or tab-separated text; look words up as the reader "
        "does (kind, headword line, the article's lines after a tab); the file's facts; whether its keys fit this "
        "machine's collator",
        "zelbo dict build --from dictd|stardict|tab [--locale TAG] [--codepage N] [--input-codepage N] INPUT... "
        "-o OUT.dicq | zelbo dict lookup DICT WORD... [--hunspell-dir DIR] | zelbo dict info DICT | "
        "zelbo dict check DICT",
        runDict },
};

}

std::span<const Command> commands()
{
    // The span views the static array, so it stays valid for the whole run.
    return Commands;
}

const Command& commandNamed(std::string_view name)
{
    const auto all = commands();
    // A linear search with no not-found case: when the name is absent, the end iterator is
    // dereferenced, so callers pass only names from the table.
    return *std::find_if(all.begin(), all.end(), [&](const Command& command) { return command.name == name; });
}

}
