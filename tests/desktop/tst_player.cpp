// The shown window played off the happy path, with real mouse and key events sent to it where
// the window system would send them: codes typed into the real input box letter by letter,
// presses and releases on and off the picture, the pointer over it, the arrow keys, Space and
// Enter on every control, and nothing taking effect once the program has ended. Expected
// values come from the fixture (form1.json).
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fx = kuzmerka::testing::fixture;

namespace {

constexpr int modalPollMs = 10;
constexpr qint64 stuckBoxMs = 5000;
constexpr int pressDelayMs = 500; // an accessible Press clicks about 100 ms later

// --- Where things are, in window pixels, from the fixture -------------------------------------

QRect rectOf(const QString& key)
{
    return fx::byKey(key).pixels();
}

QPoint middleOf(const QString& key)
{
    return rectOf(key).center();
}

// A point of Image1's design rectangle, counted from its top-left corner.
QPoint onPicture(int x, int y)
{
    return rectOf(QStringLiteral("Image1")).topLeft() + QPoint{x, y};
}

// --- Real input, sent to the window as the window system sends it ------------------------------

QWindow* windowOf(Form1Window& w)
{
    return w.windowHandle();
}

void clickAt(Form1Window& w, QPoint point)
{
    QTest::mouseClick(windowOf(w), Qt::LeftButton, Qt::NoModifier, point);
}

void clickOn(Form1Window& w, QWidget* widget)
{
    clickAt(w, widget->mapTo(&w, widget->rect().center()));
}

// A press at one point and a release at another, the mouse moved between them with the button
// held, as a player drags.
void pressMoveRelease(Form1Window& w, QPoint press, QPoint release)
{
    QTest::mousePress(windowOf(w), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(windowOf(w), release);
    QTest::mouseRelease(windowOf(w), Qt::LeftButton, Qt::NoModifier, release);
}

void keyOnWindow(Form1Window& w, int key)
{
    const Qt::KeyboardModifiers modifiers
        = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(windowOf(w), Qt::Key(key), modifiers);
}

QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("keypad Enter");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    default:
        return QString::number(key);
    }
}

// --- What a player (or a screen reader) can tell about the window ------------------------------

QString nameOf(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("(nothing)");
}

QString platformLine(std::size_t randoms, std::size_t inputBoxes, std::size_t errorBoxes, int ends)
{
    return QStringLiteral("random numbers left %1, input boxes %2, error boxes %3, ends %4")
        .arg(randoms)
        .arg(inputBoxes)
        .arg(errorBoxes)
        .arg(ends);
}

// Every control's state as shown, the timer, the focus, the game's values and what the
// platform was asked for: anything an event could change.
QStringList everything(Form1Window& w, const ScriptedPlatform& platform)
{
    QStringList lines;
    for (const fx::FixtureControl& c : fx::controls()) {
        const QString name = c.index < 0 ? c.name : c.name + QString::number(c.index);
        auto* widget = w.findChild<QWidget*>(name);
        if (!widget) {
            lines << name + QStringLiteral(" missing");
            continue;
        }
        QString line = name + (widget->isHidden() ? " hidden" : " shown")
            + (widget->isEnabled() ? " enabled" : " disabled");
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            line += (button->isChecked() ? " checked" : "") + (" '" + button->text() + "'");
        if (auto* label = qobject_cast<QLabel*>(widget))
            line += " '" + label->text() + "'";
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            line += " '" + edit->text() + "'";
        if (auto* shape = qobject_cast<ShapeWidget*>(widget))
            line += QStringLiteral(" outline %1 %2")
                        .arg(shape->borderWidth())
                        .arg(shape->borderColour(), 8, 16, QLatin1Char('0'));
        if (qobject_cast<PictureWidget*>(widget))
            line += QStringLiteral(" width %1").arg(widget->width());
        lines << line;
    }
    const Module1& values = w.game().module();
    lines << QStringLiteral("timer %1").arg(w.timer().isActive() ? "running" : "stopped")
          << QStringLiteral("focus %1").arg(nameOf(w.focusWidget()))
          << QStringLiteral("ball %1, chosen %2, score %3")
                 .arg(values.BallPosition)
                 .arg(values.ChosenPosition)
                 .arg(values.Score)
          << platformLine(platform.randoms.size(), platform.prompts.size(),
                 platform.criticalBoxes.size(), platform.ends);
    return lines;
}

