/*
 * Holds an exclusive, non-blocking flock on a per-user file; the descriptor lives in the lock
 * object, so the lock lasts until the object or the process ends.
 */
#include "qt/InstanceLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelbo {

InstanceLock::~InstanceLock()
{
    ::close(m_descriptor);
}

InstanceLock::Result InstanceLock::tryAcquire(const QString& path, std::unique_ptr<InstanceLock>& lock)
{
    if (path.isEmpty())
        return Result::Failed;
    int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Result::Failed;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        lock.reset(new InstanceLock(descriptor));
        return Result::Acquired;
    }
    int error = errno;
    ::close(descriptor);
    // EWOULDBLOCK alone means another process holds the lock; any other error counts as Failed.
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
}

}
