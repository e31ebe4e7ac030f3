// The window as built: geometry, captions, fonts, colours, stacking, focus, the ready state,
// the picture, and the outline of the ball as drawn. Every expected value is the fixture's
// (form1.json).
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

using namespace kuzmerka;
using kuzmerka::testing::GameWindow;
namespace fixture = kuzmerka::testing::fixture;

namespace {

const QStringList serifFamilies{"Liberation Serif", "Times New Roman"};
const QStringList sansFamilies{"Liberation Sans", "MS Sans Serif", "Arial"};

// The families a named font may resolve to: the font itself or its metric-compatible
// substitute.
QStringList familiesFor(const QString& family)
{
    return family == QLatin1String("Times New Roman") ? serifFamilies : sansFamilies;
}

// A font's size in pixels at 96 dpi.
int pixelSizeAt96Dpi(double points)
{
    constexpr double pixelsPerPoint = 96.0 / 72.0;
    return int(std::lround(points * pixelsPerPoint));
}

QWidget* widgetFor(const GameWindow& game, const fixture::FixtureControl& control)
{
    QWidget* widget = game.window.control(control.name.toStdString(), control.index);
    if (!widget)
        QTest::qFail(qPrintable("the window has no " + control.key()), __FILE__, __LINE__);
    return widget;
}

QWidget* widgetFor(const GameWindow& game, const QString& key)
{
    return widgetFor(game, fixture::byKey(key));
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

QString describe(QColor colour)
{
    return colour.name();
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// How much of a pixel a line in colour covers, where the pixel is the line's colour blended
// over the background, as antialiasing draws it; 0 for a pixel of any other colour.
double coverage(QColor pixel, QColor colour, QColor background)
{
    const double line[] = {double(colour.red() - background.red()),
        double(colour.green() - background.green()), double(colour.blue() - background.blue())};
    const double seen[] = {double(pixel.red() - background.red()),
        double(pixel.green() - background.green()), double(pixel.blue() - background.blue())};
    double along = 0;
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        along += seen[i] * line[i];
        length += line[i] * line[i];
    }
    const double share = along / length;
    // A pixel is at most wholly covered: beyond that it is a stronger colour along the same line.
    constexpr double wholly = 1.15;
    if (share > wholly)
        return 0;
    constexpr double otherColour = 32; // per channel, off the blend
    for (int i = 0; i < 3; ++i) {
        if (std::abs(seen[i] - share * line[i]) > otherColour)
            return 0;
    }
    return share;
}

// How many pixels from start, stepping by step, are more the line's colour than the
// background's: the thickness of an outline drawn in it, measured across.
int runOf(const QImage& shot, QPoint start, QPoint step, QColor colour, QColor background)
{
    int run = 0;
    QPoint p = start;
    while (shot.rect().contains(p) && coverage(shot.pixelColor(p), colour, background) >= 0.5) {
        ++run;
        p += step;
    }
    return run;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void clientAreaIsTheDesignedSize();
    void everyControlMatchesTheFixture_data();
    void everyControlMatchesTheFixture();
    void stackingPutsFrontItemsInFront_data();
    void stackingPutsFrontItemsInFront();
    void windowlessItemsStackInTheFixturesOrder();
    void tabOrderFollowsTheFixture();
    void startHasTheFocus();
    void readyStateIsTheFixtures_data();
    void readyStateIsTheFixtures();
    void readyValuesAreTheFixtures();
    void captionsResolveToFontsWithEveryLetter_data();
    void captionsResolveToFontsWithEveryLetter();
    void noCaptionIsClipped_data();
    void noCaptionIsClipped();
    void rewardPictureDecodesAtItsNaturalSize();
    void grabShowsSevenCupsAndNoBall();
    void evaluatedBallIsDrawnWithItsOutline_data();
    void evaluatedBallIsDrawnWithItsOutline();
    void nameNumberReadsTheNumberOfAName_data();
    void nameNumberReadsTheNumberOfAName();
};

void WindowTest::clientAreaIsTheDesignedSize()
{
    GameWindow game;
    QCOMPARE(game.window.size(), fixture::clientPixels());
    QCOMPARE(game.window.minimumSize(), game.window.maximumSize());
    QCOMPARE(game.window.windowTitle(), fixture::formCaption());
    QVERIFY(!game.window.windowIcon().isNull());
    // The window's own font is every unnamed font's, a sans face with the letters of Czech.
    const QString family = QFontInfo(game.window.font()).family();
    QVERIFY2(sansFamilies.contains(family), qPrintable("the window's font is " + family));
}

void WindowTest::everyControlMatchesTheFixture_data()
{
    QTest::addColumn<QString>("key");
    for (const auto& control : fixture::controls())
        QTest::newRow(qPrintable(control.key())) << control.key();
}

// Rectangle, caption, font, text colour and alignment, and a shape's outline, as Load leaves
// them.
void WindowTest::everyControlMatchesTheFixture()
{
    QFETCH(QString, key);
    const fixture::FixtureControl& expected = fixture::byKey(key);
    GameWindow game;
    QWidget* widget = widgetFor(game, expected);
    QVERIFY(widget);

    const QRect pixels = expected.pixels();
    if (expected.kind == QLatin1String("image")) {
        // The picture's width is the score's; its place and height are the fixture's.
        QCOMPARE(widget->pos(), pixels.topLeft());
        QCOMPARE(widget->height(), pixels.height());
    } else {
        QCOMPARE(widget->geometry(), pixels);
    }

    if (expected.hasCaption)
        QCOMPARE(widget->property("text").toString(), expected.caption);
    if (expected.hasText) {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        QVERIFY2(edit, "a text on a control that is no text box");
        QCOMPARE(edit->text(), expected.text);
    }

    if (!expected.font.family.isEmpty()) {
        const QFont font = widget->font();
        const QString family = QFontInfo(font).family();
        QVERIFY2(familiesFor(expected.font.family).contains(family),
            qPrintable(expected.font.family + " resolved to " + family));
        QCOMPARE(font.pixelSize(), pixelSizeAt96Dpi(expected.font.points));
        QCOMPARE(font.bold(), expected.font.bold);
        QCOMPARE(QFontInfo(font).bold(), expected.font.bold);
    } else if (!widget->property("text").toString().isEmpty()) {
        QCOMPARE(widget->font(), game.window.font());
    }

    if (!expected.foreColour.isEmpty()) {
        const QColor colour = fixture::colour(expected.foreColour, game.window.palette());
        QVERIFY(colour.isValid());
        QCOMPARE(describe(widget->palette().color(widget->foregroundRole())), describe(colour));
        // And as drawn: the text's strongest pixel, the one least like the background, is the
        // colour itself.
        if (!widget->property("text").toString().isEmpty()) {
            const QImage drawn = widget->grab().toImage();
            const QColor ground = widget->palette().color(widget->backgroundRole());
            QColor strongest = ground;
            const auto distance = [&ground](QColor c) {
                return qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green())
                    + qAbs(c.blue() - ground.blue());
            };
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (distance(drawn.pixelColor(x, y)) > distance(strongest))
                        strongest = drawn.pixelColor(x, y);
                }
            }
            constexpr int solidInk = 8; // per channel
            QVERIFY2(near(strongest, colour, solidInk),
                qPrintable(
                    "the text is drawn in " + describe(strongest) + ", not " + describe(colour)));
        }
    }
    if (!expected.alignment.isEmpty()) {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY2(label, "an alignment on a control that is no label");
        const Qt::Alignment horizontal
            = expected.alignment == QLatin1String("centre") ? Qt::AlignHCenter : Qt::AlignLeft;
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, horizontal);
        QVERIFY(label->wordWrap());
    }
    if (expected.kind == QLatin1String("shape")) {
        auto* shape = qobject_cast<ShapeWidget*>(widget);
        QVERIFY(shape);
        QCOMPARE(shape->borderWidth(), expected.borderWidth);
        QCOMPARE(shape->borderColour(), fixture::colourValue(expected.borderColour));
    }
}

