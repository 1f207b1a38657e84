// Find over a whole real book: every occurrence, in order, as an independent
// scan of the body's paragraphs counts them.

#include "view/CommandIds.h"
#include "platform/Locale.h"
#include "reading/Book.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelbo {
namespace {

class CorpusFindTest : public test::TapFixture {
protected:
    // Every place of `word` in body 0, the paragraphs lowered first when case
    // is ignored; a match resumes after the one before.
    std::vector<Position> occurrences(std::u16string_view word, bool matchCase)
    {
        std::vector<Position> found;
        Book& book = *controller->book();
        Paragraph paragraph;
        for (std::int32_t i = 0; i < book.paragraphCount(0); ++i) {
            book.getParagraph(paragraph, 0, i);
            std::u16string text(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
            if (!matchCase)
                text = lowercase(text);
            for (auto at = text.find(word); at != std::u16string::npos; at = text.find(word, at + word.size()))
                found.push_back({ i, static_cast<std::int32_t>(at), 0 });
        }
        return found;
    }

    std::vector<Position> visited(std::u16string text, bool matchCase)
    {
        host.onFind = [&](FindRequest& request) {
            request = { text, matchCase };
            return true;
        };
        host.beeps = 0;
        controller->runCommand(command::Find);
        while (auto id = host.queue.takeFirst())
            controller->runCommand(*id);
        std::vector<Position> seen;
        while (host.beeps == 0) {
            seen.push_back(controller->selection().start);
            controller->runCommand(command::FindNext);
        }
        EXPECT_FALSE(controller->commandState(command::FindNext)->enabled);
        return seen;
    }
};

TEST_F(CorpusFindTest, NatashaInWarAndPeaceIsVisitedEveryTimeInOrder)
{
    ZELBO_CORPUS_FILE(path, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    ASSERT_TRUE(open(path));
    // From well inside the book: the search still starts at the body's start.
    goTo({ 2000, 0, 0 });

    const std::vector<Position> exact = occurrences(u"Наташа", true);
    ASSERT_GT(exact.size(), 100u);
    EXPECT_EQ(visited(u"Наташа", true), exact);

    const std::vector<Position> folded = occurrences(u"наташа", false);
    EXPECT_GE(folded.size(), exact.size());
    EXPECT_EQ(visited(u"НАТАША", false), folded);
    // Every jump off the page can be taken back, the page left first.
    EXPECT_TRUE(controller->history().canGoBack());
}

}
}
