// The window as built: geometry, stacking, focus, the ready state, text and the picture.
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace kuzmerka;
using kuzmerka::testing::GameWindow;

namespace {

QRect designPixels(const design::Control& control)
{
    return {design::toPixels(control.rect.left), design::toPixels(control.rect.top),
        design::toPixels(control.rect.width), design::toPixels(control.rect.height)};
}

QString displayName(const design::Control& control)
{
    const QString name = QString::fromLatin1(control.name.data(), qsizetype(control.name.size()));
    return control.index == design::noIndex ? name
                                            : QStringLiteral("%1(%2)").arg(name).arg(control.index);
}

// Position among its siblings, back (0) to front.
qsizetype stackingPosition(const QWidget* widget)
{
    return widget->parentWidget()->children().indexOf(widget);
}

bool isDark(QColor colour)
{
    return colour.lightness() < 80;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void clientAreaIsTheDesignedSize();
    void everyControlStandsAtItsDesignRectangle_data();
    void everyControlStandsAtItsDesignRectangle();
    void stackingPutsFrontItemsInFront_data();
    void stackingPutsFrontItemsInFront();
    void windowlessItemsStackAsDesigned();
    void tabOrderFollowsTheTabIndices();
    void startHasTheFocus();
    void startUpLeavesTheReadyState();
    void captionsResolveToFontsWithEveryLetter_data();
    void captionsResolveToFontsWithEveryLetter();
    void noCaptionIsClipped_data();
    void noCaptionIsClipped();
    void rewardPictureDecodesAtItsNaturalSize();
    void grabShowsSevenCupsAndNoBall();
    void nameNumberReadsTheNumberOfAName_data();
    void nameNumberReadsTheNumberOfAName();
};

void WindowTest::clientAreaIsTheDesignedSize()
{
    GameWindow game;
    QCOMPARE(game.window.size(), QSize(535, 431));
    QCOMPARE(game.window.minimumSize(), game.window.maximumSize());
    QCOMPARE(game.window.windowTitle(), QStringLiteral("Kuzmerka"));
    QVERIFY(!game.window.windowIcon().isNull());
}

void WindowTest::everyControlStandsAtItsDesignRectangle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("pixels");
    for (const auto& control : design::controls())
        QTest::newRow(qPrintable(displayName(control)))
            << QString::fromLatin1(control.name.data(), qsizetype(control.name.size()))
            << control.index << designPixels(control);
}

void WindowTest::everyControlStandsAtItsDesignRectangle()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QRect, pixels);
    GameWindow game;
    const QWidget* widget = game.window.control(name.toStdString(), index);
    QVERIFY(widget);
    if (name == QLatin1String("Image1")) {
        // The picture's width is the score's; its place and height are the design's.
        QCOMPARE(widget->pos(), pixels.topLeft());
        QCOMPARE(widget->height(), pixels.height());
    } else {
        QCOMPARE(widget->geometry(), pixels);
    }
}

void WindowTest::stackingPutsFrontItemsInFront_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<int>("frontIndex");
    QTest::addColumn<QString>("back");
    QTest::addColumn<int>("backIndex");
    const auto row = [](const char* front, int frontIndex, const char* back, int backIndex) {
        QTest::addRow("%s(%d) over %s(%d)", front, frontIndex, back, backIndex)
            << QString::fromLatin1(front) << frontIndex << QString::fromLatin1(back) << backIndex;
    };
    constexpr int none = design::noIndex;
    for (const char* patch : {"Label6", "Label7", "Label8"})
        row(patch, none, "Image1", none);
    row("Shape3", none, "Label3", none);
    row("Shape3", none, "Label2", none);
    for (int i = 0; i < columnCount; ++i)
        row("Shape2", i, "Shape1", i);
    // Every control lies in front of every windowless item; the frontmost of those is Label9.
    for (const char* control : {"Command1", "Command4", "Command6", "Text1", "Text2"})
        row(control, none, "Label9", none);
    for (int i = 0; i < columnCount; ++i)
        row("Option1", i, "Label9", none);
}

