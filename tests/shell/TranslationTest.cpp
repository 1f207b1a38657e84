// The interface's translations: every catalogue complete and in step with the
// sources, the compiled catalogue loads and answers every entry, and with the
// Russian one installed the frame, its dialogs and the core's messages show no
// English left.

#include "shell/AboutDialog.h"
#include "shell/ContentsDialog.h"
#include "shell/ApplicationContext.h"
#include "shell/DictionariesDialog.h"
#include "shell/Translations.h"
#include "shell/VEZEvodi.h"

#include "shell/ReaderView.h"
#include "view/CommandIds.h"
#include "view/PageNotices.h"
#include "dictionary/DictionaryFormat.h"
#include "dictionary/DictionaryList.h"
#include "encodings/CodePageTable.h"
#include "platform/ErrorReporter.h"
#include "platform/File.h"
#include "qt/CoreTexts.h"
#include "qt/MessageBoxReporter.h"
#include "tests/shell/ShellTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace zelbo {
namespace {

// One message of a Qt .ts catalogue; texts() gives the single translation of an ordinary message
// and the plural forms of a numerus one, so callers check both kinds in one loop.
struct Entry {
    QString translation;
    // The plural forms of a text with a count, in the language's order.
    QStringList forms;
    QString type; // "unfinished", "vanished", "obsolete", or empty

    QStringList texts() const { return forms.isEmpty() ? QStringList { translation } : forms; }
};
// Keyed by context, source and disambiguation.
using Key = std::tuple<QString, QString, QString>;
using Catalogue = std::map<Key, Entry>;

// Streams the XML and looks only at start elements: a name element sets the context, a message
// element resets source and comment, and the translation element stores the entry under (context,
// source, comment). A file that cannot be opened adds a failure and yields an empty catalogue; a
// repeated key overwrites the earlier entry.
Catalogue readCatalogue(const QString& path)
{
    Catalogue entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            source.clear();
            comment.clear();
            // Read here because the translation's shape, one text or numerusform children, depends
            // on it.
            numerus = xml.attributes().value(QStringLiteral("numerus")) == u"yes";
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"comment") {
            comment = xml.readElementText();
        } else if (xml.name() == u"translation") {
            Entry entry;
            entry.type = xml.attributes().value(QStringLiteral("type")).toString();
            if (numerus) {
                // Walks the numerusform children in document order and stops at the translation's
                // end tag.
                while (xml.readNextStartElement())
                    entry.forms << xml.readElementText();
            } else {
                entry.translation = xml.readElementText();
            }
            // Source and comment precede translation inside a message, so they are already set; a
            // message with no comment gets an empty third part.
            entries[{ context, source, comment }] = entry;
        }
    }
    // A malformed file still returns what was read before the error, but fails the test.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return entries;
}

QStringList translatedCatalogues()
{
    QDir folder(QStringLiteral(ZELBO_TS_DIR));
    QStringList paths;
    for (const QString& name : folder.entryList({ QStringLiteral("*.ts") }, QDir::Files))
        paths << folder.filePath(name);
    return paths;
}

// Names a message in failures by context and source; the disambiguation is left out, so keys
// differing only in it print alike.
std::string describe(const Key& key)
{
    return (std::get<0>(key) + QStringLiteral(" / ") + std::get<1>(key)).toStdString();
}

// The Qt placeholders (%1, %n) a text uses, in any order.
std::multiset<QString> qtPlaceholders(const QString& text)
{
    std::multiset<QString> found;
    // captured() is the whole match, so "%1" and "%n" keep their sign; the multiset counts
    // repeats, e.g. "%1 of %1" gives two "%1".
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|n)"));
    for (auto match = placeholder.globalMatch(text); match.hasNext();)
        found.insert(match.next().captured());
    return found;
}

