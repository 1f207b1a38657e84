// zelbo: the reader's command-line companion. Each subcommand is a thin client
// of the same core entry points the reader uses.

#include "tools/zelbo/Command.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void printHelp(std::ostream& out)
{
    out << "usage: zelbo COMMAND [ARGUMENTS]\n\ncommands:\n";
    // Each command shows its usage line, then its summary indented on the next line.
    for (const auto& command : zelbo::cli::commands())
        out << "  " << command.usage << "\n      " << command.summary << '\n';
}

}

// Dispatches on the first word: with no words, help goes to standard error with status 2; a help
// word sends it to standard output with 0; an unknown command gets a message, help on standard
// error and 2.
int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        printHelp(std::cerr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        printHelp(std::cout);
        return 0;
    }
    for (const auto& command : zelbo::cli::commands()) {
        if (command.name == words[0]) {
            // The subcommand sees only the words after its own name.
            std::span<const std::string> rest(words.data() + 1, words.size() - 1);
            try {
                // An exception escaping a subcommand is reported through failure, whose result
                // becomes the exit status.
                return command.run(rest);
            } catch (const std::exception& error) {
                return zelbo::cli::failure(error.what());
            }
        }
    }
    std::cerr << "zelbo: unknown command '" << words[0] << "'\n";
    printHelp(std::cerr);
    return 2;
}
