// Taps on real books: the notes of War and Peace, and English words of Tom
// Sawyer looked up in the FreeDict English-Russian dictionary.

#include "view/CommandIds.h"
#include "dictionary/DictionaryList.h"
#include "reading/FileState.h"
#include "tests/view/ViewFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using Kind = ReaderController::TapResult::Kind;

class CorpusTapsTest : public test::TapFixture {
protected:
    // Shows the first paragraph of the main body holding a link to a note,
    // and gives the link's first character.
    std::optional<Position> showFirstNoteLink()
    {
        Book& book = *controller->book();
        Paragraph paragraph;
        for (std::int32_t p = 0; p < book.paragraphCount(0); ++p) {
            book.getParagraph(paragraph, 0, p);
            for (const LinkTriple& link : paragraph.links) {
                if (link.target && link.target[0] == u'#' && link.length > 0) {
                    goTo({ p, 0, 0 });
                    Position at { p, link.start, 0 };
                    // A long paragraph: the page that shows the link.
                    while (!pointOf(at) && !controller->model().formatter()->atDocumentEnd())
                        controller->runCommand(command::PageForward);
                    return at;
                }
            }
        }
        return std::nullopt;
    }

    // Compiles the dictd dictionary of `index` into the one the reader looks
    // words up in.
    bool useDictionary(const std::filesystem::path& index)
    {
        const auto dictionary = folder.path() / index.filename().replace_extension(".dicq");
        if (!test::compileDictd(index.parent_path() / index.stem(), dictionary))
            return false;
        saveDictionaryList(store(), { dictionary.string() }, 0);
        return true;
    }

    // Shows the first paragraph of the main body holding `text`.
    void showParagraphWith(std::u16string_view text)
    {
        Paragraph paragraph;
        std::int32_t p = 0;
        for (; p < controller->book()->paragraphCount(0); ++p) {
            controller->book()->getParagraph(paragraph, 0, p);
            if (std::u16string_view(paragraph.text.data(), static_cast<std::size_t>(paragraph.length)).find(text)
                != std::u16string_view::npos)
                break;
        }
        goTo({ p, 0, 0 });
    }

    test::TemporaryFolder folder;
};

TEST_F(CorpusTapsTest, ANoteOfWarAndPeaceAndTheWayBack)
{
    ZELBO_CORPUS_FILE(path, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    ASSERT_TRUE(open(path));
    auto link = showFirstNoteLink();
    ASSERT_TRUE(link);
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(*link));
    ASSERT_EQ(controller->lastTap().kind, Kind::Link);
    EXPECT_EQ(controller->lastTap().target, u"#n_1");
    const Position note = pageStart();
    EXPECT_EQ(note.body, 1);
    EXPECT_EQ(note, controller->lastTap().position);

    controller->runCommand(command::Back);
    EXPECT_EQ(pageStart(), left);
    controller->runCommand(command::Forward);
    EXPECT_EQ(pageStart(), note);
    EXPECT_FALSE(controller->commandState(command::Forward)->enabled);
}