// Compares each catalogue with the one generated from the current sources: every source key must
// be present, no other key may remain, no entry may carry a type such as unfinished, and every
// text or plural form must be non-empty with the source's printf conversions and Qt placeholders.
TEST(TranslationTest, EveryCatalogueTranslatesEveryTextOfTheSourcesAndNothingElse)
{
    const QStringList paths = translatedCatalogues();
    ASSERT_FALSE(paths.isEmpty());
    const Catalogue current = readCatalogue(QStringLiteral(ZELBO_CURRENT_TEXTS));
    ASSERT_FALSE(current.empty());
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const Catalogue translated = readCatalogue(path);
        for (const auto& [key, entry] : current) {
            if (!translated.count(key))
                ADD_FAILURE() << "not in the catalogue (run the zelbo-reader_lupdate target): " << describe(key);
        }
        for (const auto& [key, entry] : translated) {
            if (!current.count(key))
                ADD_FAILURE() << "no longer in the sources: " << describe(key);
            EXPECT_TRUE(entry.type.isEmpty()) << entry.type.toStdString() << ": " << describe(key);
            const std::string source = std::get<1>(key).toStdString();
            for (const QString& text : entry.texts()) {
                EXPECT_FALSE(text.isEmpty()) << "untranslated: " << describe(key);
                EXPECT_EQ(printfConversions(text.toStdString()), printfConversions(source)) << describe(key);
                EXPECT_EQ(qtPlaceholders(text), qtPlaceholders(std::get<1>(key))) << describe(key);
            }
        }
    }
}

// Loads the compiled file of each .ts by its base name from translationsFolder() and asks
// QTranslator for every entry the .ts holds, so the compiled file must answer each with the same
// text.
TEST(TranslationTest, TheCompiledCatalogueAnswersEveryEntry)
{
    for (const QString& path : translatedCatalogues()) {
        const QString name = QFileInfo(path).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        QTranslator translator;
        ASSERT_TRUE(translator.load(name, translationsFolder())) << translationsFolder().toStdString();
        for (const auto& [key, entry] : readCatalogue(path)) {
            const auto& [context, source, comment] = key;
            const QByteArray contextBytes = context.toUtf8();
            const QByteArray sourceBytes = source.toUtf8();
            const QByteArray commentBytes = comment.toUtf8();
            auto translate = [&](int count) {
                return translator.translate(
                    contextBytes.constData(), sourceBytes.constData(), comment.isEmpty() ? nullptr : commentBytes.constData(), count);
            };
            if (entry.forms.isEmpty()) {
                EXPECT_EQ(translate(-1), entry.translation) << describe(key);
                continue;
            }
            // Each plural form is the answer for some count, and only those are.
            std::set<QString> answers;
            // Counts 0 to 199 reach each Russian form, e.g. 1, 3 and 5 give three different ones;
            // the answers as a set must equal the forms, so a form no count reaches, or an answer
            // that is no form, fails.
            for (int count = 0; count < 200; ++count)
                answers.insert(translate(count));
            EXPECT_EQ(answers, std::set<QString>(entry.forms.begin(), entry.forms.end())) << describe(key);
        }
    }
}

TEST(TranslationTest, TheLocaleChoosesTheLanguageAndEnglishIsTheFallback)
{
    struct Case {
        const char* locale;
        bool translated;
    };
    // Russian with or without a region gets the catalogue; the C locale, English and German leave
    // the source text, judged by whether one core text changes.
    const Case cases[] = { { "ru_RU", true }, { "ru", true }, { "C", false }, { "en_US", false }, { "de_DE", false } };
    for (const auto& c : cases) {
        QTranslator own;
        QTranslator qtBase;
        installTranslations(QLocale(QString::fromLatin1(c.locale)), own, qtBase);
        const QString text = QCoreApplication::translate(CoreTextsContext, "Can't open file '%s'");
        EXPECT_EQ(text != QStringLiteral("Can't open file '%s'"), c.translated) << c.locale;
        // Both translators are removed before the next case, so one case's catalogue cannot answer
        // for the next once the locals are gone.
        QCoreApplication::removeTranslator(&own);
        QCoreApplication::removeTranslator(&qtBase);
    }
}

