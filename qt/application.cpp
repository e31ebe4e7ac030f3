#include "application.h"

#include "accessibility.h"
#include "design.h"
#include "toqt.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QTranslator>

namespace kuzmerka {

namespace {

// The window icon's sizes: title bars, task bars and switchers draw 16 to 32 px, 64 at twice
// the scale. Launchers take the larger sizes from the installed icon theme, which the desktop
// file name ties the window to; 128 and 256 px were nine tenths of the icon's start-up cost.
constexpr int iconSizes[] = {16, 32, 48, 64};
constexpr int bytesPerPixel = 4;

void loadCzechDialogs(QApplication& application)
{
    // The window speaks Czech whatever the system locale, so its dialogs' buttons do too.
    auto* translator = new QTranslator(&application);
    if (translator->load(
            QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

void substituteDesignFonts()
{
    // The design names Windows fonts; prefer their metric-compatible free faces.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // The window's own font for everything, the dialogs included: a line edit lays out its
    // text in the application's font before it takes its parent's, which would load a face
    // the window never shows.
    QApplication::setFont(toQFont(design::windowDefault));
}

QIcon programIcon()
{
    // Raw RGBA rows, taken where they lie in the resources: decoding the PNGs (and Qt's search
    // of the image format plugins that comes with any QImageReader) was 1.9 M instructions
    // before the first paint, QIcon::addFile many times that.
    QIcon icon;
    for (int size : iconSizes) {
        const QResource pixels(QStringLiteral(":/kuzmerka/icon-%1.rgba").arg(size));
        if (pixels.size() != qint64(size) * size * bytesPerPixel
            || pixels.compressionAlgorithm() != QResource::NoCompression) {
            qWarning("kuzmerka: the %d px window icon is not in the resources as raw pixels", size);
            continue;
        }
        const QImage image(pixels.data(), size, size, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image));
    }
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
    installAccessibility();
}

} // namespace kuzmerka