TEST_F(CorpusTapsTest, AWarAndPeaceNoteInThePopup)
{
    ZELBO_CORPUS_FILE(path, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    store().writeInt("Parameters", "NotePopup", 1);
    ASSERT_TRUE(open(path));
    auto link = showFirstNoteLink();
    ASSERT_TRUE(link);
    const Position left = pageStart();
    ASSERT_TRUE(tapAt(*link));
    ASSERT_EQ(controller->lastTap().kind, Kind::Note);
    // The note's number, then its text, and not the next note.
    const std::u16string& text = controller->lastTap().text;
    EXPECT_TRUE(text.starts_with(u"1\nНу, князь, Генуя и Лукка")) << std::string(text.begin(), text.begin() + 40);
    EXPECT_TRUE(text.ends_with(u"Ред.)"));
    EXPECT_TRUE(controller->model().popupVisible());
    EXPECT_EQ(pageStart(), left);
    EXPECT_FALSE(controller->history().canGoBack());

    tap({ Width / 2, Height / 2 });
    EXPECT_EQ(controller->lastTap().kind, Kind::ClosedPopup);
    EXPECT_FALSE(controller->model().popupVisible());
    EXPECT_EQ(pageStart(), left);
}

// The test book's note 8 holds a portrait between its paragraphs.
TEST_F(CorpusTapsTest, APictureOfANoteShowsInItsPopup)
{
    ZELBO_CORPUS_FILE(path, "fb2/fb2cng_Test_ru.fb2");
    test::SmallPictures pictures;
    books.context.pictures = &pictures;
    store().writeInt("Parameters", "NotePopup", 1);
    ASSERT_TRUE(open(path));
    Paragraph paragraph;
    std::optional<Position> link;
    for (std::int32_t p = 0; p < controller->book()->paragraphCount(0) && !link; ++p) {
        controller->book()->getParagraph(paragraph, 0, p);
        for (const LinkTriple& each : paragraph.links) {
            if (each.target && std::u16string_view(each.target) == u"#n_8")
                link = Position { p, each.start, 0 };
        }
    }
    ASSERT_TRUE(link);
    goTo({ link->paragraph, 0, 0 });
    ASSERT_TRUE(tapAt(*link));
    ASSERT_EQ(controller->lastTap().kind, Kind::Note);
    EXPECT_TRUE(controller->lastTap().text.starts_with(u"Примечание 8"));
    std::int32_t strips = 0;
    bool textAfter = false;
    for (const LayoutLine& line : controller->scene().popupLines) {
        if (line.flags & LineFlag::PictureStrip) {
            EXPECT_EQ(std::u16string_view(line.pictureId), u"Russell.jpg");
            strips += line.height;
        } else {
            textAfter = strips > 0;
        }
    }
    EXPECT_EQ(strips, 30);
    EXPECT_TRUE(textAfter) << "the text after the picture shows too";
}

TEST_F(CorpusTapsTest, EnglishWordsOfTomSawyerInTheFreeDictDictionary)
{
    ZELBO_CORPUS_FILE(book, "fb2/twain_tom_sawyer_en.fb2");
    ZELBO_CORPUS_FILE(index, "dict/freedict-eng-rus.index");
    ASSERT_TRUE(useDictionary(index));
    ASSERT_TRUE(open(book));

    // "I don't know, aunt." in the first chapter.
    showParagraphWith(u"know, aunt");
    const Position left = pageStart();

    ASSERT_TRUE(tapAt(*findOnPage(u"know,", 4))); // the comma after "know"
    EXPECT_EQ(controller->lastTap().kind, Kind::Nothing);
    EXPECT_EQ(pageStart(), left);

    ASSERT_TRUE(tapAt(*findOnPage(u" aunt"))); // the space before "aunt"
    ASSERT_EQ(controller->lastTap().kind, Kind::Word);
    EXPECT_EQ(controller->lastTap().text, u"aunt");
    EXPECT_EQ(pageStart().body, -1);
    // The article's first line, headword bold up to the two spaces.
    EXPECT_EQ(paragraphText(pageStart()), u"aunt  /ɑːnt/");
    EXPECT_EQ(paragraphText({ pageStart().paragraph + 1, 0, -1 }), u"тётя");
    Paragraph headword;
    controller->book()->getParagraph(headword, -1, pageStart().paragraph);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(headword.attributes[i] & CharAttribute::Bold) << i;
    EXPECT_FALSE(headword.attributes[6] & CharAttribute::Bold);

    controller->timerTick(ReaderTimer::Save);
    EXPECT_EQ(controller->book()->fileState().position(), left);
    controller->runCommand(command::Back);
    EXPECT_EQ(pageStart(), left);
    EXPECT_TRUE(controller->lastTap().notice.empty());
}

// A Russian word in the English-Russian dictionary: its nearest headword is
// the last one, and the page says so before showing it.
TEST_F(CorpusTapsTest, ARussianWordInTheEnglishDictionaryIsNotFoundAndTheNearestShown)
{
    ZELBO_CORPUS_FILE(book, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    ZELBO_CORPUS_FILE(index, "dict/freedict-eng-rus.index");
    ASSERT_TRUE(useDictionary(index));
    ASSERT_TRUE(open(book));
    showParagraphWith(u" руку ");
    auto word = findOnPage(u" руку ", 1);
    ASSERT_TRUE(word);
    ASSERT_TRUE(tapAt(*word));
    ASSERT_EQ(controller->lastTap().kind, Kind::Word);
    EXPECT_EQ(controller->lastTap().notice, u"Not found: руку — nearest: zoo");
    const PageFormatter& page = *controller->model().formatter();
    ASSERT_GT(page.lines().size(), 2u);
    EXPECT_EQ(test::lineText(page.lines()[0]).substr(0, 16), u"Not found: руку ");
    EXPECT_EQ(page.lines()[0].count, 0);
    EXPECT_EQ(paragraphText(pageStart()), u"zoo  /zˈuː/");
}

}
}