// Every printf format the sources hand to reportError is an id of the
// catalogue: a message left out of it would stay English.
TEST(TranslationTest, EveryReportedFormatIsInTheCoreCatalogue)
{
    const std::set<std::string> ids(coreTextIds().begin(), coreTextIds().end());
    // Captures the first string literal after reportError's first argument, an identifier or
    // member access such as a.b or a->b; escapes inside the literal stay as written in the source.
    const std::regex reported(R"re(reportError\(\s*[\w.>\-]+,\s*"((?:[^"\\]|\\.)*)")re");
    int found = 0;
    for (const char* layer : { "platform", "encodings", "sources", "document", "dictionary", "reading", "layout",
             "view", "qt", "shell" }) {
        for (const auto& file : std::filesystem::directory_iterator(test::sourceFile(layer))) {
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string code = text.str();
            for (std::sregex_iterator i(code.begin(), code.end(), reported), end; i != end; ++i) {
                std::string format = (*i)[1];
                // A format that is only "%s" is neither required to be an id nor counted.
                if (format == "%s")
                    continue;
                ++found;
                EXPECT_TRUE(ids.count(format)) << file.path().filename() << ": " << format;
            }
        }
    }
    // Requiring more than five formats keeps the test from passing when the pattern matches
    // nothing.
    EXPECT_GT(found, 5);
}

// The messages the core keeps for later carry ids of the catalogue too.
TEST(TranslationTest, KeptMessagesOfTheCoreAreInTheCoreCatalogue)
{
    // Gathers messages the core keeps instead of reporting at once: file errors, an invalid
    // dictionary, two page notices, and what DictionaryListEditor::add gives back for a missing
    // file, a file that is no dictionary and one with "?" in its name; each format must be a core
    // text id.
    const std::set<std::string> ids(coreTextIds().begin(), coreTextIds().end());
    test::TemporaryFolder folder;
    const auto invalid = folder / "invalid.dicq";
    test::writeFileBytes(invalid, "not a dictionary");
    MemorySettingsStore store;
    std::vector<Message> messages {
        fileErrorMessage(FileOpenError::NotFound, "a"),
        fileErrorMessage(FileOpenError::Other, "a"),
        invalidDictionaryMessage("a"),
    };
    messages.push_back(notFoundNotice());
    messages.push_back(nearestEntryNotice(u"руку", u"zoo"));
    const auto questioned = folder / "which?.dicq";
    test::writeFileBytes(questioned, "not a dictionary");
    for (const auto& path : { (folder / "missing.dicq").string(), invalid.string(), questioned.string() }) {
        DictionaryListEditor editor(store);
        Message message;
        // Every path here is refused, and the message it fills is what gets checked.
        EXPECT_FALSE(editor.add(path, {}, message));
        messages.push_back(message);
    }
    for (const auto& message : messages)
        EXPECT_TRUE(ids.count(message.format)) << message.format;
}

// Any run of two or more ASCII letters counts; a lone letter does not.
bool hasLatinWord(const QString& text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    return latin.match(text).hasMatch();
}

// Texts that read the same in Russian: names of keys printed on keyboards,
// the program's name, Qt's own "OK".
bool sameInRussian(const QString& text)
{
    static const QStringList same { QStringLiteral("Page Up"), QStringLiteral("Page Down"), QStringLiteral("Home"),
        QStringLiteral("End"), QStringLiteral("Backspace"), QStringLiteral("Tab"), QStringLiteral("Shift"),
        QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Pause"), QStringLiteral("Caps Lock"),
        QStringLiteral("Esc"), QStringLiteral("Print Screen"), QStringLiteral("Insert"), QStringLiteral("Delete"),
        QStringLiteral("Meta"), QStringLiteral("Num Lock"), QStringLiteral("Scroll Lock"), QStringLiteral("Num "),
        QStringLiteral("Zelbo Reader"), QStringLiteral("OK") };
    // Known words are removed anywhere in the text, so "Page Up" inside a longer caption goes too;
    // "Num Lock" precedes "Num " in the list, so it is removed whole before the shorter prefix
    // could leave "Lock" behind.
    QString rest = text;
    for (const QString& word : same)
        rest.remove(word);
    // Tokens such as K_C1, K_ and two hexadecimal digits, are dropped before the Latin check.
    rest.remove(QRegularExpression(QStringLiteral("K_[0-9A-F]{2}")));
    return !hasLatinWord(rest);
}

// Every text a window shows to read (captions, labels, buttons, lists),
// without what the user's files and fonts bring.
QStringList shownTexts(QWidget& window)
{
    // Combo items equal to an installed font family are left out, since those names come from the
    // system.
    const QStringList families = QFontDatabase::families();
    QStringList texts { window.windowTitle() };
    for (auto* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (auto* button : window.findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    for (auto* box : window.findChildren<QComboBox*>()) {
        for (int i = 0; i < box->count(); ++i) {
            if (!families.contains(box->itemText(i)))
                texts << box->itemText(i);
        }
    }
    for (auto* list : window.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    }
    // Only the first header column of each tree is read.
    for (auto* tree : window.findChildren<QTreeWidget*>())
        texts << tree->headerItem()->text(0);
    for (auto* menu : window.findChildren<QMenu*>()) {
        texts << menu->title();
        for (auto* action : menu->actions())
            texts << action->text() << action->toolTip();
    }
    return texts;
}

// Installs the Russian translators before each test and, after destroying the frame, removes them,
// so the frame is built with Russian texts and is gone before its translators are.
class RussianInterfaceTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        installTranslations(QLocale(QStringLiteral("ru_RU")), m_own, m_qtBase);
    }
    void TearDown() override
    {
        frame.reset();
        QCoreApplication::removeTranslator(&m_own);
        QCoreApplication::removeTranslator(&m_qtBase);
        test::ShellTest::TearDown();
    }

    // `values` are names the user's files bring, left out of the check.
    void expectRussian(QWidget& window, const char* what, const QStringList& values = {})
    {
        // The text is a copy, so removing the user's values leaves shownTexts' result intact.
        for (QString text : shownTexts(window)) {
            for (const QString& value : values)
                text.remove(value);
            EXPECT_TRUE(sameInRussian(text)) << what << ": " << text.toStdString();
        }
    }

    std::unique_ptr<VEZEvodi> frame;

private:
    QTranslator m_own;
    QTranslator m_qtBase;
};

TEST_F(RussianInterfaceTest, TheFrameAndEverySettingsDialogShowNoEnglish)
{
    app().setCommandLine(QString::fromStdString(writeBook("book.txt", 40).string()));
    frame = std::make_unique<VEZEvodi>(context());
    frame->resize(320, 480);
    frame->show();
    // Before the book's name is the title.
    expectRussian(*frame, "frame");
    // Four menus must exist, so the check above cannot pass on a frame that built none.
    EXPECT_EQ(frame->findChildren<QMenu*>().size(), 4);
    ASSERT_TRUE(frame->startupOpen());

    for (int id : { command::Display, command::Colors, command::Styles, command::Buttons, command::Autoscroll,
             command::General }) {
        bool checked = false;
        // Each dialog runs modally, so the check is posted as a zero-time timer that fires inside
        // the dialog's own event loop, inspects the active modal widget and closes it; checked
        // stays false when no dialog opened.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                checked = true;
                expectRussian(*modal, "dialog");
                modal->close();
            }
        });
        frame->dispatchCommand(id);
        EXPECT_TRUE(checked) << "no dialog for " << id;
    }
    // Built directly with the frame as parent and checked without being run.
    DictionariesDialog dictionaries(store(), context().reporter, {}, {}, frame.get());
    expectRussian(dictionaries, "Dictionaries");
}