// The cursor the window system shows at a point: that of the widget the mouse is over, or of
// its nearest ancestor that sets one; the arrow where none does. Widgets transparent for the
// mouse (the shapes) are looked through, as for a click.
Qt::CursorShape cursorAt(Form1Window& w, QPoint point)
{
    QWidget* widget = w.childAt(point) ? w.childAt(point) : &w;
    for (; widget; widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_SetCursor))
            return widget->cursor().shape();
    }
    return Qt::ArrowCursor;
}

Qt::CursorShape pictureCursorInFixture()
{
    QString name;
    for (const auto& row : fx::root().value("controls").toArray()) {
        if (row.toObject().value("name").toString() == QLatin1String("Image1"))
            name = row.toObject().value("cursor").toString();
    }
    if (name == QLatin1String("no-drop"))
        return Qt::ForbiddenCursor;
    QTest::qFail(qPrintable("the fixture names a cursor this test does not know: " + name),
        __FILE__, __LINE__);
    return Qt::BlankCursor;
}

// --- The cheat's real boxes --------------------------------------------------------------------

// What the test saw of the boxes that came up while it waited, in the order they came.
struct SeenBoxes {
    QString inputTitle;
    QString inputPrompt;
    QString typed; // the field's text before OK or Cancel
    int inputs = 0;
    QString errorTitle;
    QString errorText;
    QMessageBox::Icon errorIcon = QMessageBox::NoIcon;
    QStringList errorButtons;
    int errors = 0;
    QStringList unexpected; // any other modal widget, closed by the test
};

// Answers every modal box that comes up while it lives: types text into the input box a
// character at a time and presses OK (or Cancel), and presses the error box's one button.
// Each box is handled once; it polls from the boxes' own event loops.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer(SeenBoxes& seen, QString text, bool ok)
        : seen_(seen), text_(std::move(text)), ok_(ok)
    {
        clock_.start();
        poll_.setInterval(modalPollMs);
        connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::handle);
        poll_.start();
    }

private:
    // Through the box's own window, where the window system delivers the click.
    static void clickInBox(QWidget* box, QWidget* button)
    {
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
            button->mapTo(box, button->rect().center()));
    }

    void handle()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal->property("answered").toBool()) {
            // A box that stays up once answered would keep the click, and the test, waiting.
            if (modal->property("answeredAt").toLongLong() + stuckBoxMs < clock_.elapsed()) {
                seen_.unexpected << QStringLiteral("%1 still open %2 ms after it was answered")
                                        .arg(modal->metaObject()->className())
                                        .arg(stuckBoxMs);
                modal->close();
            }
            return;
        }
        modal->setProperty("answered", true);
        modal->setProperty("answeredAt", clock_.elapsed());
        if (auto* input = qobject_cast<QInputDialog*>(modal))
            answer(input);
        else if (auto* error = qobject_cast<QMessageBox*>(modal))
            acknowledge(error);
        else {
            seen_.unexpected << modal->metaObject()->className();
            modal->close();
        }
    }

    void answer(QInputDialog* box)
    {
        ++seen_.inputs;
        seen_.inputTitle = box->windowTitle();
        seen_.inputPrompt = box->labelText();
        auto* field = box->findChild<QLineEdit*>();
        auto* buttons = box->findChild<QDialogButtonBox*>();
        QPushButton* close = buttons
            ? buttons->button(ok_ ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            : nullptr;
        if (!field || !close) {
            seen_.unexpected << QStringLiteral("an input box without its field or button");
            box->reject();
            return;
        }
        // Key by key, as typed: QTest::keyClicks cannot type the full-width digits.
        for (QChar ch : text_)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        seen_.typed = field->text();
        clickInBox(box, close);
    }

    void acknowledge(QMessageBox* box)
    {
        ++seen_.errors;
        seen_.errorTitle = box->windowTitle();
        seen_.errorText = box->text();
        seen_.errorIcon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen_.errorButtons << button->text();
        if (box->buttons().size() == 1)
            clickInBox(box, box->buttons().front());
        else
            box->reject();
    }

    SeenBoxes& seen_;
    QString text_;
    bool ok_;
    QTimer poll_;
    QElapsedTimer clock_;
};

