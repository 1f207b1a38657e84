// A note of an EPUB, as its popup shows it: the pandoc-made War and Peace
// marks its 520 footnotes with noteref links to asides.

#include "view/Taps.h"
#include "document/Paragraph.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "tests/support/DocumentTestContext.h"
#include "encodings/Utf.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(EpubNoteTest, ANoteReferenceShowsItsAsideInThePopup)
{
    const auto path = test::corpusBookPath("epub/tolstoy_voina_i_mir_kniga1.pandoc.epub");
    if (!path)
        GTEST_SKIP() << "the corpus is not here";
    test::DocumentTestContext context;
    auto book = Book::open(context.context, *path);
    ASSERT_TRUE(book);
    // The first note mark of the text.
    Position target;
    bool found = false;
    for (std::int32_t i = 0; i < book->paragraphCount(0) && !found; ++i) {
        Paragraph paragraph;
        book->document().getParagraph(paragraph, 0, i);
        if (paragraph.links.size() > 0) {
            const std::u16string_view href(paragraph.links[0].target);
            ASSERT_TRUE(href.starts_with(u"#"));
            ASSERT_TRUE(book->document().lookupWord(href.substr(1), target));
            found = true;
        }
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(isNoteTarget(target));
    const PopupContent note = noteContent(*book, &book->fileState(), target, 4000);
    const std::u16string start = u"Ну, князь, Генуя и Лукка – поместья фамилии Бонапарте.";
    EXPECT_EQ(note.text.substr(0, start.size()), start);
    // One note, without the next, and without its way back ("↩").
    EXPECT_EQ(note.text.find(u"\u21A9"), std::u16string::npos);
    EXPECT_EQ(note.text.find(u"Я вижу, что я вас пугаю"), std::u16string::npos) << utf16ToUtf8(note.text);
}

}
}