// The About box: the program's text and the book's information, every line
// but the book's path and its encoding's name in Russian.
TEST_F(RussianInterfaceTest, TheAboutBoxShowsNoEnglish)
{
    const QString path = QString::fromStdString(writeBook("book.txt", 40).string());
    app().setCommandLine(path);
    frame = std::make_unique<VEZEvodi>(context());
    frame->resize(320, 480);
    frame->show();
    ASSERT_TRUE(frame->startupOpen());

    // Longest first, so that no name is cut by a shorter one inside it.
    QStringList values { path };
    for (int row = 0; row < codePageTable().rowCount(); ++row)
        values << QString::fromUtf8(codePageTable().nameOf(row).value_or(""));
    // Sorting starts after the path so it stays first; longer encoding names go before shorter
    // ones they contain.
    std::sort(values.begin() + 1, values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            expectRussian(*about, "About", values);
            const QString information = about->bookLabel()->text();
            // The label starts with the path and a blank line; each expected line is matched with
            // its leading newline so it begins a line.
            EXPECT_TRUE(information.startsWith(path + QStringLiteral("\n\n"))) << information.toStdString();
            for (const char* line : { "\nФормат: Авто, распознано: ", "\nКодировка: Авто, распознано: ",
                     "\nСжатие: Нет\n", "\nПозиция: 0:0" })
                EXPECT_TRUE(information.contains(QString::fromUtf8(line))) << information.toStdString();
            EXPECT_TRUE(about->programLabel()->text().startsWith(QStringLiteral("Zelbo Reader, версия ")));
            about->close();
        }
    });
    frame->dispatchCommand(command::About);
    EXPECT_TRUE(shown);
}

