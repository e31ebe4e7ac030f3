// The window at a device pixel ratio of 2 (the test runs with QT_SCALE_FACTOR=2): twice the
// size in device pixels, shapes and text drawn at that resolution, the picture from its
// original image. At the fractional scales desktops offer, each run in a child process of its
// own, every control lies inside the window and no caption is cut off, nor a line of a label's
// lost, measured in the device pixels the captions are drawn in.
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <cmath>

using namespace kuzmerka;
using kuzmerka::testing::click;
using kuzmerka::testing::GameWindow;
namespace fixture = kuzmerka::testing::fixture;

namespace {

constexpr int ratio = 2;
constexpr int jpegFreeTolerance = 2; // both sides draw the same decoded pixels

// A control's rectangle in the fixture, in device pixels.
QRect devicePixels(const fixture::FixtureControl& control)
{
    const QRect pixels = control.pixels();
    return {ratio * pixels.left(), ratio * pixels.top(), ratio * pixels.width(),
        ratio * pixels.height()};
}

QRect devicePixels(const QString& key)
{
    return devicePixels(fixture::byKey(key));
}

QSize picturePixels()
{
    const QJsonArray size = fixture::game().value("picturePixels").toArray();
    return {size.at(0).toInt(), size.at(1).toInt()};
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// Drawn at the device resolution, some 2 × 2 block of device pixels is not one colour; a
// drawing made at 1× and scaled up never has such a block.
bool hasDetailFinerThanALogicalPixel(const QImage& image, const QRect& area)
{
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += ratio) {
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += ratio) {
            const QRgb corner = image.pixel(x, y);
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner
                || image.pixel(x + 1, y + 1) != corner)
                return true;
        }
    }
    return false;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= jpegFreeTolerance
        && qAbs(qGreen(a) - qGreen(b)) <= jpegFreeTolerance
        && qAbs(qBlue(a) - qBlue(b)) <= jpegFreeTolerance;
}

QImage grabWindow(Form1Window& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb backgroundOf(QWidget* widget)
{
    return widget->palette().color(widget->backgroundRole()).rgb();
}

// A pixel of text: unlike the background in grey, or in red for the red captions.
bool isInk(QRgb pixel, QRgb background)
{
    constexpr int inkContrast = 48;
    return qAbs(qGray(pixel) - qGray(background)) > inkContrast
        || qAbs(qRed(pixel) - qRed(background)) > inkContrast;
}

// The device pixels of a widget's own drawing that differ from its background: its text.
QRect inkOf(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = backgroundOf(widget);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y), background))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// A button's caption as the screen shows it: the device pixels where the grab of the button
// at the window's device pixel ratio differs from the same button drawn with no caption, and
// the contents rectangle the style lays the caption in, in device pixels too.
struct CaptionInk {
    QRect ink;
    QRect contents;
    QSize device;
    QSize whole; // the caption's ink drawn at the same ratio with nothing around it to cut it
};

