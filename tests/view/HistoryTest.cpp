#include "view/History.h"

#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

Position at(std::int32_t paragraph, std::int32_t body = 0)
{
    return { paragraph, 0, body };
}

TEST(HistoryTest, BackReturnsToThePageLeftAndForwardToTheOneLeftBehind)
{
    History history;
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.back(at(5)));
    EXPECT_FALSE(history.forward(at(5)));

    history.push(at(1)); // jumped from 1 to 40
    history.push(at(40)); // and from 40 to 70
    EXPECT_TRUE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());

    EXPECT_EQ(history.back(at(70)), at(40));
    EXPECT_TRUE(history.canGoForward());
    EXPECT_EQ(history.back(at(40)), at(1));
    // At the oldest entry there is no further back.
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.back(at(1)));

    EXPECT_EQ(history.forward(at(1)), at(40));
    EXPECT_EQ(history.forward(at(40)), at(70));
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.back(at(70)), at(40));
}

TEST(HistoryTest, AJumpAfterBackDropsTheForwardEntries)
{
    History history;
    for (int p : { 10, 20, 30 })
        history.push(at(p));
    ASSERT_EQ(history.back(at(40)), at(30));
    ASSERT_EQ(history.back(at(30)), at(20));
    history.push(at(20)); // a new jump from page 20
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.entries(), (std::vector<Position> { at(10), at(20) }));
    EXPECT_EQ(history.back(at(99)), at(20));
}

TEST(HistoryTest, OneHundredAndOneJumpsKeepTheLastHundred)
{
    History history;
    for (int p = 0; p < 101; ++p)
        history.push(at(p));
    ASSERT_EQ(history.entries().size(), History::Capacity);
    Position page = at(101);
    int steps = 0;
    while (auto back = history.back(page)) {
        page = *back;
        ++steps;
    }
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(page, at(1)); // the page left first is gone
}

TEST(HistoryTest, LeavingTheDictionaryStepsBackToTheBookPage)
{
    History history;
    history.push(at(7)); // looked a word up on page 7
    history.push(at(3, -1)); // and another from its article
    EXPECT_EQ(history.leaveDictionary(at(9, -1)), at(7));
    EXPECT_EQ(history.current(), 0u);
    // Forward goes back into the dictionary, to the newest article first.
    EXPECT_EQ(history.forward(at(7)), at(3, -1));
    EXPECT_EQ(history.forward(at(3, -1)), at(9, -1));

    // Not on a dictionary page, or with nothing to step back to: nothing.
    EXPECT_FALSE(history.leaveDictionary(at(9)));
    EXPECT_FALSE(History().leaveDictionary(at(9, -1)));
}

TEST(HistoryTest, ADictionaryEntryOnlyHistoryLeavesAtTheOldestEntry)
{
    History history;
    history.push(at(1, -1));
    history.push(at(2, -1));
    EXPECT_EQ(history.leaveDictionary(at(3, -1)), at(1, -1));
    EXPECT_EQ(history.current(), 0u);
}

TEST(HistoryTest, DroppingDictionaryEntriesPassesTheCurrentEntryOn)
{
    History history;
    for (auto p : { at(1), at(2, -1), at(3), at(50), at(5) })
        history.push(p);
    ASSERT_EQ(history.back(at(6)), at(5));
    // Back from an article: the current entry now holds that article's page.
    ASSERT_EQ(history.back(at(4, -1)), at(50));
    ASSERT_EQ(history.current(), 3u);
    history.dropDictionaryEntries();
    EXPECT_EQ(history.entries(), (std::vector<Position> { at(1), at(3), at(6) }));
    EXPECT_EQ(history.current(), 2u); // the next kept one

    History newest;
    newest.push(at(1));
    newest.push(at(2, -1));
    ASSERT_EQ(newest.back(at(3, -1)), at(2, -1));
    newest.dropDictionaryEntries();
    EXPECT_EQ(newest.entries(), std::vector<Position> { at(1) });
    EXPECT_FALSE(newest.current());
}

TEST(HistoryTest, TheBookPositionIsNeverADictionaryPage)
{
    History history;
    EXPECT_EQ(history.bookPosition(at(4)), at(4));
    EXPECT_EQ(history.bookPosition(at(4, -1)), Position {});
    history.push(at(12));
    history.push(at(2, -1));
    EXPECT_EQ(history.bookPosition(at(8, -1)), at(12));
    EXPECT_EQ(history.bookPosition(at(8, 1)), at(8, 1)); // a notes body is the book's
}

}
}