// --- Bringing a game to a state ----------------------------------------------------------------

enum class State { Ready, Hopping, Stopped, Picked };

constexpr int ballColumn = 5;
constexpr int pickColumn = 2;

[[nodiscard]] bool reach(GameWindow& game, State state)
{
    Form1Window& w = game.window;
    drawAlways(game.platform, randomFor(ballColumn));
    if (state == State::Ready)
        return true;
    if (state == State::Hopping)
        return hopTo(game, ballColumn);
    clickOn(w, w.command(1));
    clickOn(w, w.command(2));
    if (w.timer().isActive() || !w.option(0)->isEnabled()) {
        QTest::qFail("set-up: Start and Stop did not stop the ball", __FILE__, __LINE__);
        return false;
    }
    if (state == State::Picked) {
        clickOn(w, w.option(pickColumn));
        if (!w.command(4)->isEnabled()) {
            QTest::qFail("set-up: the pick did not enable Vyhodnoť", __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

// The whole picture and the three patches, by the code that shows them, answered by script.
[[nodiscard]] bool showWholePicture(GameWindow& game)
{
    game.platform.answers = {fx::code("showAll").toStdString()};
    clickOn(game.window, game.window.command(5));
    return game.platform.answers.empty()
        && game.window.picture()->width() == fx::picturePixelWidth();
}

enum class Ending { Konec, Picture };
// What still reaches the window after the end.
enum class After { Clicks, Keys, Actions, Ticks };

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(After)

class PlayerTest : public QObject {
    Q_OBJECT
private slots:
    void typedAnswerIsTakenAsTyped_data();
    void typedAnswerIsTakenAsTyped();
    void pictureEndsTheGameOnlyOnAClickOnItsShownPart_data();
    void pictureEndsTheGameOnlyOnAClickOnItsShownPart();
    void pointerOverThePictureIsNoDrop_data();
    void pointerOverThePictureIsNoDrop();
    void arrowKeysMoveThePickByOneAndWrap_data();
    void arrowKeysMoveThePickByOneAndWrap();
    void spaceAndEnterOnEachControl_data();
    void spaceAndEnterOnEachControl();
    void disabledControlTakesNoKey_data();
    void disabledControlTakesNoKey();
    void nothingTakesEffectAfterTheEnd_data();
    void nothingTakesEffectAfterTheEnd();
};

// --- 1. Input to the letter ----------------------------------------------------------------------

void PlayerTest::typedAnswerIsTakenAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");           // else Cancel
    QTest::addColumn<bool>("wholeFirst");   // the whole picture and the patches shown before
    QTest::addColumn<bool>("taken");        // else the error box, and nothing changes
    QTest::addColumn<bool>("patches");      // shown afterwards, for a taken code
    QTest::addColumn<bool>("boxes");        // Text1 and Text2 shown afterwards
    QTest::addColumn<bool>("wholePicture"); // else width 0

    const auto refused = [](const char* name, const QString& text, bool ok, bool wholeFirst) {
        QTest::newRow(name) << text << ok << wholeFirst << false << false << false << false;
    };
    // Each of the fixture's answers that are no code, from a fresh game and from one with the
    // patches and the whole picture shown, where a "509" taken would hide the patches.
    for (const auto& value : fx::root().value("texts").toObject().value("notCodes").toArray()) {
        const QString text = value.toString();
        for (const bool wholeFirst : {false, true}) {
            QTest::addRow("%s, %s",
                text.isEmpty() ? "OK on an empty field" : qPrintable("'" + text + "' typed"),
                wholeFirst ? "the whole picture shown" : "fresh")
                << text << true << wholeFirst << false << false << false << false;
        }
    }
    refused("Cancel on 509, the whole picture shown", fx::code("hidePatches"), false, true);
    refused("Cancel on 381", fx::code("showBoxes"), false, false);
    refused("Cancel on 40404", fx::code("showAll"), false, false);
    refused("Cancel on an empty field", QString(), false, false);

    QTest::newRow("509 hides the patches")
        << fx::code("hidePatches") << true << true << true << false << false << true;
    QTest::newRow("381 shows the position boxes")
        << fx::code("showBoxes") << true << false << true << false << true << false;
    QTest::newRow("40404 shows the patches and the whole picture")
        << fx::code("showAll") << true << false << true << true << false << true;
}

void PlayerTest::typedAnswerIsTakenAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(bool, wholeFirst);
    QFETCH(bool, taken);

    GameWindow game;
    Form1Window& w = game.window;
    if (wholeFirst)
        QVERIFY2(showWholePicture(game), "set-up: the scripted 40404 did not show the picture");
    game.platform.realDialogs = true;
    // Where the click on Cheat puts it.
    w.command(5)->setFocus(Qt::MouseFocusReason);
    const QStringList before = everything(w, game.platform);
    const std::size_t prompts = game.platform.prompts.size();
    const std::size_t errors = game.platform.criticalBoxes.size();

    SeenBoxes seen;
    {
        BoxAnswerer answerer(seen, typed, ok);
        clickOn(w, w.command(5));
    }

    QVERIFY2(seen.unexpected.isEmpty(), qPrintable(seen.unexpected.join(QStringLiteral("; "))));
    QCOMPARE(seen.inputs, 1);
    QCOMPARE(seen.inputTitle, fx::text("cheatTitle"));
    QCOMPARE(seen.inputPrompt,
        fx::text("cheatPromptBefore") + QLatin1String(testContactAddress)
            + fx::text("cheatPromptAfter"));
    QCOMPARE(seen.typed, typed); // the typing reached the field letter for letter
    QVERIFY(!w.hasEnded());

    if (!taken) {
        const QString answer = QStringLiteral("'%1' (%2)").arg(typed, ok ? "OK" : "Cancel");
        QVERIFY2(seen.errors == 1,
            qPrintable(QString::number(seen.errors) + " error boxes for the answer " + answer));
        QCOMPARE(seen.errorTitle, fx::text("errorTitle"));
        QCOMPARE(seen.errorText, fx::text("errorText"));
        QCOMPARE(seen.errorIcon, QMessageBox::Critical);
        QCOMPARE(seen.errorButtons.size(), 1);
        // Nothing but the two boxes asked for.
        QStringList expected = before;
        expected.last() = platformLine(game.platform.randoms.size(), prompts + 1, errors + 1, 0);
        QCOMPARE(everything(w, game.platform), expected);
        return;
    }

    QFETCH(bool, patches);
    QFETCH(bool, boxes);
    QFETCH(bool, wholePicture);
    QVERIFY2(seen.errors == 0,
        qPrintable(QStringLiteral("the error box came up for the code '%1'").arg(typed)));
    for (const char* patch : {"Label6", "Label7", "Label8"})
        QVERIFY2(w.findChild<QLabel*>(QLatin1String(patch))->isVisible() == patches, patch);
    QCOMPARE(w.text(1)->isVisible(), boxes);
    QCOMPARE(w.text(2)->isVisible(), boxes);
    QCOMPARE(w.picture()->width(), wholePicture ? fx::picturePixelWidth() : 0);
    QCOMPARE(w.picture()->isVisible(), wholePicture);
    QCOMPARE(w.label(1)->text(), fx::text("firstScore"));
}

// --- 2. The mouse on the picture ---------------------------------------------------------------

void PlayerTest::pictureEndsTheGameOnlyOnAClickOnItsShownPart_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("whole"); // the whole picture and its patches, by the code
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("ends");

    const int shown = 2 * fx::pixelsPerPoint(); // two points
    const QPoint onShown = onPicture(shown / 2, 20);
    const QPoint alsoOnShown = onPicture(shown - 1, 200);
    const QPoint unrevealed = onPicture(shown + 3, 20); // inside Image1's design rectangle
    const QPoint farUnrevealed = onPicture(300, 150);
    const QPoint background = rectOf(QStringLiteral("Image1")).topLeft() - QPoint{20, 0};
    const QPoint wholeMiddle = onPicture(100, 100);

    QTest::newRow("click on the shown part") << 2 << false << onShown << onShown << true;
    QTest::newRow("press and release at two points of the shown part")
        << 2 << false << onShown << alsoOnShown << true;
    QTest::newRow("press on the shown part, release off it")
        << 2 << false << onShown << background << false;
    QTest::newRow("press on the shown part, release on its unrevealed part")
        << 2 << false << onShown << unrevealed << false;
    QTest::newRow("press off it, release on the shown part")
        << 2 << false << background << onShown << false;
    QTest::newRow("press on the unrevealed part, release on the shown part")
        << 2 << false << unrevealed << onShown << false;
    QTest::newRow("click on the unrevealed part, just right of the shown part")
        << 2 << false << unrevealed << unrevealed << false;
    QTest::newRow("click far into the unrevealed part")
        << 2 << false << farUnrevealed << farUnrevealed << false;
    QTest::newRow("width 0, click where it would be")
        << 0 << false << onPicture(5, 5) << onPicture(5, 5) << false;
    QTest::newRow("width 0, click in its middle")
        << 0 << false << farUnrevealed << farUnrevealed << false;
    for (const char* patch : {"Label6", "Label7", "Label8"}) {
        const QPoint middle = middleOf(QLatin1String(patch));
        QTest::addRow("whole picture, click on the patch %s", patch)
            << 0 << true << middle << middle << false;
    }
    QTest::newRow("whole picture, press on Label8, release on the picture")
        << 0 << true << middleOf(QStringLiteral("Label8")) << wholeMiddle << false;
    QTest::newRow("whole picture, click beside the patches")
        << 0 << true << wholeMiddle << wholeMiddle << true;
}

// A click is a press and a release on the same control: only that, on the part of the picture
// that shows, ends the program.
void PlayerTest::pictureEndsTheGameOnlyOnAClickOnItsShownPart()
{
    QFETCH(int, points);
    QFETCH(bool, whole);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, ends);

    GameWindow game;
    Form1Window& w = game.window;
    QVERIFY(winTurns(game, points));
    QCOMPARE(w.picture()->width(), points * fx::pixelsPerPoint());
    if (whole)
        QVERIFY2(showWholePicture(game), "set-up: the scripted 40404 did not show the picture");

    pressMoveRelease(w, press, release);

    QCOMPARE(game.platform.ends, ends ? 1 : 0);
    QCOMPARE(w.hasEnded(), ends);
    QCOMPARE(w.isVisible(), !ends);
    if (!ends) {
        // The game goes on: a new turn starts.
        clickOn(w, w.command(1));
        QVERIFY2(w.timer().isActive(), "Start after the press and release started no turn");
    }
}

