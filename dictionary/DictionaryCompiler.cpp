/*
 * Compiles dictd, StarDict or tab-separated sources into one DICq file through a fixed sequence.
 * It checks both code pages, reads each distinct source once while rebasing its text indices into
 * one shared list, then picks the locale. Next it normalises headwords and makes their sort keys,
 * stable-sorts and merges entries with equal keys, and encodes each merged article into the output
 * code page. The entries are fed to DicqWriter, whose file is written into a temporary created
 * with O_EXCL and renamed into place only on success. Reader failures thrown as SourceError become
 * an error string in compileDictionary; OutputFile's destructor removes any partial file on every
 * early return.
 */
#include "dictionary/DictionaryCompiler.h"

#include "dictionary/DicqFormat.h"
#include "dictionary/DictionarySource.h"
#include "encodings/Utf.h"
#include "encodings/CodePageTable.h"
#include "platform/Locale.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zelbo {

namespace {

// 65001 means UTF-8 for both the input and the output code page: text passes through without any
// table.
constexpr std::uint32_t Utf8CodePage = 65001;
constexpr std::string_view DefaultLocaleTag = "en";
// Progress is told every this many headwords.
constexpr std::uint64_t ProgressStep = 4096;

// Treats line ends and form feeds as blanks too, so a headword spread over lines becomes one line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Turns UTF-8 articles into the bytes of the output's code page.
class ArticleEncoder {
public:
    // Nothing, with `error` set, when the table has no such code page.
    static std::optional<ArticleEncoder> forCodePage(std::uint32_t codePage, std::string& error)
    {
        // For UTF-8 the row stays -1, and encode then copies the text unchanged.
        ArticleEncoder encoder;
        if (codePage == Utf8CodePage)
            return encoder;
        const CodePageTable& table = codePageTable();
        encoder.m_row = table.indexOfCodePage(codePage);
        if (encoder.m_row < 0) {
            error = "code page " + std::to_string(codePage) + " is not in the code page table (zelbo codepages lists them)";
            return std::nullopt;
        }
        // What each single byte decodes to, inverted; the first byte wins.
        // Every encoded article is decoded again below, so a code page whose
        // characters take several bytes simply holds fewer of them.
        encoder.m_bytes.assign(0x10000, -1);
        for (int byte = 1; byte < 256; ++byte) {
            const auto b = static_cast<unsigned char>(byte);
            const auto units = table.decode(encoder.m_row, &b, 1);
            if (units.size() != 1 || units[0] == 0xFFFD || (units[0] == 0x1A && byte != 0x1A))
                continue;
            // When two bytes decode to the same unit, the lower byte is kept because bytes are
            // visited in ascending order.
            if (encoder.m_bytes[units[0]] < 0)
                encoder.m_bytes[units[0]] = static_cast<std::int16_t>(byte);
        }
        return encoder;
    }

    // False, with the first character that does not fit, when the code page
    // cannot hold the text.
    bool encode(const std::string& utf8, std::string& out, char16_t& misfit) const
    {
        if (m_row < 0) {
            out = utf8;
            return true;
        }
        // Every UTF-16 unit, surrogate halves included, needs its own byte; the first unit without
        // one stops the encoding.
        const std::u16string units = utf8ToUtf16(utf8);
        out.clear();
        out.reserve(units.size());
        for (char16_t unit : units) {
            const std::int16_t byte = m_bytes[unit];
            if (byte < 0) {
                misfit = unit;
                return false;
            }
            out += static_cast<char>(byte);
        }
        // Decoding the bytes again catches bytes that the code page reads together as one
        // character; the misfit reported then is the text's first character, not the one that
        // failed.
        const auto back = codePageTable().decode(m_row, reinterpret_cast<const unsigned char*>(out.data()), out.size());
        if (std::u16string_view(back.data(), back.size()) != units) {
            misfit = units.empty() ? u'?' : units.front();
            return false;
        }
        return true;
    }

private:
    std::int32_t m_row { -1 };
    std::vector<std::int16_t> m_bytes; // by UTF-16 unit; -1 when no byte gives it
};

// The output is written next to its final name and renamed into place only
// when complete, so a failed build leaves nothing behind.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path)
        : m_path(path)
    {
    }

