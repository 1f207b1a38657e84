/*
 * Turns the reader's arguments into one CommandLine and carries that line between starts of the
 * reader. parse walks the arguments once: a help or version request ends it at once, "--" turns
 * off option matching, and every other word is collected, the first becoming the book and the rest
 * staying unopened. handOverText joins the book, made absolute, and the rest with a zero
 * character, and fromHandOver splits that text back in the same order.
 */
#include "shell/CommandLine.h"

#include "sources/ArchivePath.h"

namespace zelbo {

namespace {

// Both handOverText and fromHandOver use this one separator, so the two must keep to the same
// character.
constexpr QChar HandOverSeparator(0);

}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    bool options = true;
    QStringList words;
    for (const QString& argument : arguments) {
        // The "--" itself is dropped, and from here on "--help" or "--version" is collected as a
        // book name.
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        // Returning at once leaves book and notOpened empty: ["a.fb2", "-h"] gives Help and no
        // book.
        if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            line.request = Request::Help;
            return line;
        }
        if (options && argument == QLatin1String("--version")) {
            line.request = Request::Version;
            return line;
        }
        // After "--" a book named "-d" is a file, not the dictionary.
        words.append(!options && argument == QLatin1String("-d") ? QStringLiteral("./-d") : argument);
    }
    // ["a.fb2", "b.txt"] gives book "a.fb2" and notOpened ["b.txt"]; with no words the book stays
    // empty, which means the book read last.
    if (!words.isEmpty())
        line.book = words.takeFirst();
    line.notOpened = std::move(words);
    return line;
}

CommandLine CommandLine::parse(int argc, char** argv)
{
    QStringList arguments;
    // Starting at 1 skips the program name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

QString CommandLine::handOverText() const
{
    QString text = book;
    // "-d" only brings the running reader forward; it is no path.
    if (!book.isEmpty() && book != QLatin1String("-d"))
        text = QString::fromStdString(absoluteBookPath(book.toStdString()));
    // Only the book is made absolute; each further argument is appended as given, after its own
    // separator.
    for (const QString& rest : notOpened)
        text += HandOverSeparator + rest;
    return text;
}

CommandLine CommandLine::fromHandOver(const QString& text)
{
    CommandLine line;
    // split keeps empty parts, so it yields at least one part (an empty text gives one empty part)
    // and takeFirst always has something to take.
    QStringList parts = text.split(HandOverSeparator);
    line.book = parts.takeFirst();
    line.notOpened = std::move(parts);
    return line;
}

QString CommandLineHelp::text()
{
    return tr("Usage: zelbo-reader [BOOK]\n"
              "       zelbo-reader -d\n"
              "Shows an e-book a page at a time: FictionBook 2, plain text in any code page,\n"
              "Palm DOC, and these inside ZIP archives.\n"
              "\n"
              "  BOOK       the book to open; a book inside an archive is named\n"
              "             archive.zip\\folder\\book.fb2. Without one, the book read last.\n"
              "  -d         show the dictionary\n"
              "  --help     show this help and end\n"
              "  --version  show the version and end\n"
              "  --         what follows is a book, even when it starts with \"-\"\n"
              "\n"
              "A start hands its book to the reader already running, which opens it.\n");
}

}