void WindowTest::stackingPutsFrontItemsInFront_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    const auto row = [](const QString& front, const QString& back) {
        QTest::addRow("%s over %s", qPrintable(front), qPrintable(back)) << front << back;
    };
    // What the order is for: the patches cover the picture, the frame the results, each ball
    // its cup.
    for (const char* patch : {"Label6", "Label7", "Label8"})
        row(patch, "Image1");
    row("Shape3", "Label3");
    row("Shape3", "Label2");
    for (int i = 0; i < fixture::columns(); ++i)
        row(QStringLiteral("Shape2(%1)").arg(i), QStringLiteral("Shape1(%1)").arg(i));
    // Every child window lies in front of every windowless item, so of the frontmost one.
    const QString firstWindowless = fixture::stackingFrontToBack().constFirst();
    for (const QString& child : fixture::childWindowsInFront())
        row(child, firstWindowless);
}

void WindowTest::stackingPutsFrontItemsInFront()
{
    QFETCH(QString, front);
    QFETCH(QString, back);
    GameWindow game;
    const QWidget* frontWidget = widgetFor(game, front);
    const QWidget* backWidget = widgetFor(game, back);
    QVERIFY(frontWidget && backWidget);
    QVERIFY(stackingPosition(frontWidget) > stackingPosition(backWidget));
}

