// zelbo ls: the entries of a folder inside a ZIP archive, as the Open file
// dialog lists them.

#include "tools/zelbo/Command.h"

#include "sources/PlainFileSource.h"
#include "sources/ZipArchive.h"

#include <algorithm>
#include <iostream>

namespace zelbo::cli {

int runList(std::span<const std::string> words)
{
    const Command& command = commandNamed("ls");
    std::string error;
    auto arguments = Arguments::parseOne(words, {}, {}, "archive path", error);
    if (!arguments)
        return usageError(command, error);
    const std::string& path = arguments->single();

    // As the reader opens a book inside an archive: the longest prefix, cut at
    // a separator, that opens as a file is the archive; the rest is a folder
    // inside it.
    std::string archivePath = path;
    FileOpenError firstCause = FileOpenError::None;
    std::unique_ptr<File> file;
    for (;;) {
        FileOpenError cause = FileOpenError::None;
        file = File::open(archivePath, cause);
        if (file)
            break;
        if (firstCause == FileOpenError::None)
            firstCause = cause;
        std::size_t cut = archivePath.find_last_of("\\/");
        if (cut == std::string::npos || cut == 0)
            return failure(fileErrorText(firstCause, path));
        archivePath.resize(cut);
    }
    std::string folder = path.substr(archivePath.size());
    std::replace(folder.begin(), folder.end(), '/', '\\');

    ZipArchive archive(std::move(file));
    if (!archive.readDirectory())
        return failure(archivePath + ": Invalid or unsupported ZIP file");
    if (folder.size() > 1 && !archive.changeDirectory(folder))
        return failure("no folder '" + folder.substr(1) + "' in " + archivePath);

    archive.beginListing();
    std::string name;
    bool isDirectory = false;
    while (archive.nextEntry(name, isDirectory))
        std::cout << name << (isDirectory ? "/" : "") << '\n';
    return 0;
}

}