// A first body the book leaves unnamed is headed by the reader's own name for
// it, in Russian; a body the book names keeps its name.
TEST_F(RussianInterfaceTest, TheContentsNameAnUnnamedFirstBodyInRussian)
{
    // An FB2 book with an unnamed first body and a second body named "notes".
    const auto path = folder / "bodies.fb2";
    test::writeFileBytes(path,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
        "<body><section><title><p>One</p></title><p>text</p></section></body>"
        "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>note</p></section></body>"
        "</FictionBook>");
    app().setCommandLine(QString::fromStdString(path.string()));
    frame = std::make_unique<VEZEvodi>(context());
    frame->resize(320, 480);
    frame->show();
    ASSERT_TRUE(frame->startupOpen());

    QStringList headers;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<ContentsDialog*>(QApplication::activeModalWidget())) {
            for (int i = 0; i < dialog->tree()->topLevelItemCount(); ++i)
                headers << dialog->tree()->topLevelItem(i)->text(0);
            dialog->reject();
        }
    });
    frame->dispatchCommand(command::Contents);
    // The top-level items are the bodies in book order.
    EXPECT_EQ(headers, (QStringList { QStringLiteral("Основной текст"), QStringLiteral("notes") }));
}

TEST_F(RussianInterfaceTest, TheNoticesWrittenOnThePageAreInRussian)
{
    app().setCommandLine(QString::fromStdString(writeBook("plain.txt", 20).string()));
    frame = std::make_unique<VEZEvodi>(context());
    frame->resize(320, 480);
    frame->show();
    ASSERT_TRUE(frame->startupOpen());
    ReaderView* view = frame->readerView();
    ASSERT_TRUE(view);
    // A word absent from the book leaves the not-found notice as the scene's entry text.
    view->controller().startFind(u"haystack", false);
    view->controller().runCommand(command::FindStep);
    EXPECT_EQ(view->controller().scene().entryText, u"Не найдено");
    // localText fills the searched word and the nearest entry into the translated format.
    EXPECT_EQ(view->localText(nearestEntryNotice(u"руку", u"zoo")), u"Не найдено: руку — ближайшее: zoo");
}

TEST_F(RussianInterfaceTest, TheCoreMessagesAreTranslatedBeforeTheirValuesGoIn)
{
    MessageBoxReporter reporter({});
    // The format is translated with its %s still open, and its quotes become the Russian ones.
    EXPECT_EQ(localFormat(reporter, "Can't open file '%s'"), "Не удаётся открыть файл «%s»");
    // The value goes in after translation, so a "%s" inside it is printed as is rather than filled
    // again.
    EXPECT_EQ(localMessage({ "Loading %s...", { "/books/%s.fb2" } }), QStringLiteral("Загрузка /books/%s.fb2..."));
    EXPECT_EQ(coreText("Right"), QStringLiteral("Вправо"));
    // The same source under the "alignment" disambiguation has a translation of its own.
    EXPECT_EQ(coreText("Right", "alignment"), QStringLiteral("По правому краю"));
    // A text the catalogue does not know stays as it is.
    EXPECT_EQ(coreText("K_C1"), QStringLiteral("K_C1"));
    // Parts are translated on their own, counts choose the plural form; a
    // count past int's range keeps its last digits' form.
    EXPECT_EQ(localMessage({ "Format: %s", {}, { { "Auto, detected: %s", {}, { { "Indented first line" } } } } }),
        QStringLiteral("Формат: Авто, распознано: Абзац с красной строки"));
    struct Case {
        const char* format;
        std::uint64_t count;
        const char* shown;
    };
    const Case cases[] = {
        { "%s byte(s)", 1, "1 байт" },
        { "%s byte(s)", 3, "3 байта" },
        { "%s byte(s)", 12, "12 байт" },
        { "%s byte(s)", 4294967293, "4294967293 байта" },
        { "%s paragraph(s)", 21, "21 абзац" },
        { "%s paragraph(s)", 104, "104 абзаца" },
        { "%s paragraph(s)", 111, "111 абзацев" },
        { "%s paragraph(s)", 0, "0 абзацев" },
    };
    // The count is passed both as the value's text and as the form selector: 21 takes the one
    // form, 104 the few form, and 111, though it ends in 1, the many form.
    for (const auto& c : cases) {
        EXPECT_EQ(localMessage({ c.format, { std::to_string(c.count) }, {}, c.count }), QString::fromUtf8(c.shown))
            << c.format << " " << c.count;
    }
}

}
}