    ~OutputFile()
    {
        // Still set unless commit succeeded, so every failed or abandoned build removes its
        // temporary file.
        if (!m_partial.empty())
            std::remove(m_partial.c_str());
    }

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ofstream* open(std::string& error)
    {
        // O_EXCL with a fresh name: never write through someone else's file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Names take the form "<output>.part-<pid>-<attempt>"; a name that already exists
            // (EEXIST) moves on to the next attempt, and any other open failure ends the search.
            std::string name = m_path.string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno == EEXIST)
                continue;
            if (descriptor < 0) {
                error = m_path.string() + ": cannot be written (" + std::strerror(errno) + ")";
                return nullptr;
            }
            ::close(descriptor);
            m_partial = name;
            m_stream.open(name, std::ios::binary | std::ios::trunc);
            if (!m_stream) {
                error = m_path.string() + ": cannot be written";
                return nullptr;
            }
            return &m_stream;
        }
        error = m_path.string() + ": cannot be written (no free temporary name)";
        return nullptr;
    }

    bool commit(std::string& error)
    {
        m_stream.close();
        // The rename happens only after a clean close, so an existing output file is replaced only
        // by a complete one; on failure `m_partial` stays set and the destructor deletes it.
        if (!m_stream || std::rename(m_partial.c_str(), m_path.c_str()) != 0) {
            error = m_path.string() + ": cannot be written (" + std::strerror(errno) + ")";
            return false;
        }
        m_partial.clear();
        return true;
    }

private:
    std::filesystem::path m_path;
    std::string m_partial;
    std::ofstream m_stream;
};

// An entry to be written: `key` is the sort key of `headword`, and `mainHeadword` is empty unless
// the entry is a synonym.
struct PreparedEntry {
    std::string key;
    std::string headword;
    std::uint32_t text; // index into the sources' texts
    std::string mainHeadword; // of the entry a synonym shows
};

// The article an entry writes: a synonym shows its main entry's article as
// the main entry writes it, under its own headword line.
std::string articleOf(const PreparedEntry& entry, const std::vector<std::string>& texts, std::uint32_t locale)
{
    // A synonym's text is first normalised under its main headword, with that key recomputed, and
    // then again under its own headword. For synonym "colour" of main "color", the text becomes
    // "color\n…" and then "colour\ncolor\n…", because the shorter line "color" cannot begin with
    // "colour".
    if (entry.mainHeadword.empty())
        return normalizedArticle(entry.headword, entry.key, texts[entry.text], locale);
    const std::string main = normalizedHeadword(entry.mainHeadword);
    const std::string mainArticle = normalizedArticle(main, sortKey(locale, utf8ToUtf16(main)), texts[entry.text], locale);
    return normalizedArticle(entry.headword, entry.key, mainArticle, locale);
}

dictsource::SourceContent readSource(DictionarySourceFormat format, const std::filesystem::path& input,
    const dictsource::SourceText& text)
{
    switch (format) {
    case DictionarySourceFormat::Dictd:
        return dictsource::readDictd(input, text);
    case DictionarySourceFormat::StarDict:
        return dictsource::readStarDict(input, text);
    case DictionarySourceFormat::TabText:
        return dictsource::readTabText(input, text);
    }
    // Reached only for a value outside the enum; it gives empty content.
    return {};
}

// The dictionary an input names: one dictd or StarDict dictionary is named by
// any of its files.
std::filesystem::path sourceName(DictionarySourceFormat format, const std::filesystem::path& input)
{
    std::filesystem::path name = input;
    if (format == DictionarySourceFormat::Dictd)
        name = dictsource::dictdBase(input);
    else if (format == DictionarySourceFormat::StarDict)
        name = dictsource::starDictBase(input);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(name, error);
    // Falls back to the path as given when it cannot be made absolute; normalising lets
    // "./x.index" and "x.dict" both name the same base x.
    return (error ? name : absolute).lexically_normal();
}

