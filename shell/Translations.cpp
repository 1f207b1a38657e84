/*
 * Loads the reader's own and Qt's translation catalogues for a locale, installing each one only
 * when it is found.
 */
#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelbo {

QString translationsFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zelbo-reader/translations");
}

void installTranslations(const QLocale& locale, QTranslator& own, QTranslator& qtBase)
{
    // An English locale loads nothing: the source texts are English.
    if (own.load(locale, QStringLiteral("zelbo-reader"), QStringLiteral("_"), translationsFolder()))
        QCoreApplication::installTranslator(&own);
    // Qt's catalogue comes from Qt's installed translations folder, apart from the reader's, so
    // either may load without the other.
    if (qtBase.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtBase);
}

}
