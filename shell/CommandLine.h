#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace zelbo {

// What the reader's command line asks for. The reader opens one book at a
// time: the first argument that is no option names it, and whatever follows
// is reported as not opened rather than joined into a path that does not
// exist.
struct CommandLine {
    enum class Request { Read, Help, Version };
    Request request { Request::Read };
    // The book to open, "-d" for the dictionary, or empty for the book read
    // last.
    QString book;
    // The further arguments, which are not opened.
    QStringList notOpened;

    // The arguments after the program name. "--help" (or "-h") and
    // "--version" anywhere before "--" are requests of their own; "--" ends
    // the options, so that a book whose name starts with "-" can be named.
    static CommandLine parse(const QStringList& arguments);
    // The same from main's arguments, before Qt is started (their encoding
    // is the locale's, as Qt takes them).
    static CommandLine parse(int argc, char** argv);

    // The book and the rest as one text for another start of the reader:
    // parts separated by a zero character, which no path holds. The book is
    // made absolute, as the running reader has a working folder of its own.
    QString handOverText() const;
    // A command line handed over by another start.
    static CommandLine fromHandOver(const QString& text);
};

// The help "--help" prints, in the user's language.
class CommandLineHelp final {
    Q_DECLARE_TR_FUNCTIONS(zelbo::CommandLineHelp)
public:
    static QString text();
};

}
