// Messages of the core kept as an English id and values, and the way a
// reporter in another language gets them: translated first, filled after,
// and never with a translation whose conversions differ from the English.

#include "platform/ErrorReporter.h"
#include "platform/Message.h"

#include <gtest/gtest.h>

#include <map>

namespace zelbo {
namespace {

TEST(MessageTest, FillsEachPlaceholderInOrder)
{
    struct Case {
        const char* format;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        { "Loading %s...", { "/books/war.fb2" }, "Loading /books/war.fb2..." },
        { "%s KB  %s KB/s", { "878", "1253" }, "878 KB  1253 KB/s" },
        { "100%% of %s", { "it" }, "100% of it" },
        // A value is never read as a format.
        { "'%s'", { "%s%d%%" }, "'%s%d%%'" },
        // Too few values leave the place empty; too many are dropped.
        { "%s and %s", { "one" }, "one and " },
        { "%s", { "one", "two" }, "one" },
        { "no values", {}, "no values" },
        { "a lone % and %d stay", {}, "a lone % and %d stay" },
        { "ends in %", {}, "ends in %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillMessage(c.format, c.arguments), c.expected) << c.format;
}

TEST(MessageTest, PartsFillThePlacesAfterTheArgumentsAndLinesJoin)
{
    const Message format { "Format: %s", {}, { { "Auto, detected: %s", {}, { { "Line per paragraph" } } } } };
    EXPECT_EQ(format.text(), "Format: Auto, detected: Line per paragraph");
    const Message both { "%s of %s: %s", { "2", "5" }, { { "%s%%", { "40" } } } };
    EXPECT_EQ(both.text(), "2 of 5: 40%");
    EXPECT_EQ(messageLines({ { "%s", { "/a.txt" } }, {}, format }), "/a.txt\n\nFormat: Auto, detected: Line per paragraph");
    EXPECT_EQ(messageLines({}), "");
}

TEST(MessageTest, ConversionsKeepTheirFlagsWidthAndLength)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(printfConversions("XML parse error: %s at line %d, column %d"), (List { "%s", "%d", "%d" }));
    EXPECT_EQ(printfConversions("%zu MB, 100%%, %-5.2f, %lld"), (List { "%zu", "%-5.2f", "%lld" }));
    EXPECT_EQ(printfConversions("none"), List {});
}

// Speaks a language of its own: each English id maps to its translation.
class TranslatingReporter final : public ErrorReporter {
public:
    void showError(std::string_view message) override { shown.emplace_back(message); }
    std::string localText(const char* english) const override
    {
        auto found = translations.find(english);
        return found == translations.end() ? english : found->second;
    }
    std::map<std::string, std::string> translations;
    std::vector<std::string> shown;
};

TEST(MessageTest, ReportsTranslateTheIdBeforeTheValuesGoIn)
{
    TranslatingReporter reporter;
    reporter.translations = {
        { "Can't open file '%s'", "Не удаётся открыть файл «%s»" },
        { "XML parse error: %s at line %d, column %d", "Ошибка разбора XML: %s в строке %d, столбце %d" },
        { "Loading %s...", "Загрузка %s..." },
    };
    reportError(reporter, "Can't open file '%s'", "/books/a.fb2");
    reportError(reporter, "XML parse error: %s at line %d, column %d", "syntax error", 3, 14);
    reportMessage(reporter, { "Loading %s...", { "/books/%s.fb2" } });
    reportError(reporter, "Not translated %d", 7);
    reportMessage(reporter, { "%s: %s", { "Not translated" }, { { "Loading %s...", { "x" } } } });
    EXPECT_EQ(reporter.shown,
        (std::vector<std::string> { "Не удаётся открыть файл «/books/a.fb2»",
            "Ошибка разбора XML: syntax error в строке 3, столбце 14", "Загрузка /books/%s.fb2...",
            "Not translated 7", "Not translated: Загрузка x..." }));
    EXPECT_EQ(reporter.reportedCount(), 5u);
}

TEST(MessageTest, ATranslationWithOtherConversionsIsNotUsed)
{
    TranslatingReporter reporter;
    reporter.translations = {
        // A number where the English has text would read the wrong value.
        { "Unsupported Palm database (%s)", "База Palm (%d) не поддерживается" },
        // A value left out, or one too many.
        { "XML parse error: %s at line %d, column %d", "Ошибка разбора XML: %s в строке %d" },
        { "%s: File not found", "%s: файл %s не найден" },
        { "Invalid or unsupported PDB file", "" },
    };
    reportError(reporter, "Unsupported Palm database (%s)", "BOOKMOBI");
    reportError(reporter, "XML parse error: %s at line %d, column %d", "syntax error", 3, 14);
    reportMessage(reporter, { "%s: File not found", { "/a.dicq" } });
    reportError(reporter, "Invalid or unsupported PDB file");
    EXPECT_EQ(reporter.shown,
        (std::vector<std::string> { "Unsupported Palm database (BOOKMOBI)",
            "XML parse error: syntax error at line 3, column 14", "/a.dicq: File not found",
            "Invalid or unsupported PDB file" }));
}

}
}
