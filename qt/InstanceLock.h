#pragma once

#include <QString>

#include <memory>

namespace zelbo {

// The lock a first start holds for the life of the process (an advisory lock
// on an open file, so a crashed holder leaves no stale lock behind).
class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Failed };
    // Takes the lock without waiting. `lock` is set only when it is acquired.
    static Result tryAcquire(const QString& path, std::unique_ptr<InstanceLock>& lock);

private:
    explicit InstanceLock(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    int m_descriptor;
};

}
