// The subcommands that need real fonts (layout, render) run in zelbo-pages,
// the one companion program that links Qt; zelbo hands them over unchanged,
// so the command line is the same for the user and zelbo itself runs where Qt
// is missing.

#include "tools/zelbo/Command.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace zelbo::cli {

namespace {

// Next to zelbo in a build folder, or in the private program folder of an
// installation.
std::filesystem::path pagesProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path folder = self.parent_path();
    for (const auto& candidate : { folder / PagesProgramName, folder / ".." / "libexec" / "zelbo" / PagesProgramName }) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}

int runInPagesProgram(std::string_view subcommand, std::span<const std::string> words)
{
    const std::filesystem::path program = pagesProgram();
    if (program.empty())
        return failure("zelbo " + std::string(subcommand) + " needs " + std::string(PagesProgramName)
            + ", which is not installed with this zelbo (it is built with the reader)");
    std::vector<std::string> arguments { program.string(), std::string(subcommand) };
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::cout.flush();
    ::execv(program.c_str(), argv.data());
    return failure("cannot run " + program.string() + ": " + std::system_category().message(errno));
}

}
