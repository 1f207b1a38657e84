#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "sources/ByteStream.h"
#include "sources/DataSource.h"
#include "sources/SourceOpener.h"
#include "sources/ZipArchive.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zelbo::fuzz {

namespace {

// Past this a member is not read further: a small input may inflate a
// thousandfold, and what lies beyond reads like what came before.
constexpr std::uint32_t MaximumBytesRead = 16 * 1024 * 1024;

// Reads the stream to its end (or the limit), then once more from a block in
// its middle, as a page turn back does.
void readThrough(ByteStream& stream)
{
    std::vector<unsigned char> buffer(FuzzBlockSize * 2 + 3);
    std::uint32_t total = 0;
    for (;;) {
        int got = stream.read(buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0)
            break;
        total += static_cast<std::uint32_t>(got);
        if (total >= MaximumBytesRead)
            break;
    }
    stream.seek(total / 2);
    stream.read(buffer.data(), static_cast<int>(buffer.size()));
    stream.seek(0);
    stream.getByte();
    std::string description;
    stream.describeSource(description);
}

}

void fuzzZip(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file(asText(data, size));
    FuzzContext fuzz;
    ZipArchive archive(file.open(), fuzz.context);
    if (!archive.readDirectory())
        return;
    std::string single;
    archive.singleMember(single);

    // Every folder, by its path from the root, without recursion.
    std::vector<std::string> folders { "" };
    while (!folders.empty()) {
        std::string folder = std::move(folders.back());
        folders.pop_back();
        if (!archive.changeDirectory("\\" + folder))
            continue;
        std::vector<std::string> files;
        archive.beginListing();
        std::string name;
        bool isDirectory = false;
        while (archive.nextEntry(name, isDirectory)) {
            if (isDirectory)
                folders.push_back(folder.empty() ? name : folder + "\\" + name);
            else
                files.push_back(name);
        }
        // The member becomes the archive's content; one at a time.
        for (const std::string& member : files) {
            auto reader = std::make_unique<ZipArchive>(file.open(), fuzz.context);
            if (!reader->readDirectory() || !reader->changeDirectory("\\" + folder) || !reader->openMember(member))
                continue;
            ByteStream stream(std::move(reader));
            readThrough(stream);
            // The points that read kept, given to a fresh open of the member
            // as a book's index gives them.
            std::vector<ResumePoint> points = stream.source().resumePoints();
            if (points.empty())
                continue;
            auto again = std::make_unique<ZipArchive>(file.open(), fuzz.context);
            if (!again->readDirectory() || !again->changeDirectory("\\" + folder) || !again->openMember(member)
                || !again->adoptResumePoints(std::move(points)))
                std::abort();
            ByteStream resumed(std::move(again));
            resumed.seek(resumed.source().size() - 1);
            resumed.getByte();
            readThrough(resumed);
        }
    }
}

void fuzzPalmDoc(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file(asText(data, size));
    FuzzContext fuzz;
    std::unique_ptr<DataSource> source;
    try {
        source = openSource(fuzz.context, file.path());
    } catch (const std::system_error&) {
        return;
    }
    if (!source)
        return;
    ByteStream stream(std::move(source));
    readThrough(stream);
}

}