void WindowTest::windowlessItemsStackInTheFixturesOrder()
{
    GameWindow game;
    const QStringList order = fixture::stackingFrontToBack();
    QVERIFY(!order.isEmpty());
    for (qsizetype i = 1; i < order.size(); ++i) {
        const QWidget* front = widgetFor(game, order[i - 1]);
        const QWidget* back = widgetFor(game, order[i]);
        QVERIFY(front && back);
        QVERIFY2(stackingPosition(front) > stackingPosition(back),
            qPrintable(order[i - 1] + " is not in front of " + order[i]));
    }
}

void WindowTest::tabOrderFollowsTheFixture()
{
    GameWindow game;
    QHash<const QWidget*, QString> keys;
    for (const auto& control : fixture::controls())
        keys.insert(widgetFor(game, control), control.key());

    // Walk Qt's own focus chain, keeping the widgets that can take the focus.
    QStringList chain;
    QWidget* first = widgetFor(game, fixture::tabOrder().constFirst());
    QVERIFY(first);
    QWidget* widget = first;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << keys.value(widget, "unnamed " + widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    QCOMPARE(chain, fixture::tabOrder());
    for (const auto& control : fixture::controls()) {
        if (control.kind == QLatin1String("label") || control.kind == QLatin1String("patch"))
            QCOMPARE(widgetFor(game, control)->focusPolicy(), Qt::NoFocus);
    }
}

void WindowTest::startHasTheFocus()
{
    GameWindow game;
    game.waitUntilActive();
    QCOMPARE(QApplication::focusWidget(), widgetFor(game, fixture::readyValue("focus").toString()));
}

void WindowTest::readyStateIsTheFixtures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("state");
    for (const char* state : {"enabled", "disabled", "shown", "hidden"}) {
        for (const QString& key : fixture::ready(state))
            QTest::addRow("%s %s", qPrintable(key), state) << key << QString::fromLatin1(state);
    }
}

void WindowTest::readyStateIsTheFixtures()
{
    QFETCH(QString, key);
    QFETCH(QString, state);
    GameWindow game;
    const QWidget* widget = widgetFor(game, key);
    QVERIFY(widget);
    if (state == QLatin1String("enabled") || state == QLatin1String("disabled"))
        QCOMPARE(widget->isEnabled(), state == QLatin1String("enabled"));
    else
        QCOMPARE(widget->isVisible(), state == QLatin1String("shown"));
}

