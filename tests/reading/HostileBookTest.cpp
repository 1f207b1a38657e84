// Books made to hurt the reader: each opens to a clear message or a neutral
// result, without a crash. How long each takes and how much memory it needs
// is measured by tools/bench/HostileInputBench.cpp with the full-size inputs.

#include "platform/ErrorReporter.h"
#include "reading/Book.h"
#include "sources/LoadStopped.h"
#include "sources/ProgressSink.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// Raw deflate data of `count` copies of `byte`, made a block at a time.
std::string deflatedRun(char byte, std::size_t count)
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string block(1 << 20, byte);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    std::size_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        std::size_t take = std::min(left, block.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(block.data());
        stream.avail_in = static_cast<uInt>(take);
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

void little(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0); // past 4 bytes: zeros
}

// A ZIP of one deflated member whose headers claim `claimedSize` bytes, with
// `copies` central records that all point at its one local header (marked as
// written by a streaming writer, so that the central directory is read).
std::string zipOf(const std::string& name, const std::string& deflated, std::uint32_t claimedSize, int copies = 1)
{
    const std::uint32_t flags = copies == 1 ? 0 : 0x0008;
    std::string out;
    little(out, 0x04034B50, 4);
    little(out, 20, 2);
    little(out, flags, 2);
    little(out, 8, 2);
    little(out, 0, 8); // time, date, crc
    little(out, static_cast<std::uint32_t>(deflated.size()), 4);
    little(out, claimedSize, 4);
    little(out, static_cast<std::uint32_t>(name.size()), 2);
    little(out, 0, 2);
    out += name + deflated;
    std::string central;
    for (int i = 0; i < copies; ++i) {
        std::string memberName = copies == 1 ? name : std::to_string(i) + "-" + name;
        little(central, 0x02014B50, 4);
        little(central, 0x0314, 2);
        little(central, 20, 2);
        little(central, flags, 2);
        little(central, 8, 2);
        little(central, 0, 8);
        little(central, static_cast<std::uint32_t>(deflated.size()), 4);
        little(central, claimedSize, 4);
        little(central, static_cast<std::uint32_t>(memberName.size()), 2);
        little(central, 0, 12);
        little(central, 0, 4); // every record points at the one local header
        central += memberName;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    little(out, 0x06054B50, 4);
    little(out, 0, 4);
    little(out, static_cast<std::uint32_t>(copies), 2);
    little(out, static_cast<std::uint32_t>(copies), 2);
    little(out, static_cast<std::uint32_t>(central.size()), 4);
    little(out, centralOffset, 4);
    little(out, 0, 2);
    return out;
}

class HostileBookTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes)
    {
        auto path = m_folder / name;
        test::writeFileBytes(path, bytes);
        return path.string();
    }
    std::unique_ptr<Book> open(const std::string& path, ProgressFactory progress = {})
    {
        return Book::open(m_context.context, path, std::move(progress));
    }
    const std::vector<std::string>& messages() const { return m_context.messages(); }

    test::DocumentTestContext m_context;
    test::TemporaryFolder m_folder;
};

TEST_F(HostileBookTest, EntityAmplificationIsRefusedWithTheParsersMessage)
{
    // One 64 KiB entity used 2,400 times: 2 MB of file, 157 MB of text.
    std::string book = "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [<!ENTITY big \"" + std::string(65536, 'x')
        + "\">]>\n<FictionBook><body><p>";
    for (int i = 0; i < 2400; ++i)
        book += "&big; ";
    book += "</p></body></FictionBook>";
    EXPECT_FALSE(open(file("entities.fb2", book)));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("amplification"), std::string::npos) << messages()[0];

    // Entities of a word or a character, as books use them, load.
    std::string words = "<?xml version=\"1.0\"?>\n<!DOCTYPE FictionBook [<!ENTITY name \"Лев Николаевич\">]>\n"
                        "<FictionBook><body>";
    for (int i = 0; i < 20000; ++i)
        words += "<p>&name; &amp; &#1078;</p>";
    words += "</body></FictionBook>";
    auto loaded = open(file("words.fb2", words));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->paragraphCount(0), 20000);
}

TEST_F(HostileBookTest, DeepNestingLoadsWithoutExhaustingTheStack)
{
    constexpr int Depth = 100000;
    for (const std::string element : { "section", "emphasis", "p" }) {
        std::string book = "<?xml version=\"1.0\"?>\n<FictionBook><body>";
        if (element == "emphasis")
            book += "<p>";
        for (int i = 0; i < Depth; ++i)
            book += "<" + element + ">t";
        for (int i = 0; i < Depth; ++i)
            book += "</" + element + ">";
        if (element == "emphasis")
            book += "</p>";
        book += "</body></FictionBook>";
        auto loaded = open(file(element + ".fb2", book));
        ASSERT_TRUE(loaded) << element;
        Paragraph paragraph;
        for (std::int32_t i = 0; i < loaded->paragraphCount(0); i += 997)
            loaded->getParagraph(paragraph, 0, i);
        EXPECT_TRUE(messages().empty()) << element;
    }
}

TEST_F(HostileBookTest, AParagraphOfManyRunsReadsBackWhole)
{
    constexpr int Runs = 300000;
    std::string book = "<?xml version=\"1.0\"?>\n<FictionBook><body><p>";
    for (int i = 0; i < Runs / 2; ++i)
        book += "a<strong>b</strong>";
    book += "</p></body></FictionBook>";
    auto loaded = open(file("runs.fb2", book));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->paragraphCount(0), 1);
    Paragraph paragraph;
    loaded->getParagraph(paragraph, 0, 0);
    ASSERT_EQ(paragraph.length, Runs);
    EXPECT_EQ(paragraph.text[Runs - 2], u'a');
    EXPECT_EQ(paragraph.text[Runs - 1], u'b');
}

TEST_F(HostileBookTest, AMemberThatInflatesToLessThanItClaimsEndsWhereItsDataEnds)
{
    // 10 MB of blanks claiming a gigabyte.
    auto path = file("blanks.zip", zipOf("blanks.txt", deflatedRun(' ', 10 << 20), 1u << 30));
    auto book = open(path + "\\blanks.txt");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sourceSize(), 1u << 30);
    EXPECT_NEAR(book->paragraphCount(0), (10 << 20) / 4096, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(HostileBookTest, MembersThatShareTheirDataAreListedAndReadEachOnItsOwn)
{
    auto path = file("shared.zip", zipOf("text.txt", deflatedRun('a', 1 << 20), 1 << 20, 1000));
    for (const char* member : { "\\0-text.txt", "\\999-text.txt" }) {
        auto book = open(path + member);
        ASSERT_TRUE(book) << member;
        EXPECT_NEAR(book->paragraphCount(0), 256, 1) << member;
    }
}

// The progress of a load whose window has been shown and whose Cancel button
// has been pressed.
class CancelledProgress final : public ProgressSink {
public:
    void setRange(std::uint32_t) override { }
    void report(std::uint32_t position) override
    {
        if (position > 1 << 20)
            throw LoadStopped::cancelled();
    }
};

TEST_F(HostileBookTest, ACancelledOpenGivesNoBookAndNoMessage)
{
    auto path = file("long.txt", std::string(4 << 20, 'x'));
    ErrorWatch watch(m_context.reporter);
    auto book = open(path, [](const std::string&) { return std::make_unique<CancelledProgress>(); });
    EXPECT_FALSE(book);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(watch.reported()) << "the caller must not report the failure in general terms";
    // The same file opens when nobody cancels.
    EXPECT_TRUE(open(path));
}

}
}