bool build(const CompileOptions& options, CompileSummary& summary, std::string& error, CompileProgress* progress)
{
    if (options.inputs.empty()) {
        error = "no input given";
        return false;
    }
    // Both code pages are checked before any source is read, so a bad option fails without reading
    // any files.
    if (options.inputCodePage != Utf8CodePage && codePageTable().indexOfCodePage(options.inputCodePage) < 0) {
        error = "input code page " + std::to_string(options.inputCodePage)
            + " is not in the code page table (zelbo codepages lists them)";
        return false;
    }
    auto encoder = ArticleEncoder::forCodePage(options.codePage, error);
    if (!encoder)
        return false;

    const dictsource::SourceText text(options.inputCodePage);
    std::vector<dictsource::SourceArticle> sources;
    std::vector<std::string> texts;
    std::optional<std::string> sourceLocale;
    // "x.index x.dict.dz", or a shell's "x.*", names one dictionary several
    // times: read twice, each of its articles would show twice.
    std::vector<std::filesystem::path> read;
    for (const auto& input : options.inputs) {
        std::filesystem::path name = sourceName(options.from, input);
        if (std::find(read.begin(), read.end(), name) != read.end())
            continue;
        read.push_back(std::move(name));
        auto content = readSource(options.from, input, text);
        summary.inputBytes += content.inputBytes;
        // Takes the locale from the first source that names one; a source without one leaves the
        // choice open for later sources.
        if (!sourceLocale)
            sourceLocale = content.localeTag;
        // Each source numbers its texts from 0. If earlier sources hold 10 texts, this source's
        // text 3 becomes 13.
        const auto textBase = static_cast<std::uint32_t>(texts.size());
        for (auto& article : content.articles) {
            article.text += textBase;
            sources.push_back(std::move(article));
        }
        std::move(content.texts.begin(), content.texts.end(), std::back_inserter(texts));
    }
    if (progress)
        progress->sourcesRead(summary.inputBytes);

    // An explicit --locale wins, then the sources' locale, then "en"; a tag that localeIdOfTag
    // cannot resolve (0) fails the build.
    const std::string tag = options.localeTag.value_or(sourceLocale.value_or(std::string(DefaultLocaleTag)));
    summary.locale = localeIdOfTag(tag);
    if (summary.locale == 0) {
        error = "unknown locale '" + tag + "' (give a language tag such as en, ru or de with --locale)";
        return false;
    }
    summary.codePage = options.codePage;
    summary.headwordsRead = sources.size();

    std::vector<PreparedEntry> entries;
    entries.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::string headword = normalizedHeadword(sources[i].headword);
        // A headword made only of blanks normalises to empty and gets no key, so it is counted as
        // skipped.
        std::string key = headword.empty() ? std::string() : sortKey(summary.locale, utf8ToUtf16(headword));
        // The file ends keys with a 0 byte, so a key holding one cannot be stored.
        if (key.empty() || key.find('\0') != std::string::npos)
            ++summary.skipped;
        else
            entries.push_back({ std::move(key), std::move(headword), sources[i].text, std::move(sources[i].mainHeadword) });
        // Reports every 4096 headwords; the call after the loop always reports the phase complete.
        if (progress && (i + 1) % ProgressStep == 0)
            progress->advanced("keys", i + 1, sources.size());
    }
    // The sources are no longer needed after this point; their memory is released before sorting.
    sources = {};
    if (progress)
        progress->advanced("keys", summary.headwordsRead, summary.headwordsRead);
    if (entries.empty()) {
        error = "no headwords to write";
        return false;
    }

    // Equal keys (the same headword twice, or differing only in case) make
    // one entry whose articles follow in source order.
    std::stable_sort(entries.begin(), entries.end(),
        [](const PreparedEntry& a, const PreparedEntry& b) { return dicq::compareKeys(a.key, b.key) < 0; });
    // Counts the distinct keys, which equals the number of entries the writer will receive; it
    // serves as the total for the "blocks" progress phase.
    std::size_t groups = 0;
    for (std::size_t i = 0; i < entries.size(); ++groups) {
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].key == entries[i].key)
            ++end;
        i = end;
    }

    DicqWriter writer(summary.locale, options.codePage, options.blockTarget);
    if (progress)
        writer.setProgress([&](std::uint32_t packed) { progress->advanced("blocks", packed, groups); });
    std::string article;
    std::string encoded;
    for (std::size_t i = 0; i < entries.size();) {
        article = articleOf(entries[i], texts, summary.locale);
        std::size_t end = i + 1;
        // Entries after the first with the same key are appended after an empty line, in source
        // order because the sort was stable; each one adds one to `merged`.
        for (; end < entries.size() && entries[end].key == entries[i].key; ++end) {
            article += "\n\n";
            article += articleOf(entries[end], texts, summary.locale);
            ++summary.merged;
        }
        char16_t misfit = 0;
        // The first character the output code page cannot hold fails the whole build. The message
        // shows it as U+ followed by four hex digits, which `hex` has room for.
        if (!encoder->encode(article, encoded, misfit)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(misfit));
            error = "the article of '" + entries[i].headword + "' holds U+" + hex + ", which code page "
                + std::to_string(options.codePage) + " cannot hold";
            return false;
        }
        // Because the entries are sorted and equal keys are merged, each key reaches the writer
        // once, in ascending order, as DicqWriter::add requires.
        writer.add(entries[i].key, encoded);
        i = end;
    }
    summary.entriesWritten = writer.entryCount();

    // The output is opened only after every article has been encoded, so an encoding failure never
    // creates a temporary file.
    OutputFile output(options.output);
    std::ofstream* stream = output.open(error);
    if (!stream)
        return false;
    DicqWriter::Result result;
    if (!writer.finish(*stream, result)) {
        // Entries are never empty at this point, so a writer refusal with a still-good stream
        // means the size limit was hit, and a bad stream means a write failure.
        error = stream->good() ? "the dictionary would pass the format's 4 GiB" : options.output.string() + ": cannot be written";
        return false;
    }
    if (!output.commit(error))
        return false;
    summary.blocks = result.blocks;
    summary.storedBlocks = result.storedBlocks;
    summary.fileSize = result.fileSize;
    return true;
}

}