void WindowTest::readyValuesAreTheFixtures()
{
    GameWindow game;
    Form1Window& w = game.window;
    const QStringList checked = fixture::ready("checked");
    for (int i = 0; i < fixture::columns(); ++i) {
        const QString key = QStringLiteral("Option1(%1)").arg(i);
        QCOMPARE(w.option(i)->isChecked(), checked.contains(key));
    }
    QCOMPARE(w.label(1)->text(), fixture::readyValue("Label1").toString());
    const int width = fixture::readyValue("Image1Width").toInt();
    QCOMPARE(w.picture()->widthTwips(), float(width));
    QCOMPARE(w.picture()->width(), width / fixture::root().value("twipsPerPixel").toInt());
    QCOMPARE(w.picture()->isVisible(), width > 0);
    QVERIFY(!w.timer().isActive());
    QCOMPARE(w.game().module().BallPosition, fixture::game().value("firstBallColumn").toInt());
}

void WindowTest::captionsResolveToFontsWithEveryLetter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("families");
    for (const auto& control : fixture::controls()) {
        if (!control.hasCaption || control.caption.isEmpty())
            continue;
        QTest::newRow(qPrintable(control.key()))
            << control.key()
            << (control.font.family.isEmpty() ? sansFamilies : familiesFor(control.font.family));
    }
}

void WindowTest::captionsResolveToFontsWithEveryLetter()
{
    QFETCH(QString, key);
    QFETCH(QStringList, families);
    GameWindow game;
    const QWidget* widget = widgetFor(game, key);
    QVERIFY(widget);
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(families.contains(family), qPrintable(key + " resolved to " + family));
    const QString caption = widget->property("text").toString();
    QVERIFY(!caption.isEmpty());
    const QFontMetrics metrics(widget->font());
    for (const QChar letter : caption)
        QVERIFY2(metrics.inFont(letter),
            qPrintable(QStringLiteral("%1 lacks '%2'").arg(family, letter)));
}

void WindowTest::noCaptionIsClipped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    for (const auto& control : fixture::controls()) {
        if (control.hasCaption && !control.caption.isEmpty())
            QTest::newRow(qPrintable(control.key())) << control.key() << control.caption;
    }
    // The score label's widest caption is the one shown at the end.
    QTest::newRow("Label1 at the end") << QStringLiteral("Label1") << fixture::text("max");
}

void WindowTest::noCaptionIsClipped()
{
    QFETCH(QString, key);
    QFETCH(QString, caption);
    GameWindow game;
    QWidget* widget = widgetFor(game, key);
    QVERIFY(widget);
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
    const QJsonArray natural = fixture::game().value("picturePixels").toArray();
    QCOMPARE(picture.size(), QSize(natural.at(0).toInt(), natural.at(1).toInt()));
    QCOMPARE(picture.size(), fixture::control("Image1").pixels().size());
}

void WindowTest::grabShowsSevenCupsAndNoBall()
{
    GameWindow game;
    const QImage shot = game.window.grab().toImage();
    const QColor background = shot.pixelColor(5, 420);
    for (int i = 0; i < fixture::columns(); ++i) {
        const QRect cup = fixture::control("Shape1", i).pixels();
        const int middle = cup.top() + cup.height() / 2;
        const int side = cup.height(); // the circle's diameter
        const int left = cup.left() + (cup.width() - side) / 2;
        // The outline, on the left and right of the circle, with clear space inside it.
        QVERIFY2(isDark(shot.pixelColor(left + 2, middle)), qPrintable(QString::number(i)));
        QVERIFY2(isDark(shot.pixelColor(left + side - 3, middle)), qPrintable(QString::number(i)));
        QCOMPARE(shot.pixelColor(left + 6, middle), background);
        // No ball: its outline would cross these points, where nothing else is drawn.
        const QRect ball = fixture::control("Shape2", i).pixels();
        const QPoint outline[] = {{ball.left(), ball.center().y()}, {ball.center().x(), ball.top()},
            {ball.center().x(), ball.bottom()}};
        for (const QPoint point : outline)
            QVERIFY2(shot.pixelColor(point) == background,
                qPrintable(QStringLiteral("ball %1 shows").arg(i)));
    }
}

