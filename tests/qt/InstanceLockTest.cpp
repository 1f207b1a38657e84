/*
 * Checks that a lock file admits one holder at a time: a second tryAcquire on the same path
 * reports HeldElsewhere and leaves its pointer null until the first lock is destroyed, and a path
 * in a missing folder fails.
 */
#include "qt/InstanceLock.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes)
{
    test::TemporaryFolder folder;
    QString path = QString::fromStdString((folder / "instance.lock").string());
    std::unique_ptr<InstanceLock> first;
    ASSERT_EQ(InstanceLock::tryAcquire(path, first), InstanceLock::Result::Acquired);
    std::unique_ptr<InstanceLock> second;
    EXPECT_EQ(InstanceLock::tryAcquire(path, second), InstanceLock::Result::HeldElsewhere);
    EXPECT_EQ(second, nullptr);
    first.reset();
    EXPECT_EQ(InstanceLock::tryAcquire(path, second), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock::tryAcquire(QString::fromStdString((folder / "no" / "x.lock").string()), first),
        InstanceLock::Result::Failed);
}

}
}