// --- 3. The pointer ----------------------------------------------------------------------------

void PlayerTest::pointerOverThePictureIsNoDrop_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("overPicture"); // else the form's background

    const int shown = fx::pixelsPerPoint();
    QTest::newRow("one point, on the shown part") << 1 << false << onPicture(shown / 2, 30) << true;
    QTest::newRow("one point, beside the shown part")
        << 1 << false << onPicture(shown + 2, 30) << false;
    QTest::newRow("one point, left of the picture") << 1 << false << onPicture(-3, 30) << false;
    QTest::newRow("whole picture, its middle") << 0 << true << onPicture(150, 100) << true;
    QTest::newRow("whole picture, its bottom-right corner")
        << 0 << true
        << onPicture(fx::picturePixelWidth() - 1, rectOf(QStringLiteral("Image1")).height() - 1)
        << true;
    QTest::newRow("whole picture, just below it")
        << 0 << true << onPicture(150, rectOf(QStringLiteral("Image1")).height() + 2) << false;
    QTest::newRow("width 0, where it would be") << 0 << false << onPicture(10, 10) << false;
}

void PlayerTest::pointerOverThePictureIsNoDrop()
{
    QFETCH(int, points);
    QFETCH(bool, whole);
    QFETCH(QPoint, point);
    QFETCH(bool, overPicture);

    GameWindow game;
    Form1Window& w = game.window;
    QVERIFY(winTurns(game, points));
    if (whole)
        QVERIFY2(showWholePicture(game), "set-up: the scripted 40404 did not show the picture");
    QTest::mouseMove(windowOf(w), point);

    const Qt::CursorShape expected = overPicture ? pictureCursorInFixture() : Qt::ArrowCursor;
    QCOMPARE(cursorAt(w, point), expected);
    // What Qt hands the window system for the window, once the mouse has entered there.
    QCOMPARE(windowOf(w)->cursor().shape(), expected);
}

