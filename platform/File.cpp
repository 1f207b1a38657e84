/*
 * Wraps a POSIX file descriptor for read-only access at given offsets. open checks the path, opens
 * without blocking, refuses anything that is not a regular file and records the size. readAt loops
 * over pread, and the destructor closes the descriptor. errno values become FileOpenError causes,
 * which choose between the "File not found" and "I/O Error" messages.
 */
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zelbo {

namespace {

// Maps errno to the causes the user is told apart. EINVAL counts as a bad path; any errno not
// listed is Other.
FileOpenError causeOf(int error)
{
    switch (error) {
    case ENOENT:
        return FileOpenError::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return FileOpenError::BadPath;
    case EACCES:
    case EPERM:
        return FileOpenError::AccessDenied;
    default:
        return FileOpenError::Other;
    }
}

}

std::unique_ptr<File> File::open(const std::string& path, FileOpenError& error)
{
    error = FileOpenError::None;
    // An embedded NUL would cut the path that ::open sees, so such a name is refused as BadPath.
    if (path.empty() || path.find('\0') != std::string::npos) {
        error = FileOpenError::BadPath;
        return nullptr;
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        error = causeOf(errno);
        return nullptr;
    }
    struct stat info { };
    if (::fstat(descriptor, &info) != 0) {
        error = causeOf(errno);
        ::close(descriptor);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = FileOpenError::NotRegularFile;
        ::close(descriptor);
        return nullptr;
    }
    // The length is the size at open time; later growth of the file is not reflected.
    return std::unique_ptr<File>(new File(descriptor, static_cast<std::uint64_t>(info.st_size)));
}

File::File(int descriptor, std::uint64_t length)
    : m_descriptor(descriptor)
    , m_length(length)
{
}

File::~File()
{
    ::close(m_descriptor);
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own offset alone, so each read depends only on its
        // arguments. EINTR retries the same range; 0 means end of file.
        ssize_t got = ::pread(m_descriptor, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "read");
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string fileErrorText(FileOpenError cause, std::string_view name)
{
    return fileErrorMessage(cause, name).text();
}

Message fileErrorMessage(FileOpenError cause, std::string_view name)
{
    bool notFound = cause == FileOpenError::NotFound || cause == FileOpenError::BadPath;
    return { notFound ? "%s: File not found" : "%s: I/O Error", { std::string(name) } };
}

}