// The bounding rectangle of the pixels in which two images differ.
QRect difference(const QImage& a, const QImage& b)
{
    QRect ink;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The size of a text's ink in device pixels, drawn in the font at the ratio on a canvas with
// room all round.
QSize wholeInk(const QFont& font, const QString& text, qreal ratio)
{
    const QFontMetrics metrics(font);
    const int room = metrics.height();
    const QSize logical(metrics.horizontalAdvance(text) + 2 * room, 3 * room);
    QImage canvas((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    const QImage blank = canvas;
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(room, room + metrics.ascent()), text);
    painter.end();
    return difference(canvas, blank).size();
}

QImage grabDevicePixels(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

CaptionInk captionInk(QPushButton* button)
{
    const QImage withCaption = grabDevicePixels(button);
    const QString caption = button->text();
    button->setText(QString());
    const QImage without = grabDevicePixels(button);
    button->setText(caption);

    CaptionInk result;
    result.device = withCaption.size();
    result.ink = difference(withCaption, without);
    result.whole = wholeInk(button->font(), caption, withCaption.devicePixelRatio());
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect logical
        = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // Every device pixel the logical rectangle covers, even in part.
    const qreal ratio = withCaption.devicePixelRatio();
    result.contents = QRect(
        QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
        QPoint(int(std::ceil((logical.right() + 1) * ratio)) - 1,
            int(std::ceil((logical.bottom() + 1) * ratio)) - 1));
    return result;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

QString figures(const QString& name, const CaptionInk& caption)
{
    return QStringLiteral("%1: ink %2 (whole %3x%4), contents %5, button %6x%7 device pixels")
        .arg(name, describe(caption.ink))
        .arg(caption.whole.width())
        .arg(caption.whole.height())
        .arg(describe(caption.contents))
        .arg(caption.device.width())
        .arg(caption.device.height());
}

// Why a caption does not fit its button, or nothing if it does. Its ink must lie inside the
// contents rectangle, and be as large as the whole caption's: the style clips the caption to
// its contents, so a cut one is smaller. A pixel less is where the text starts between pixels.
QString captionFault(const CaptionInk& caption)
{
    constexpr int placement = 1;
    if (caption.ink.isEmpty())
        return QStringLiteral("no caption drawn");
    if (!caption.contents.contains(caption.ink))
        return QStringLiteral("the caption leaves the contents rectangle");
    if (caption.ink.width() < caption.whole.width() - placement
        || caption.ink.height() < caption.whole.height() - placement)
        return QStringLiteral("the caption is cut");
    return {};
}

// One line of a label's caption as Qt lays it out: its text, and its top and height in the
// label's logical pixels.
struct CaptionLine {
    QString text;
    qreal top = 0;
    qreal height = 0;
};

// The lines a label's caption needs, as a word-wrapped plain-text QLabel lays it out (through
// QPainter::drawText): wrapped at the label's width in its font, each line set on a whole
// pixel at or below the last one's bottom and its leading. All of them, as if the label were
// tall enough: drawing stops at its bottom, and what is left off there is what is looked for.
QList<CaptionLine> captionLines(QLabel* label)
{
    const QString text = label->text();
    const QFontMetricsF metrics(label->font(), label);
    QTextLayout layout(text, label->font(), label);
    QTextOption option(label->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<CaptionLine> lines;
    qreal bottom = -metrics.leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        const qreal top = std::ceil(bottom + metrics.leading());
        line.setPosition(QPointF(0, top));
        // Its ascent and descent as they are: QTextLine::height() rounds them up.
        const qreal height = line.ascent() + line.descent();
        lines.append({text.mid(line.textStart(), line.textLength()).trimmed(), top, height});
        bottom = top + height;
    }
    layout.endLayout();
    return lines;
}

// Whether a band of rows of a widget's grab, given in logical pixels, holds ink; rows outside
// the widget hold none.
bool bandHasInk(const QImage& image, QRgb background, qreal top, qreal height)
{
    const qreal ratio = image.devicePixelRatio();
    const int first = std::max(0, int(std::floor(top * ratio)));
    const int last = std::min(image.height(), int(std::ceil((top + height) * ratio)));
    for (int y = first; y < last; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixel(x, y), background))
                return true;
        }
    }
    return false;
}

// Why a label's caption is not whole, or nothing if it is: every line it needs must lie inside
// the label's height, and each must be drawn, some ink in its band of rows. A line the label
// is too short for is not drawn at all, and leaves no ink at the label's edge.
QString linesFault(QLabel* label)
{
    const QList<CaptionLine> lines = captionLines(label);
    const qreal room = label->contentsRect().height();
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList faults;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CaptionLine& line = lines.at(i);
        const QString which
            = QStringLiteral("line %1 of %2 (\"%3\", pixels %4 to %5 of the label's %6)")
                  .arg(i + 1)
                  .arg(lines.size())
                  .arg(line.text)
                  .arg(line.top, 0, 'f', 1)
                  .arg(line.top + line.height, 0, 'f', 1)
                  .arg(room);
        if (line.top + line.height > room)
            faults.append(which + QStringLiteral(" does not fit"));
        else if (!bandHasInk(image, backgroundOf(label), line.top, line.height))
            faults.append(which + QStringLiteral(" is not drawn"));
    }
    return faults.join(QStringLiteral("; "));
}

constexpr const char* childScaleCheck = "everyCaptionFitsAtThisScale";

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsTwiceTheSizeInDevicePixels();
    void cupOutlineLiesAtTwiceItsDesignRectangle_data();
    void cupOutlineLiesAtTwiceItsDesignRectangle();
    void textIsDrawnAtFullResolution();
    void pictureIsDrawnFromTheOriginalImage();
    void everyCaptionFitsAtEveryScale_data();
    void everyCaptionFitsAtEveryScale();
    void everyCaptionFitsAtThisScale();
};