// --- 5. The keyboard -----------------------------------------------------------------------------

void PlayerTest::arrowKeysMoveThePickByOneAndWrap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("picked"); // from an option picked by a click, else one only focused
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    const int columns = fx::columns();
    for (const bool picked : {true, false}) {
        for (int from = 0; from < columns; ++from) {
            // Unpicked, the ends and the middle.
            if (!picked && from != 0 && from != columns / 2 && from != columns - 1)
                continue;
            for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
                const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
                const int to = (from + step + columns) % columns;
                const bool wraps = (step > 0 && from == columns - 1) || (step < 0 && from == 0);
                QTest::addRow("%s from Option1(%d)%s%s", qPrintable(keyName(key)), from,
                    picked ? " picked" : " focused, nothing picked", wraps ? ", wrapping" : "")
                    << from << picked << key << to;
            }
        }
    }
}

// From an option picked by a click (or only focused), each arrow moves the focus and the pick
// one option on (Right, Down) or back (Left, Up), round from the last to the first and back:
// one pick.
void PlayerTest::arrowKeysMoveThePickByOneAndWrap()
{
    QFETCH(int, from);
    QFETCH(bool, picked);
    QFETCH(int, key);
    QFETCH(int, to);

    GameWindow game;
    game.waitUntilActive();
    Form1Window& w = game.window;
    QVERIFY(reach(game, State::Stopped));
    if (picked) {
        clickOn(w, w.option(from));
        QCOMPARE(w.game().module().ChosenPosition, from);
    } else {
        w.option(from)->setFocus(Qt::TabFocusReason);
        QVERIFY(!w.command(4)->isEnabled());
    }
    QCOMPARE(nameOf(w.focusWidget()), w.option(from)->objectName());

    std::vector<std::unique_ptr<QSignalSpy>> picks;
    picks.reserve(std::size_t(fx::columns()));
    for (int column = 0; column < fx::columns(); ++column)
        picks.push_back(std::make_unique<QSignalSpy>(w.option(column), &QRadioButton::toggled));

    keyOnWindow(w, key);

    QCOMPARE(nameOf(w.focusWidget()), w.option(to)->objectName());
    QStringList checked;
    QStringList selections;
    for (int column = 0; column < fx::columns(); ++column) {
        if (w.option(column)->isChecked())
            checked << w.option(column)->objectName();
        for (const auto& signal : *picks[column])
            if (signal.at(0).toBool())
                selections << w.option(column)->objectName();
    }
    // Joined, so that a failure shows which were checked and selected.
    QCOMPARE(checked.join(QStringLiteral(", ")), w.option(to)->objectName());
    QCOMPARE(selections.join(QStringLiteral(", ")), w.option(to)->objectName());
    QCOMPARE(w.game().module().ChosenPosition, to);
    QVERIFY(w.command(4)->isEnabled());
}

void PlayerTest::spaceAndEnterOnEachControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("presses");

    struct Row {
        const char* control;
        State state; // one in which the control is enabled
    };
    const Row rows[]
        = {{"Command1", State::Ready}, {"Command2", State::Hopping}, {"Command3", State::Ready},
            {"Command4", State::Picked}, {"Command5", State::Ready}, {"Command6", State::Hopping}};
    // Space and Enter press a focused button, as on the other desktops and in the browser.
    for (const Row& row : rows) {
        for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::addRow("%s on %s", qPrintable(keyName(key)), row.control)
                << QString::fromLatin1(row.control) << row.state << key << true;
        }
    }
    // Space picks a focused option; Enter has nothing to press there.
    QTest::newRow("Space on Option1(3)")
        << "Option13" << State::Stopped << int(Qt::Key_Space) << true;
    QTest::newRow("Return on Option1(3)")
        << "Option13" << State::Stopped << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter on Option1(3)")
        << "Option13" << State::Stopped << int(Qt::Key_Enter) << false;
}

namespace {

// Whether the control's procedure has run, told by what it shows; the state is the one the
// control's row starts from.
bool hasActed(const QString& control, GameWindow& game)
{
    Form1Window& w = game.window;
    if (control == QLatin1String("Command1"))
        return w.timer().isActive() && w.command(2)->isEnabled();
    if (control == QLatin1String("Command2"))
        return !w.timer().isActive() && w.option(0)->isEnabled() && !w.command(1)->isEnabled();
    if (control == QLatin1String("Command3"))
        return game.platform.ends == 1 && !w.isVisible();
    if (control == QLatin1String("Command4"))
        return w.label(1)->text() != fx::text("firstScore")
            && (w.label(2)->isVisible() || w.label(3)->isVisible());
    if (control == QLatin1String("Command5"))
        return game.platform.prompts.size() == 1 && w.text(1)->isVisible();
    if (control == QLatin1String("Command6"))
        return w.label(9)->isVisible();
    if (control == QLatin1String("Option13"))
        return w.option(3)->isChecked() && w.game().module().ChosenPosition == 3
            && w.command(4)->isEnabled();
    QTest::qFail(qPrintable("no effect known for " + control), __FILE__, __LINE__);
    return false;
}

} // namespace