void WindowTest::evaluatedBallIsDrawnWithItsOutline_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("startedAgain"); // false: just evaluated
    QTest::addColumn<QString>("outline");   // the fixture's entry under "game"
    for (const int column : {0, 3, 6}) {
        QTest::addRow("column %d evaluated", column) << column << false << "evaluatedBall";
        QTest::addRow("column %d after Start", column) << column << true << "hoppingBall";
    }
}

// The ball's outline as the screen shows it: in the ball's rectangle, across its middle row
// and column from the left, top and bottom edges, a band of the outline's colour as thick as
// its width, then the clear inside. The cup behind leaves these three sides clear.
void WindowTest::evaluatedBallIsDrawnWithItsOutline()
{
    QFETCH(int, column);
    QFETCH(bool, startedAgain);
    QFETCH(QString, outline);
    GameWindow game;
    Form1Window& w = game.window;
    // Every tick draws the ball's own column, so the ball Start leaves shown stays shown.
    testing::drawAlways(game.platform, testing::randomFor(column));
    QVERIFY(testing::playTurn(game, column, column));
    if (startedAgain)
        testing::click(w.command(1));

    const QJsonObject expected = fixture::game().value(outline).toObject();
    const QColor colour
        = fixture::colour(expected.value("borderColour").toString(), game.window.palette());
    QVERIFY(colour.isValid());
    const int width = expected.value("borderWidth").toInt();
    QVERIFY(width > 0);

    const QImage shot = w.grab().toImage();
    const QColor background = fixture::colour(
        fixture::root().value("form").toObject().value("backColour").toString(), w.palette());
    const QRect ball = fixture::control("Shape2", column).pixels();
    const QPoint centre = ball.center();
    constexpr int clear = 24; // per channel: the inside, all but untouched by the outline
    struct Side {
        const char* name;
        QPoint edge;
        QPoint inwards;
    };
    const Side sides[]
        = {{"left", {ball.left(), centre.y()}, {1, 0}}, {"top", {centre.x(), ball.top()}, {0, 1}},
            {"bottom", {centre.x(), ball.bottom()}, {0, -1}}};
    for (const Side& side : sides) {
        const int run = runOf(shot, side.edge, side.inwards, colour, background);
        const QPoint inside = side.edge + (run + 1) * side.inwards;
        const QString seen
            = QStringLiteral("%1 side of ball %2: %3 px of %4 (outline %5 px), then %6 at %7,%8")
                  .arg(QLatin1String(side.name))
                  .arg(column)
                  .arg(run)
                  .arg(describe(colour))
                  .arg(width)
                  .arg(describe(shot.pixelColor(side.edge + run * side.inwards)))
                  .arg(side.edge.x() + run * side.inwards.x())
                  .arg(side.edge.y() + run * side.inwards.y());
        QVERIFY2(qAbs(run - width) <= 1 && run > 0, qPrintable(seen));
        // The band's middle is the outline's own colour, not a blend of it.
        const QColor middle = shot.pixelColor(side.edge + (run / 2) * side.inwards);
        QVERIFY2(coverage(middle, colour, background) > 0.6,
            qPrintable(seen + ", its middle " + describe(middle)));
        QVERIFY2(near(shot.pixelColor(inside), background, clear),
            qPrintable(seen + ", and the inside is " + describe(shot.pixelColor(inside))));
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
