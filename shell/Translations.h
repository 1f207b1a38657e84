#pragma once

#include <QString>

class QLocale;
class QTranslator;

namespace zelbo {

// The folder of the reader's compiled translations (zelbo-reader_LANG.qm):
// share/zelbo-reader/translations beside the folder of the program, the same
// in the build tree (build/bin, build/share) and when installed.
QString translationsFolder();

// Installs the translations for the languages of `locale` (the user's:
// LANGUAGE, LC_ALL, LC_MESSAGES, LANG): the reader's own, and Qt's for the
// texts of standard buttons. The interface stays English, the source
// language, when there is none. The translators must outlive the
// application's use of them.
void installTranslations(const QLocale& locale, QTranslator& own, QTranslator& qtBase);

}