std::optional<DictionarySourceFormat> dictionarySourceFormatNamed(std::string_view name)
{
    if (name == "dictd")
        return DictionarySourceFormat::Dictd;
    if (name == "stardict")
        return DictionarySourceFormat::StarDict;
    if (name == "tab")
        return DictionarySourceFormat::TabText;
    return std::nullopt;
}

// Drops 0 bytes and leading blanks, and writes one space for each run of blanks only when a later
// character follows. "  big \t dog " gives "big dog".
std::string normalizedHeadword(std::string_view headword)
{
    std::string out;
    out.reserve(headword.size());
    bool blank = false;
    for (char c : headword) {
        if (c == '\0')
            continue;
        if (isBlank(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string normalizedArticle(std::string_view headword, std::string_view headwordKey, std::string_view article,
    std::uint32_t locale)
{
    // Lines ended by '\n' only, without trailing blanks or 0 bytes.
    std::string text;
    text.reserve(article.size() + headword.size() + 2);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < article.size(); ++i) {
        char c = article[i];
        if (c == '\0')
            continue;
        // A CR before an LF is dropped, and a lone CR becomes a line end, so both "\r\n" and "\r"
        // end a line.
        if (c == '\r') {
            if (i + 1 < article.size() && article[i + 1] == '\n')
                continue;
            c = '\n';
        }
        if (c == '\n') {
            // Trims spaces and tabs at the end of the line just closed, never reaching back past
            // its start.
            while (text.size() > lineStart && (text.back() == ' ' || text.back() == '\t'))
                text.pop_back();
            text += '\n';
            lineStart = text.size();
            continue;
        }
        text += c;
    }
    while (text.size() > lineStart && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // No empty lines at either end.
    std::size_t first = 0;
    while (first < text.size() && text[first] == '\n')
        ++first;
    std::size_t last = text.size();
    while (last > first && text[last - 1] == '\n')
        --last;
    // Only empty lines at the two ends are removed; empty lines inside the article stay as they
    // are.
    text = text.substr(first, last - first);

    const std::size_t firstEnd = std::min(text.find('\n'), text.size());
    const std::u16string line = utf8ToUtf16(std::string_view(text).substr(0, firstEnd));
    const std::u16string word = utf8ToUtf16(headword);
    // The first line's first word.size() UTF-16 units are compared with the headword, either
    // exactly or by sort key. They must be followed by the line's end or a space.
    if (!word.empty() && line.size() >= word.size()) {
        const std::u16string_view prefix = std::u16string_view(line).substr(0, word.size());
        const bool same = prefix == word || sortKey(locale, prefix) == headwordKey;
        const bool ends = line.size() == word.size() || line[word.size()] == u' ';
        if (same && ends) {
            // A single space after the headword becomes two; "Cat n. animal" under headword "cat"
            // becomes "Cat  n. animal". The space is inserted at the prefix's length in UTF-8
            // bytes, and a line that already has two spaces stays unchanged.
            if (line.size() > word.size() + 1 && line[word.size() + 1] != u' ')
                text.insert(utf16ToUtf8(prefix).size(), 1, ' ');
            return text;
        }
    }
    // An article that is empty after normalising becomes just the headword line.
    std::string withHeadword(headword);
    if (!text.empty()) {
        withHeadword += '\n';
        withHeadword += text;
    }
    return withHeadword;
}

bool compileDictionary(const CompileOptions& options, CompileSummary& summary, std::string& error,
    CompileProgress* progress)
{
    // The summary and error are reset on every call; only SourceError is turned into an error
    // string here, and any other exception reaches the caller.
    summary = {};
    error.clear();
    try {
        return build(options, summary, error, progress);
    } catch (const dictsource::SourceError& failure) {
        error = failure.what();
        return false;
    }
}

}
