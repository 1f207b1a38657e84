// zelbo ls: the entries of a folder inside a ZIP archive, as the Open file
// dialog lists them.

#include "tools/zelbo/Command.h"
#include "tools/zelbo/ToolContext.h"

#include "sources/ArchivePath.h"
#include "sources/ZipArchive.h"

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

    // As the reader opens a book inside an archive: the longest prefix that
    // opens as a file is the archive; the rest is a folder inside it.
    SplitPath split = splitArchivePath(path);
    if (!split.file)
        return failure(fileErrorText(split.cause, path));
    const std::string& archivePath = split.filePath;
    const std::string folder = split.inside.empty() ? std::string() : MemberSeparator + split.inside;

    ToolContext tool;
    ZipArchive archive(std::move(split.file), tool.context());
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
