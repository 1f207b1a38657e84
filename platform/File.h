#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelbo {

// Why a file could not be opened. NotFound and BadPath are the causes the
// user is told apart ("File not found"); everything else is an I/O error.
enum class FileOpenError {
    None,
    NotFound, // the file does not exist
    BadPath, // a folder on the way is missing or is not a folder, or the name is unusable
    NotRegularFile, // a folder, a device or a pipe: never read as a book
    AccessDenied,
    Other,
};

// An open regular file, read-only. Owned by whatever reads it (a source); closed
// when destroyed.
class File {
public:
    // Opens `path` for reading. Only regular files open; on failure `error`
    // tells why and the result is empty.
    static std::unique_ptr<File> open(const std::string& path, FileOpenError& error);
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t length() const { return m_length; }
    // Reads up to `count` bytes at `offset`; returns how many were read (fewer
    // only at the end of the file). A read error throws std::system_error.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count);

private:
    File(int descriptor, std::uint64_t length);

    int m_descriptor;
    std::uint64_t m_length;
};


// "%s: File not found" for a missing file or a bad path, "%s: I/O Error" for
// any other cause, with `name` in place of %s.
std::string fileErrorText(FileOpenError cause, std::string_view name);
Message fileErrorMessage(FileOpenError cause, std::string_view name);

}