void HiDpiTest::windowIsTwiceTheSizeInDevicePixels()
{
    GameWindow game;
    QCOMPARE(game.window.devicePixelRatio(), qreal(ratio));
    QCOMPARE(game.window.size(), fixture::clientPixels());
    const QPixmap grab = game.window.grab();
    QCOMPARE(grab.size(), fixture::clientPixels() * ratio);
    QCOMPARE(grab.devicePixelRatio(), qreal(ratio));
}

void HiDpiTest::cupOutlineLiesAtTwiceItsDesignRectangle_data()
{
    QTest::addColumn<int>("column");
    for (int column = 0; column < fixture::columns(); ++column)
        QTest::addRow("Shape1(%d)", column) << column;
}

void HiDpiTest::cupOutlineLiesAtTwiceItsDesignRectangle()
{
    QFETCH(int, column);
    GameWindow game;
    const QImage image = grabWindow(game.window);
    const fixture::FixtureControl& cup = fixture::control("Shape1", column);
    const QRect box = devicePixels(cup);
    // The circle's diameter is the box's smaller side, centred; the outline lies inside it.
    const int side = std::min(box.width(), box.height());
    const QRect circle(
        box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
    const int stroke = ratio * cup.borderWidth;
    const QPoint centre = circle.center();

    // Across the middle row and column: background, the outline's full width, background.
    const auto darkRun = [&](QPoint from, QPoint step) {
        int run = 0;
        for (QPoint p = from; isDark(image.pixel(p)); p += step)
            ++run;
        return run;
    };
    const int y = centre.y();
    QVERIFY(!isDark(image.pixel(circle.left() - 1, y)));
    QVERIFY(!isDark(image.pixel(circle.right() + 1, y)));
    QVERIFY(!isDark(image.pixel(centre)));
    const int left = darkRun({circle.left() + 1, y}, {1, 0});
    const int right = darkRun({circle.right() - 1, y}, {-1, 0});
    const int top = darkRun({centre.x(), circle.top() + 1}, {0, 1});
    QVERIFY2(left >= stroke - 2 && left <= stroke + 1, qPrintable(QString::number(left)));
    QVERIFY2(right >= stroke - 2 && right <= stroke + 1, qPrintable(QString::number(right)));
    QVERIFY2(top >= stroke - 2 && top <= stroke + 1, qPrintable(QString::number(top)));
    QVERIFY(hasDetailFinerThanALogicalPixel(image, circle));
}

void HiDpiTest::textIsDrawnAtFullResolution()
{
    GameWindow game;
    const QImage image = grabWindow(game.window);
    for (const char* name : {"Label5", "Label9"}) {
        const QRect area = devicePixels(QString::fromLatin1(name));
        QVERIFY2(hasDetailFinerThanALogicalPixel(image, area), name);
    }
    const QRect start = devicePixels(QStringLiteral("Command1"));
    QVERIFY(hasDetailFinerThanALogicalPixel(image, start));
}

void HiDpiTest::pictureIsDrawnFromTheOriginalImage()
{
    GameWindow game;
    // The whole picture, and no patch over it.
    game.platform.answers
        = {fixture::code("showAll").toStdString(), fixture::code("hidePatches").toStdString()};
    click(game.window.command(5));
    click(game.window.command(5));
    QCOMPARE(game.window.picture()->width(), picturePixels().width());
    const QImage image = grabWindow(game.window);
    const QImage original
        = QImage(QString::fromLatin1(pictureResource)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(original.size(), picturePixels());

    // One picture pixel fills a 2 × 2 block, from the top-left corner to the far edge.
    const QPoint origin = devicePixels(QStringLiteral("Image1")).topLeft();
    int mismatches = 0;
    for (int y = 0; y < original.height(); y += 7) {
        for (int x = 0; x < original.width(); x += 3) {
            const QRgb expected = original.pixel(x, y);
            for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1)}) {
                const QPoint device = origin + ratio * QPoint(x, y) + corner;
                if (!near(image.pixel(device), expected))
                    ++mismatches;
            }
        }
    }
    QCOMPARE(mismatches, 0);
    const int lastRow = original.height() - 1;
    const int lastColumn = original.width() - 1;
    QVERIFY(near(image.pixel(origin + ratio * QPoint(lastColumn, lastRow) + QPoint(1, 1)),
        original.pixel(lastColumn, lastRow)));
}