void WindowTest::stackingPutsFrontItemsInFront()
{
    QFETCH(QString, front);
    QFETCH(int, frontIndex);
    QFETCH(QString, back);
    QFETCH(int, backIndex);
    GameWindow game;
    const QWidget* frontWidget = game.window.control(front.toStdString(), frontIndex);
    const QWidget* backWidget = game.window.control(back.toStdString(), backIndex);
    QVERIFY(frontWidget && backWidget);
    QVERIFY(stackingPosition(frontWidget) > stackingPosition(backWidget));
}

void WindowTest::windowlessItemsStackAsDesigned()
{
    GameWindow game;
    const auto controls = design::controls();
    const auto windowless = controls.first(design::windowlessCount());
    for (std::size_t i = 1; i < windowless.size(); ++i) {
        const QWidget* front = game.window.control(windowless[i - 1].name, windowless[i - 1].index);
        const QWidget* back = game.window.control(windowless[i].name, windowless[i].index);
        QVERIFY2(stackingPosition(front) > stackingPosition(back),
            qPrintable(displayName(windowless[i - 1]) + " is not in front of "
                + displayName(windowless[i])));
    }
}

void WindowTest::tabOrderFollowsTheTabIndices()
{
    GameWindow game;
    QStringList expected{"Command1", "Command2", "Command3"};
    for (int i = 0; i < columnCount; ++i)
        expected << QStringLiteral("Option1%1").arg(i);
    expected << "Text1"
             << "Text2"
             << "Command4"
             << "Command5"
             << "Command6";

    // Walk Qt's own focus chain, keeping the widgets that can take the focus.
    QStringList chain;
    QWidget* widget = game.window.command(1);
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != game.window.command(1));
    QCOMPARE(chain, expected);
    for (int number = 1; number <= 9; ++number)
        QCOMPARE(game.window.label(number)->focusPolicy(), Qt::NoFocus);
}

void WindowTest::startHasTheFocus()
{
    GameWindow game;
    game.waitUntilActive();
    QCOMPARE(QApplication::focusWidget(), game.window.command(1));
}

void WindowTest::startUpLeavesTheReadyState()
{
    GameWindow game;
    Form1Window& w = game.window;
    for (int number : {1, 3, 5, 6})
        QVERIFY2(w.command(number)->isEnabled(), qPrintable(w.command(number)->text()));
    QVERIFY(!w.command(2)->isEnabled());
    QVERIFY(!w.command(4)->isEnabled());
    for (int i = 0; i < columnCount; ++i) {
        QVERIFY(!w.option(i)->isEnabled());
        QVERIFY(!w.option(i)->isChecked());
        QVERIFY(w.cup(i)->isVisible());
        QVERIFY(!w.ball(i)->isVisible());
    }
    QVERIFY(w.frame()->isVisible());
    QVERIFY(w.label(9)->isVisible());
    QVERIFY(!w.label(2)->isVisible());
    QVERIFY(!w.label(3)->isVisible());
    QVERIFY(w.label(5)->isVisible());
    QVERIFY(w.label(1)->isVisible());
    QCOMPARE(w.label(1)->text(), QStringLiteral("0"));
    QCOMPARE(w.picture()->widthTwips(), 0.0f);
    QVERIFY(!w.picture()->isVisible());
    for (int patch : {6, 7, 8})
        QVERIFY(!w.label(patch)->isVisible());
    QVERIFY(!w.text(1)->isVisible());
    QVERIFY(!w.text(2)->isVisible());
    QVERIFY(!w.timer().isActive());
    QCOMPARE(w.game().module().BallPosition, 1);
}

void WindowTest::captionsResolveToFontsWithEveryLetter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("families");
    const QStringList serif{"Liberation Serif", "Times New Roman"};
    const QStringList sans{"Liberation Sans", "MS Sans Serif", "Arial"};
    for (const auto& control : design::controls()) {
        if (control.caption.empty())
            continue;
        const bool isSerif = control.font && control.font->family == "Times New Roman";
        QTest::newRow(qPrintable(displayName(control))) << QString::fromLatin1(control.name.data(),
            qsizetype(control.name.size())) << (isSerif ? serif : sans);
    }
}

