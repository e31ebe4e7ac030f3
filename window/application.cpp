/*
 * Sets the application-wide Qt state: names, Czech dialog texts, font substitutes and the icon. It
 * needs an existing QApplication, which becomes the parent of the translator and so deletes it.
 */
#include "application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace kuzmerka {

namespace {

constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};

void loadCzechDialogs(QApplication& application)
{
    // The window speaks Czech whatever the system locale, so its dialogs' buttons do too.
    auto* translator = new QTranslator(&application);
    // Without the translation file nothing is installed, and the dialogs keep Qt's built-in
    // English texts.
    if (translator->load(QStringLiteral("qtbase_cs"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

// Qt turns to a substitute only when the named family is missing, and tries the list in order.
void substituteDesignFonts()
{
    // The design names Windows fonts; prefer their metric-compatible free faces.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

QIcon programIcon()
{
    QIcon icon;
    // Each size has its own file, such as icon-16.png, so Qt can choose a close match instead of
    // scaling one image for every use.
    for (int size : iconSizes)
        icon.addFile(QStringLiteral(":/kuzmerka/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void prepareApplication(QApplication& application)
{
    QCoreApplication::setApplicationName(QStringLiteral("kuzmerka"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    loadCzechDialogs(application);
    substituteDesignFonts();
    QApplication::setWindowIcon(programIcon());
}

} // namespace kuzmerka