void PlayerTest::spaceAndEnterOnEachControl()
{
    QFETCH(QString, control);
    QFETCH(State, state);
    QFETCH(int, key);
    QFETCH(bool, presses);

    GameWindow game;
    game.waitUntilActive();
    Form1Window& w = game.window;
    QVERIFY(reach(game, state));
    game.platform.answers = {fx::code("showBoxes").toStdString()};
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY2(widget && widget->isEnabled(), qPrintable(control + " is not enabled"));
    widget->setFocus(Qt::TabFocusReason);
    QCOMPARE(nameOf(w.focusWidget()), control);
    QVERIFY2(!hasActed(control, game), "set-up: the control's effect shows before the key");
    const QStringList before = everything(w, game.platform);

    keyOnWindow(w, key);

    if (presses) {
        QVERIFY2(hasActed(control, game),
            qPrintable(keyName(key) + " on the focused " + control + " did not press it"));
    } else {
        QCOMPARE(everything(w, game.platform), before);
    }
}

void PlayerTest::disabledControlTakesNoKey_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<State>("state"); // one in which the control is disabled
    QTest::addColumn<int>("key");

    struct Row {
        const char* control;
        State state;
    };
    const Row rows[] = {{"Command1", State::Stopped}, {"Command2", State::Ready},
        {"Command4", State::Ready}, {"Command4", State::Stopped}, {"Option13", State::Ready}};
    for (const Row& row : rows) {
        for (const int key :
            {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Left}) {
            QTest::addRow("%s on %s, %s", qPrintable(keyName(key)), row.control,
                row.state == State::Ready ? "ready" : "stopped")
                << QString::fromLatin1(row.control) << row.state << key;
        }
    }
}