void HiDpiTest::everyCaptionFitsAtEveryScale_data()
{
    QTest::addColumn<QString>("scale");
    for (const char* scale : {"1.25", "1.5", "1.75"})
        QTest::newRow(scale) << scale;
}

// The scale is fixed when the application starts, so each scale is a run of its own.
void HiDpiTest::everyCaptionFitsAtEveryScale()
{
    QFETCH(QString, scale);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childScaleCheck)});
    constexpr int childTimeoutMs = 60000;
    QVERIFY2(child.waitForFinished(childTimeoutMs),
        qPrintable(QStringLiteral("the run at scale %1 did not finish").arg(scale)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        qPrintable(QStringLiteral("at scale %1:\n%2").arg(scale, child.readAll())));
}

void HiDpiTest::everyCaptionFitsAtThisScale()
{
    GameWindow game;
    Form1Window& w = game.window;
    const QByteArray requested = qgetenv("QT_SCALE_FACTOR");
    QVERIFY(!requested.isEmpty());
    QCOMPARE(w.devicePixelRatio(), requested.toDouble());

    // The score's widest caption, and both results, shown as play shows them.
    for (int turn = 0; turn < fixture::maxScore(); ++turn)
        playTurnWithoutTick(game, true);
    QCOMPARE(w.label(1)->text(), fixture::text("max"));

    const QRect window = w.rect();
    for (const auto& control : fixture::controls()) {
        QWidget* widget = w.control(control.name.toStdString(), control.index);
        const QString name = control.key();
        QVERIFY2(widget, qPrintable("the window has no " + name));
        const QRect inWindow(widget->mapTo(&w, QPoint(0, 0)), widget->size());
        QVERIFY2(
            window.contains(inWindow), qPrintable(name + QStringLiteral(" leaves the window")));
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || label->text().isEmpty())
            continue;
        // Text cut off at the right or bottom edge leaves ink on the last device pixel.
        const QRect ink = inkOf(label);
        const QSize device = label->grab().toImage().size();
        QVERIFY2(!ink.isEmpty(), qPrintable(name + QStringLiteral(" draws no text")));
        const QString reach = QStringLiteral("%1: text reaches %2,%3 of %4x%5")
                                  .arg(name)
                                  .arg(ink.right())
                                  .arg(ink.bottom())
                                  .arg(device.width())
                                  .arg(device.height());
        QVERIFY2(ink.right() < device.width() - 1 && ink.bottom() < device.height() - 1,
            qPrintable(reach));
        if (label->alignment() & Qt::AlignHCenter)
            QVERIFY2(ink.left() > 0, qPrintable(name + QStringLiteral(" is cut on the left")));
        const QString lost = linesFault(label);
        QVERIFY2(lost.isEmpty(), qPrintable(name + QStringLiteral(": ") + lost));
    }
    // At a fractional scale the caption is laid out in device pixels, where rounding can
    // cut what fits in logical ones.
    for (int number = 1; number <= 6; ++number) {
        QPushButton* button = w.command(number);
        const CaptionInk caption = captionInk(button);
        const QString fault = captionFault(caption);
        QVERIFY2(fault.isEmpty(), qPrintable(figures(button->text(), caption) + ": " + fault));
        qInfo(
            "at scale %s, %s", requested.constData(), qPrintable(figures(button->text(), caption)));
    }

    // The check sees a cut: the widest caption on a copy of its button made 4 pixels too
    // narrow for it.
    QPushButton* widest = w.command(4);
    const CaptionInk fitting = captionInk(widest);
    const int margins = widest->width() - int(fitting.contents.width() / w.devicePixelRatio());
    const int inkWidth = int(std::ceil(fitting.ink.width() / w.devicePixelRatio()));
    QPushButton narrowed(widest->text(), &w);
    narrowed.setFont(widest->font());
    narrowed.setGeometry(widest->x(), widest->y(), inkWidth + margins - 4, widest->height());
    narrowed.show();
    const CaptionInk narrowedCaption = captionInk(&narrowed);
    const QString seen = figures(QStringLiteral("narrowed ") + widest->text(), narrowedCaption);
    const QString cut = captionFault(narrowedCaption);
    QVERIFY2(!cut.isEmpty(), qPrintable(seen + ": passed the check, too narrow as it is"));
    qInfo("at scale %s, %s: %s", requested.constData(), qPrintable(seen), qPrintable(cut));
}

KUZMERKA_TEST_MAIN(HiDpiTest)
#include "tst_hidpi.moc"
