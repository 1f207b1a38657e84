#include "encodings/EncodingDetection.h"

#include "encodings/CodePageTable.h"
#include "encodings/PairWeights.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace zelbo {
namespace {

std::uint32_t detect(std::string_view bytes)
{
    return detectCodePage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// "Мороз и солнце; день чудесный!" in each of the four Cyrillic code pages.
constexpr std::string_view Russian1251 = "\xCC\xEE\xF0\xEE\xE7 \xE8 \xF1\xEE\xEB\xED\xF6\xE5; \xE4\xE5\xED\xFC "
                                         "\xF7\xF3\xE4\xE5\xF1\xED\xFB\xE9!";
constexpr std::string_view RussianKoi8 = "\xED\xCF\xD2\xCF\xDA \xC9 \xD3\xCF\xCC\xCE\xC3\xC5; \xC4\xC5\xCE\xD8 "
                                         "\xDE\xD5\xC4\xC5\xD3\xCE\xD9\xCA!";
constexpr std::string_view Russian866 = "\x8C\xAE\xE0\xAE\xA7 \xA8 \xE1\xAE\xAB\xAD\xE6\xA5; \xA4\xA5\xAD\xEC "
                                        "\xE7\xE3\xA4\xA5\xE1\xAD\xEB\xA9!";
constexpr std::string_view Russian8859 = "\xBC\xDE\xE0\xDE\xD7 \xD8 \xE1\xDE\xDB\xDD\xE6\xD5; \xD4\xD5\xDD\xEC "
                                         "\xE7\xE3\xD4\xD5\xE1\xDD\xEB\xD9!";

TEST(EncodingDetection, TellsTheCyrillicCodePagesApart)
{
    const std::pair<std::string_view, std::uint32_t> cases[] = {
        { Russian1251, 1251 },
        // Every byte here is a letter under 1251 too; only the pairs decide.
        { RussianKoi8, 20866 },
        { Russian866, 866 },
        { Russian8859, 28595 },
        { "It was the best of times, it was the worst of times.", 1252 },
        { "Caf\xE9 cr\xE8me br\xFBl\xE9" "e, \xE0 la fran\xE7" "aise.", 1252 },
        // Capitals with nothing adjacent form no pairs.
        { "\xC0 \xC1 \xC2 \xC3 \xC4 \xC5 \xD2 \xCE \xCD \xCE", 1252 },
        { "", 1252 },
        { "\xD2\xCE", 1252 }, // two bytes are too few whatever they are
        { "\xEF\xBB\xBF", 65001 },
        { "\xEF\xBB\xBF\xD2\xCE\xD2\xCE\xD2\xCE", 65001 },
        // Well-formed UTF-8 without a byte order mark, even cut off mid-letter.
        { "\xD0\x9C\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB7 \xD0\xB8 \xD1\x81\xD0", 65001 },
        { "caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAF" "ve", 65001 },
        // ...but not when a sequence is malformed (here an overlong C0 80).
        { "\xD0\x9C\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB7 \xC0\x80", 28595 },
        // A cut-off sequence alone is no evidence of UTF-8.
        { "Just ASCII and then \xD0", 1252 },
        // Byte order marks of UTF-16, and UTF-16 told by its zero bytes.
        { "\xFF\xFE\x1F\x04", 1200 },
        { "\xFE\xFF\x04\x1F", 1201 },
        { std::string_view("\x1F\x04\x40\x04\x38\x04 \0\x3F\x04\x40\x04\x38\x04!\0", 16), 1200 },
        { std::string_view("\x04\x1F\x04\x40\x04\x38\0 \x04\x3F\x04\x40\x04\x38\0!", 16), 1201 },
        { std::string_view("H\0e\0l\0l\0o\0", 10), 1200 },
        { std::string_view("text\0\0\0\0\0\0\0\0 padded with zeros", 30), 1252 },
    };
    for (const auto& [bytes, codePage] : cases)
        EXPECT_EQ(detect(bytes), codePage) << ::testing::PrintToString(std::string(bytes));
}

TEST(EncodingDetection, DecidesOnTheBytesFromTheFirstThatIsNotAscii)
{
    std::string russian;
    std::string koi8;
    for (int i = 0; i < 20; ++i) {
        russian += Russian1251;
        koi8 += RussianKoi8;
    }
    const std::string utf8Quote = "\xE2\x80\x9CWell, Prince\xE2\x80\x9D";
    const struct {
        const char* what;
        std::string text;
        std::uint32_t codePage;
    } cases[] = {
        { "Russian after a little ASCII", std::string(10, 'x') + russian, 1251 },
        { "Russian after 1024 bytes of ASCII", std::string(1024, 'x') + russian, 1251 },
        { "UTF-8 after a long header", std::string(20000, 'x') + "\n" + utf8Quote, 65001 },
        { "UTF-8 just inside the bound", std::string(EncodingDetectionBytes - 20, 'x') + utf8Quote, 65001 },
        { "nothing but ASCII", std::string(70000, 'x'), 1252 },
        // 1023 ASCII bytes and windows-1251 text: the first 1024 bytes end in
        // what could begin a UTF-8 sequence, and nothing else.
        { "windows-1251 after 1023 bytes of ASCII", std::string(1023, 'x') + russian, 1251 },
        // 1024 bytes decide; what follows them does not count.
        { "a window of 1024 bytes", std::string(10, 'x') + std::string(Russian1251) + std::string(2000, 'x') + koi8,
            1251 },
        { "UTF-8 cut at the window's end", "\xC3\xA9" + std::string(1020, 'x') + "\xD0\x9F", 65001 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(detect(c.text), c.codePage) << c.what;
    // Detection never looks past its bound.
    EXPECT_EQ(detect(std::string(EncodingDetectionBytes, 'x') + russian), 1252u);
}

TEST(EncodingDetection, AnswersWithARowOfTheGivenTable)
{
    auto small = CodePageTable::build([](std::uint32_t) { return false; });
    const auto* bytes = reinterpret_cast<const unsigned char*>(RussianKoi8.data());
    EXPECT_EQ(detectEncoding(*small, bytes, RussianKoi8.size()), small->indexOfCodePage(20866));
    EXPECT_EQ(detectEncoding(bytes, RussianKoi8.size()), codePageTable().indexOfCodePage(20866));
    const unsigned char bom[] = { 0xEF, 0xBB, 0xBF, 'a' };
    EXPECT_EQ(detectEncoding(*small, bom, 4), small->indexOfCodePage(65001));
    EXPECT_EQ(detectEncoding(*small, bom, 2), small->indexOfCodePage(1252));
}

// The pair weights are generated from prose; these are the anchors every
// regeneration must keep, on a scale whose largest weight is 1026.
TEST(EncodingDetection, PairWeightsKeepTheirScale)
{
    const std::u16string alphabet = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
    auto weight = [&](const char16_t* pair) {
        return PairWeights[alphabet.find(pair[0]) + 1][alphabet.find(pair[1]) + 1];
    };
    const std::pair<const char16_t*, int> anchors[] = { { u"ТО", 1026 }, { u"НО", 1016 }, { u"НА", 998 },
        { u"СТ", 960 }, { u"ПО", 909 }, { u"РА", 880 }, { u"НЕ", 878 }, { u"ЛА", 849 }, { u"НИ", 831 },
        { u"КО", 800 }, { u"ЕН", 776 }, { u"РО", 751 }, { u"АЛ", 709 }, { u"ОН", 707 }, { u"РЕ", 654 },
        { u"АА", 0 } };
    for (const auto& [pair, expected] : anchors)
        EXPECT_EQ(weight(pair), expected) << "the pair weighing " << expected;
    int largest = 0, nonZero = 0;
    for (int first = 0; first < 33; ++first) {
        for (int second = 0; second < 33; ++second) {
            largest = std::max<int>(largest, PairWeights[first][second]);
            nonZero += PairWeights[first][second] != 0;
            if (first == 0 || second == 0) {
                EXPECT_EQ(PairWeights[first][second], 0);
            }
        }
    }
    EXPECT_EQ(largest, 1026);
    EXPECT_GT(nonZero, 400); // a real frequency table, not a handful of entries
    EXPECT_EQ(weight(u"ЪЫ"), 0); // never occurs in Russian
}

TEST(EncodingDetection, RecognisesCorpusBooks)
{
    const std::pair<const char*, std::uint32_t> books[] = {
        { "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt", 1251 },
        { "txt/ru/pushkin_kapitanskaya_dochka.koi8r.txt", 20866 },
        { "txt/ru/pushkin_kapitanskaya_dochka.cp866.txt", 866 },
        { "txt/ru/pushkin_kapitanskaya_dochka.iso8859-5.txt", 28595 },
        { "txt/ru/pushkin_kapitanskaya_dochka.utf8.txt", 65001 }, // no byte order mark
        { "txt/ru/tolstoy_anna_karenina.utf8.txt", 65001 },
        { "txt/ru/dostoevsky_idiot.cp1251.crlf.txt", 1251 },
        { "txt/ru/bulgakov_zapiski_yunogo_vracha.librutxt.cp1251.txt", 1251 },
        { "txt/ru/gogol_viy.cp866.crlf.txt", 866 },
        { "txt/ru/gogol_viy.utf8-bom.txt", 65001 },
        { "txt/ru/gogol_viy.utf16le-bom.txt", 1200 },
        { "txt/ru/tolstoy_anna_karenina.koi8r.txt", 20866 },
        { "txt/en/kjv_bible_debian_bible-kjv.txt", 1252 },
        // Its first 1024 bytes are the ASCII licence header.
        { "txt/en/tolstoy_war_and_peace_en_gutenberg2600.utf8.txt", 65001 },
        { "txt/fr/diderot_neveu_de_rameau_gutenberg13862.latin1.txt", 1252 },
    };
    for (const auto& [relative, codePage] : books) {
        ZELBO_CORPUS_FILE(path, relative);
        std::vector<unsigned char> bytes(EncodingDetectionBytes);
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        EXPECT_EQ(detectCodePage(bytes.data(), bytes.size()), codePage) << relative;
    }
}

}
}