// A disabled control cannot have the focus, so the window never sends it a key; one sent to it
// all the same changes nothing.
void PlayerTest::disabledControlTakesNoKey()
{
    QFETCH(QString, control);
    QFETCH(State, state);
    QFETCH(int, key);

    GameWindow game;
    game.waitUntilActive();
    Form1Window& w = game.window;
    QVERIFY(reach(game, state));
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY(widget);
    QVERIFY2(!widget->isEnabled(), qPrintable(control + " is enabled"));
    widget->setFocus(Qt::TabFocusReason);
    QVERIFY2(w.focusWidget() != widget, qPrintable("the disabled " + control + " took the focus"));
    const QStringList before = everything(w, game.platform);

    QTest::keyClick(
        widget, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(everything(w, game.platform), before);
}

// --- 4. The form inert after the end -------------------------------------------------------------

void PlayerTest::nothingTakesEffectAfterTheEnd_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<State>("state");
    QTest::addColumn<After>("after");

    using std::pair;
    const std::array endings{
        pair{Ending::Konec, "Konec"}, pair{Ending::Picture, "a click on the picture"}};
    const std::array states{pair{State::Hopping, "hopping"}, pair{State::Stopped, "stopped"},
        pair{State::Picked, "picked"}};
    const std::array afters{pair{After::Clicks, "clicks"}, pair{After::Keys, "keys"},
        pair{After::Actions, "accessible actions"}, pair{After::Ticks, "the timer's time"}};
    for (const auto& [ending, endingName] : endings) {
        for (const auto& [state, stateName] : states) {
            for (const auto& [after, afterName] : afters) {
                QTest::addRow("%s, %s, then %s", endingName, stateName, afterName)
                    << ending << state << after;
            }
        }
    }
}

// The program ends at once: whatever still reaches the closed window, a click, a key, a tick or
// an accessible action, changes no control and no game value, and runs no procedure.
void PlayerTest::nothingTakesEffectAfterTheEnd()
{
    QFETCH(Ending, ending);
    QFETCH(State, state);
    QFETCH(After, after);

    GameWindow game;
    game.waitUntilActive();
    Form1Window& w = game.window;
    QVERIFY(winTurns(game, 1)); // so that the picture shows and can be clicked
    QVERIFY(reach(game, state));
    if (ending == Ending::Konec)
        clickOn(w, w.command(3));
    else
        clickAt(w, onPicture(fx::pixelsPerPoint() / 2, 10));
    QCOMPARE(game.platform.ends, 1);
    QVERIFY(!w.isVisible());
    QVERIFY2(!w.timer().isActive(), "the timer still runs after the end");
    const QStringList atEnd = everything(w, game.platform);

    QStringList controls;
    for (int n = 1; n <= 6; ++n)
        controls << QStringLiteral("Command%1").arg(n);
    for (int column = 0; column < fx::columns(); ++column)
        controls << QStringLiteral("Option1%1").arg(column);
    const int keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Right, Qt::Key_Left,
        Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab};

    switch (after) {
    case After::Clicks:
        // Where the controls and the picture were.
        for (const QString& name : controls)
            clickOn(w, w.findChild<QWidget*>(name));
        clickAt(w, onPicture(fx::pixelsPerPoint() / 2, 10));
        break;
    case After::Keys:
        // To the window, and to each control.
        for (const int key : keys)
            keyOnWindow(w, key);
        for (const QString& name : controls) {
            for (const int key : keys) {
                QTest::keyClick(w.findChild<QWidget*>(name), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            }
        }
        break;
    case After::Actions:
        // Press and Toggle on every control, as a screen reader or switch access that read the
        // actions while the window lived sends them: the ended window may offer none.
        for (const QString& name : controls) {
            QAccessibleInterface* accessible
                = QAccessible::queryAccessibleInterface(w.findChild<QWidget*>(name));
            QVERIFY2(accessible && accessible->actionInterface(),
                qPrintable(name + " has no accessible actions"));
            for (const QString& action : {QAccessibleActionInterface::pressAction(),
                     QAccessibleActionInterface::toggleAction()})
                accessible->actionInterface()->doAction(action);
        }
        break;
    case After::Ticks:
        break;
    }
    // A Press clicks a moment later; a running timer would tick meanwhile.
    QTest::qWait(std::max(pressDelayMs, 3 * fx::game().value("hopIntervalMs").toInt()));
    QCOMPARE(everything(w, game.platform), atEnd);
    QVERIFY(game.platform.faults.empty());
}

KUZMERKA_TEST_MAIN(PlayerTest)
#include "tst_player.moc"
