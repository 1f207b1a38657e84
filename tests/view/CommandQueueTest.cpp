/*
 * Checks that the command queue hands ids back first in, first out. It also checks that last()
 * gives the most recently queued id still waiting, or 0 when none waits, and that clear empties
 * the queue.
 */
#include "view/CommandQueue.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(CommandQueueTest, FirstInFirstOutAndTheLastIdWhileAnyWaits)
{
    CommandQueue queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.last(), 0);
    EXPECT_EQ(queue.takeFirst(), std::nullopt);

    queue.queue(113);
    queue.queue(112);
    queue.queue(113);
    EXPECT_EQ(queue.last(), 113);
    EXPECT_EQ(queue.takeFirst(), 113);
    EXPECT_EQ(queue.takeFirst(), 112);
    EXPECT_EQ(queue.last(), 113);
    EXPECT_EQ(queue.takeFirst(), 113);
    EXPECT_EQ(queue.last(), 0);
    EXPECT_TRUE(queue.isEmpty());

    queue.queue(1);
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
}

}
}