void WindowTest::captionsResolveToFontsWithEveryLetter()
{
    QFETCH(QString, name);
    QFETCH(QStringList, families);
    GameWindow game;
    const QWidget* widget = game.window.control(name.toStdString());
    QVERIFY(widget);
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(families.contains(family), qPrintable(name + " resolved to " + family));
    const QString caption = widget->property("text").toString();
    QVERIFY(!caption.isEmpty());
    const QFontMetrics metrics(widget->font());
    for (const QChar letter : caption)
        QVERIFY2(metrics.inFont(letter),
            qPrintable(QStringLiteral("%1 lacks '%2'").arg(family, letter)));
}

void WindowTest::noCaptionIsClipped_data()
{
    QTest::addColumn<QString>("name");
    for (const auto& control : design::controls()) {
        if (!control.caption.empty())
            QTest::newRow(qPrintable(displayName(control)))
                << QString::fromLatin1(control.name.data(), qsizetype(control.name.size()));
    }
    // The score label's widest caption is the one shown at the end.
    QTest::newRow("Label1 MAX") << QStringLiteral("Label1 MAX");
}

void WindowTest::noCaptionIsClipped()
{
    QFETCH(QString, name);
    GameWindow game;
    const bool max = name.endsWith(QLatin1String(" MAX"));
    QWidget* widget = game.window.control(max ? "Label1" : name.toStdString());
    QVERIFY(widget);
    const QString caption = max ? QStringLiteral("MAX") : widget->property("text").toString();
    const QFontMetrics metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QRect needed = metrics.boundingRect(
            label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, caption);
        const QString sizes = QStringLiteral("needs %1x%2, has %3x%4")
                                  .arg(needed.width())
                                  .arg(needed.height())
                                  .arg(label->width())
                                  .arg(label->height());
        QVERIFY2(label->contentsRect().contains(needed), qPrintable(sizes));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        QVERIFY(metrics.horizontalAdvance(caption) + margin <= button->width());
        QVERIFY(metrics.height() <= button->height());
    } else {
        QFAIL("a caption on a control that is neither a label nor a button");
    }
}

void WindowTest::rewardPictureDecodesAtItsNaturalSize()
{
    const QImage picture(QString::fromLatin1(pictureResource));
    QCOMPARE(picture.size(), QSize(340, 225));
    const auto* image = design::find("Image1");
    QVERIFY(image);
    QCOMPARE(picture.size(),
        QSize(design::toPixels(image->rect.width), design::toPixels(image->rect.height)));
}

void WindowTest::grabShowsSevenCupsAndNoBall()
{
    GameWindow game;
    const QImage shot = game.window.grab().toImage();
    const QColor background = shot.pixelColor(5, 420);
    for (int i = 0; i < columnCount; ++i) {
        const QRect cup = designPixels(*design::find("Shape1", i));
        const int middle = cup.top() + cup.height() / 2;
        const int side = cup.height(); // the circle's diameter
        const int left = cup.left() + (cup.width() - side) / 2;
        // The outline, on the left and right of the circle, with clear space inside it.
        QVERIFY2(isDark(shot.pixelColor(left + 2, middle)), qPrintable(QString::number(i)));
        QVERIFY2(isDark(shot.pixelColor(left + side - 3, middle)), qPrintable(QString::number(i)));
        QCOMPARE(shot.pixelColor(left + 6, middle), background);
        // No ball: its outline would cross these points, where nothing else is drawn.
        const QRect ball = designPixels(*design::find("Shape2", i));
        const QPoint outline[] = {{ball.left(), ball.center().y()}, {ball.center().x(), ball.top()},
            {ball.center().x(), ball.bottom()}};
        for (const QPoint point : outline)
            QVERIFY2(shot.pixelColor(point) == background,
                qPrintable(QStringLiteral("ball %1 shows").arg(i)));
    }
}

void WindowTest::nameNumberReadsTheNumberOfAName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("Command3") << "Command3" << 3;
    QTest::newRow("Label9") << "Label9" << 9;
    QTest::newRow("two digits") << "Label12" << 12;
    // No digit: no number, rather than a read from past the end of the name.
    QTest::newRow("no digit") << "Timer" << 0;
    QTest::newRow("empty") << "" << 0;
}

void WindowTest::nameNumberReadsTheNumberOfAName()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    const std::string text = name.toStdString();
    QCOMPARE(design::nameNumber(text), number);
}

KUZMERKA_TEST_MAIN(WindowTest)
#include "tst_window.moc"
