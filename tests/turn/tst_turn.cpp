// A turn on the real window: its states and transitions, Start while the ball hops, the
// scoring and its rewards, two picks in one turn, and the random column.
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "qtplatform.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cmath>
#include <limits>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fixture = kuzmerka::testing::fixture;

namespace {

// Both markers are negative, so neither can be taken for a column: observe checks for 0 or more
// before it uses the result as an index.
constexpr int noColumn = -1;
constexpr int severalColumns = -2;
// A ball's outline in the fixture: "evaluatedBall" or "hoppingBall".
quint32 outlineColour(const char* ball)
{
    return fixture::colourValue(
        fixture::game().value(QLatin1String(ball)).toObject().value("borderColour").toString());
}

int outlineWidth(const char* ball)
{
    return fixture::game().value(QLatin1String(ball)).toObject().value("borderWidth").toInt();
}

int lastColumn()
{
    return fixture::columns() - 1;
}
// The float next to 1 on the way to 0. It serves as a number to draw and as the value unitFromBits
// must give when every bit is set.
const float largestBelowOne = std::nextafter(1.0f, 0.0f);

// The only one of the columns for which the widget test holds, noColumn or severalColumns.
template <typename Widget, typename Test>
int onlyColumn(const ColumnArray<Widget*>& widgets, Test test)
{
    // The first match stores its index, and a further match turns that into severalColumns, which
    // later matches keep. With matches in columns 2 and 5, found goes -1, 2, -2.
    int found = noColumn;
    for (int i = 0; i < columnCount; ++i) {
        if (test(widgets[i]))
            found = found == noColumn ? i : severalColumns;
    }
    return found;
}

// Everything a click could change: every widget's state, the timer and the game's values.
QStringList snapshot(const Form1Window& w)
{
    // Two snapshots are compared line by line, so they have to come from the same window, whose
    // children are listed in the same order both times.
    QStringList lines;
    for (const QWidget* widget : w.findChildren<QWidget*>()) {
        // isHidden reads the widget's own flag, whereas isVisible also depends on its parents
        // being shown.
        QString line = widget->objectName() + (widget->isEnabled() ? " enabled" : " disabled")
            + (widget->isHidden() ? " hidden" : " shown") + QStringLiteral(" width ")
            + QString::number(widget->width());
        // QAbstractButton is the base of push buttons and radio buttons alike, so this one cast
        // covers the commands and the options.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            line += button->isChecked() ? " checked" : "";
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            line += " text " + label->text();
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            line += " text " + edit->text();
        if (const auto* shape = qobject_cast<const ShapeWidget*>(widget))
            line += QStringLiteral(" border %1 %2")
                        .arg(shape->borderColour(), 0, 16)
                        .arg(shape->borderWidth());
        lines << line;
    }
    // The timer goes in as running or not. Its remaining time is left out, because that falls by
    // itself and would make two snapshots differ when nothing was clicked.
    const Module1& values = w.game().module();
    lines << QStringLiteral("timer %1").arg(w.timer().isActive())
          << QStringLiteral("game %1 %2 %3")
                 .arg(values.BallPosition)
                 .arg(values.ChosenPosition)
                 .arg(values.Score);
    return lines;
}

// The states of a turn, each reached with real clicks and real ticks that draw column 3.
enum class State { Ready, Evaluated, Hopping, Stopped, Picked, PickedAt19, Finished };

// The two columns must differ: evaluating from State::Picked is then a wrong turn, with the
// selection in 5 and the ball in 3, and a test can tell one from the other.
constexpr int hoppingColumn = 3;
constexpr int pickedColumn = 5;
// No tick in the whole game: the ball stays where Load put it.
int finishedColumn()
{
    return fixture::game().value("firstBallColumn").toInt();
}

// Expects a freshly loaded game, as the two states near the end count right turns from a score of
// 0. Evaluated and Picked are built on Stopped by recursion. False means that a tick did not come
// or put the ball in another column.
bool reach(GameWindow& game, State state)
{
    Form1Window& w = game.window;
    // Done for every state, even those reached without waiting: the action that follows may start
    // the timer, and a tick without a scripted number is recorded as a fault.
    drawAlways(game.platform, randomFor(hoppingColumn));
    switch (state) {
    case State::Ready:
        return true;
    case State::Evaluated:
        if (!reach(game, State::Stopped))
            return false;
        // The pick is the ball's own column, so this turn is right and leaves the score at 1 and
        // Label3 shown, which the test of Start while hopping relies on.
        click(w.option(hoppingColumn));
        click(w.command(4));
        return true;
    case State::Hopping:
        return hopTo(game, hoppingColumn);
    case State::Stopped:
        if (!hopTo(game, hoppingColumn))
            return false;
        click(w.command(2));
        return true;
    case State::Picked:
        if (!reach(game, State::Stopped))
            return false;
        // A wrong pick, as the ball was hidden in hoppingColumn.
        click(w.option(pickedColumn));
        return true;
    case State::PickedAt19:
        // Starts at 1 and so plays one turn fewer than the maximum: with 20, 19 right turns. The
        // clicks below then take the next turn as far as its pick.
        for (int turn = 1; turn < fixture::maxScore(); ++turn)
            playTurnWithoutTick(game, true);
        click(w.command(1));
        click(w.command(2));
        // Reads where the ball stands, so that the pending pick is right and one click on Vyhodnoť
        // reaches the maximum.
        click(w.option(w.game().module().BallPosition));
        return true;
    case State::Finished:
        // Starts at 0, so that the last of these turns is the one that reaches the maximum.
        for (int turn = 0; turn < fixture::maxScore(); ++turn)
            playTurnWithoutTick(game, true);
        return true;
    }
    // Not reached for the enumerators above; it gives the function a result on every path.
    return false;
}

// Timer stands for waiting until a real tick has been handled; the others are mouse clicks.
enum class Control { Start, Stop, Evaluate, Option, Timer };

// perform reads column for Option alone and random for Timer alone. clickOn, pick and tickDrawing
// fill in the fields their control needs and leave the rest at the defaults.
struct Action {
    Control control = Control::Start;
    int column = noColumn; // the option clicked
    float random = 0;      // the number a tick draws
};

Action clickOn(Control control)
{
    return {control};
}
Action pick(int column)
{
    return {Control::Option, column};
}
Action tickDrawing(float random)
{
    return {Control::Timer, noColumn, random};
}

// True says that the action was carried out, not that it had an effect: a click on a disabled
// button counts too, which is what the inert rows need. A tick that does not come in time gives
// false.
bool perform(GameWindow& game, const Action& action)
{
    Form1Window& w = game.window;
    switch (action.control) {
    case Control::Start:
        click(w.command(1));
        return true;
    case Control::Stop:
        click(w.command(2));
        return true;
    case Control::Evaluate:
        click(w.command(4));
        return true;
    case Control::Option:
        click(w.option(action.column));
        return true;
    case Control::Timer:
        // Replaces the numbers left over from reach, which would otherwise put the ball in
        // hoppingColumn again.
        drawAlways(game.platform, action.random);
        return waitForTick(w);
    }
    return false;
}

// What the player sees of a turn's state.
struct View {
    // The defaults describe a window with nothing enabled, selected or shown, so each expected
    // view below names only what differs from that.
    bool start = false;
    bool stop = false;
    bool evaluate = false;
    bool options = false;
    int selected = noColumn;
    bool timer = false;
    int ball = noColumn; // the one ball shown
    // Stays false unless exactly one ball is shown.
    bool highlighted = false;
};

View observe(const Form1Window& w)
{
    View view;
    view.start = w.command(1)->isEnabled();
    view.stop = w.command(2)->isEnabled();
    view.evaluate = w.command(4)->isEnabled();
    ColumnArray<QRadioButton*> options;
    ColumnArray<ShapeWidget*> balls;
    int enabledOptions = 0;
    for (int i = 0; i < columnCount; ++i) {
        options[i] = w.option(i);
        balls[i] = w.ball(i);
        // Adds 0 or 1, so the sum is the number of enabled options.
        enabledOptions += options[i]->isEnabled();
    }
    // All seven or none: a mixture shows as a state no row expects.
    view.options = enabledOptions == columnCount;
    // With three of seven enabled, options is false just as it is with none. The mixture is
    // therefore reported through selected, as -2, a value that no expected view holds.
    if (enabledOptions != 0 && enabledOptions != columnCount)
        view.selected = severalColumns;
    else
        view.selected = onlyColumn(options, [](QRadioButton* o) { return o->isChecked(); });
    view.timer = w.timer().isActive();
    view.ball = onlyColumn(balls, [](ShapeWidget* b) { return !b->isHidden(); });
    // Keeps noColumn and severalColumns from being used as an index into balls.
    if (view.ball >= 0)
        view.highlighted = balls[view.ball]->borderColour() == outlineColour("evaluatedBall");
    return view;
}

constexpr View readyView{.start = true};
// Hopping before the first tick: after Start from the ready state no ball is shown yet. Once a
// ball has been shown, hopping(ball) is the view to expect.
constexpr View hoppingView{.start = true, .stop = true, .timer = true};
// No ball here, since Stop hides it and Vyhodnoť brings it back.
constexpr View stoppedView{.stop = true, .options = true};

constexpr View hopping(int ball)
{
    return {.start = true, .stop = true, .timer = true, .ball = ball};
}
constexpr View picked(int column)
{
    return {.stop = true, .evaluate = true, .options = true, .selected = column};
}
// The two columns are separate because a wrong turn leaves them apart: evaluated(5, 3) is a pick
// of 5 with the ball in 3.
constexpr View evaluated(int selected, int ball)
{
    return {.start = true, .selected = selected, .ball = ball, .highlighted = true};
}
// Unlike evaluated, Start is off as well. Each turn on the way was picked right with the ball in
// its first column, so selection and ball agree.
View finishedView()
{
    return {.selected = finishedColumn(), .ball = finishedColumn(), .highlighted = true};
}

} // namespace

// Lets Qt Test carry these types through addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and after the complete types.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(View)

using Patches = std::array<bool, 3>; // Label6, Label7, Label8
// The alias is needed: the comma in std::array<bool, 3> would split the type into two macro
// arguments.
Q_DECLARE_METATYPE(Patches)

class TurnTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data, fills the table from
    // that first, and then calls the test once for each row.
    void transitions_data();
    void transitions();
    void startWhileHoppingKeepsTheIntervalAndClearsAgain();
    void scoring_data();
    void scoring();
    void secondPickOfATurnCounts_data();
    void secondPickOfATurnCounts();
    void unscriptedTickFailsTheTest();
    void columnForAnyNumber_data();
    void columnForAnyNumber();
    void unitFromBitsStaysBelowOne_data();
    void unitFromBitsStaysBelowOne();
    void realGeneratorFillsEveryColumnEvenly();
};

void TurnTest::transitions_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Action>("action");
    QTest::addColumn<View>("expected");
    QTest::addColumn<bool>("inert"); // the action changes nothing at all

    const auto row = [](const char* name, State state, Action action, View expected, bool inert) {
        // The values must follow the order and the types of the columns added above, as Qt Test
        // checks each one against its column.
        QTest::newRow(name) << state << action << expected << inert;
    };
    using enum State;
    using enum Control;

    // State and Control share no enumerator, which lets both be used unqualified here. A name
    // added to both would be ambiguous.
    row("ready: Start hops", Ready, clickOn(Start), hoppingView, false);
    row("ready: Stop is disabled", Ready, clickOn(Stop), readyView, true);
    row("ready: Vyhodnoť is disabled", Ready, clickOn(Evaluate), readyView, true);
    row("ready: options are disabled", Ready, pick(2), readyView, true);

    const View finished = finishedView();
    const View afterTurn = evaluated(hoppingColumn, hoppingColumn);
    // The ball stays where it was until the next tick, but gets the hopping outline back, and the
    // selection is cleared.
    row("evaluated: Start hops, unselects and resets the ball", Evaluated, clickOn(Start),
        hopping(hoppingColumn), false);
    row("evaluated: Stop is disabled", Evaluated, clickOn(Stop), afterTurn, true);
    row("evaluated: Vyhodnoť is disabled", Evaluated, clickOn(Evaluate), afterTurn, true);
    row("evaluated: options are disabled", Evaluated, pick(4), afterTurn, true);

    // Goes from column 3 to 5, so the row shows that the old ball was hidden as well as the new
    // one shown: two balls would read as severalColumns.
    row("hopping: a tick moves the ball", Hopping, tickDrawing(randomFor(5)), hopping(5), false);
    row("hopping: a tick may draw the same column", Hopping, tickDrawing(randomFor(hoppingColumn)),
        hopping(hoppingColumn), false);
    row("hopping: the largest number below 1 draws the last column", Hopping,
        tickDrawing(largestBelowOne), hopping(lastColumn()), false);
    // Multiplying 1 by the seven columns would give 7, one past the last column, 6.
    row("hopping: a generator returning 1 still draws the last column", Hopping, tickDrawing(1.0f),
        hopping(lastColumn()), false);
    // Covers the view alone; startWhileHoppingKeepsTheIntervalAndClearsAgain looks at the interval
    // and the labels.
    row("hopping: Start again keeps hopping", Hopping, clickOn(Start), hopping(hoppingColumn),
        false);
    row("hopping: Stop hides the ball", Hopping, clickOn(Stop), stoppedView, false);
    // Can be inert although the timer runs: reach has scripted later ticks to draw column 3, where
    // the ball already is.
    row("hopping: options are disabled", Hopping, pick(1), hopping(hoppingColumn), true);
    row("hopping: Vyhodnoť is disabled", Hopping, clickOn(Evaluate), hopping(hoppingColumn), true);

    row("stopped: a pick", Stopped, pick(4), picked(4), false);
    row("stopped: Stop again", Stopped, clickOn(Stop), stoppedView, true);
    row("stopped: Start is disabled", Stopped, clickOn(Start), stoppedView, true);
    row("stopped: Vyhodnoť is disabled", Stopped, clickOn(Evaluate), stoppedView, true);

    row("picked: another pick replaces it", Picked, pick(2), picked(2), false);
    row("picked: the same pick again", Picked, pick(pickedColumn), picked(pickedColumn), true);
    row("picked: Stop again", Picked, clickOn(Stop), picked(pickedColumn), true);
    row("picked: Start is disabled", Picked, clickOn(Start), picked(pickedColumn), true);
    // The wrong pick stays selected in column 5 while the ball appears in column 3.
    row("picked: Vyhodnoť shows the ball", Picked, clickOn(Evaluate),
        evaluated(pickedColumn, hoppingColumn), false);
    row("picked at 19: a right Vyhodnoť finishes", PickedAt19, clickOn(Evaluate), finished, false);

    row("finished: Start is disabled", Finished, clickOn(Start), finished, true);
    row("finished: Stop is disabled", Finished, clickOn(Stop), finished, true);
    row("finished: Vyhodnoť is disabled", Finished, clickOn(Evaluate), finished, true);
    row("finished: options are disabled", Finished, pick(0), finished, true);
}

void TurnTest::transitions()
{
    QFETCH(State, state);
    QFETCH(Action, action);
    QFETCH(View, expected);
    QFETCH(bool, inert);

    GameWindow game;
    QVERIFY(reach(game, state));
    // Taken after reach and before the action, so that a difference can come from the action
    // alone.
    const QStringList before = snapshot(game.window);
    QVERIFY(perform(game, action));
    const View seen = observe(game.window);

    QCOMPARE(seen.start, expected.start);
    QCOMPARE(seen.stop, expected.stop);
    QCOMPARE(seen.evaluate, expected.evaluate);
    QCOMPARE(seen.options, expected.options);
    QCOMPARE(seen.selected, expected.selected);
    QCOMPARE(seen.timer, expected.timer);
    QCOMPARE(seen.ball, expected.ball);
    // highlighted is checked in this block, by the colour and the width of the outline. The
    // comparison of ball above has already made sure that this ball is the one shown.
    if (expected.ball != noColumn) {
        const ShapeWidget* ball = game.window.ball(expected.ball);
        const char* outline = expected.highlighted ? "evaluatedBall" : "hoppingBall";
        QCOMPARE(ball->borderColour(), outlineColour(outline));
        QCOMPARE(ball->borderWidth(), outlineWidth(outline));
    }
    // A tick also writes its column into the second text box. Every row with a tick expects a
    // ball, so expected.ball is a real column here.
    if (action.control == Control::Timer)
        QCOMPARE(game.window.text(2)->text(), QString::number(expected.ball));
    // Reaches further than the view, to the score, the label texts and the widths, so a disabled
    // button that still scored would be caught.
    if (inert)
        QCOMPARE(snapshot(game.window), before);
}

void TurnTest::startWhileHoppingKeepsTheIntervalAndClearsAgain()
{
    GameWindow game;
    Form1Window& w = game.window;
    QVERIFY(reach(game, State::Evaluated));
    // A precondition: the check at the end that Label3 is hidden would mean little if it had never
    // been shown.
    QVERIFY(w.label(3)->isVisible());
    click(w.command(1));
    // Has to follow the first Start, so that hiding the rule text is left to the second one.
    click(w.command(6)); // "?" brings the rule text back while the ball hops
    QVERIFY(w.label(9)->isVisible());

    // Waiting for a tick puts the test at the beginning of an interval, with nearly all of it
    // still to run.
    QVERIFY(waitForTick(w));
    // Without the event loop no tick can come; the interval runs on.
    const int intervalMs = fixture::game().value("hopIntervalMs").toInt();
    QCOMPARE(w.timer().interval(), intervalMs);
    // Long enough to tell a running interval from a restarted one: 300 ms, for example, would give
    // a sleep of 200 and leave at most 100, while a restart would jump back to about 300.
    const int sleepMs = intervalMs * 2 / 3;
    QTest::qSleep(sleepMs);
    const int remaining = w.timer().remainingTime();
    QVERIFY(remaining <= intervalMs - sleepMs);

    click(w.command(1));
    QVERIFY(w.timer().isActive());
    // Reads the remaining time separately from the check below, so the two may differ slightly.
    const QString left = QStringLiteral("the interval restarted: %1 ms left, %2 before Start")
                             .arg(w.timer().remainingTime())
                             .arg(remaining);
    QVERIFY2(w.timer().remainingTime() <= remaining, qPrintable(left));
    QVERIFY(!w.label(9)->isVisible());
    QVERIFY(!w.label(2)->isVisible());
    QVERIFY(!w.label(3)->isVisible());
    QCOMPARE(observe(w).selected, noColumn);
    QCOMPARE(w.ball(hoppingColumn)->borderColour(), outlineColour("hoppingBall"));
    // An active timer might still not fire; this shows that the ball goes on hopping after the
    // second Start.
    QVERIFY(waitForTick(w));
}

void TurnTest::scoring_data()
{
    // R a right pick, W a wrong one, H the code that hides the patches ("509").
    QTest::addColumn<QString>("turns");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Patches>("patches");
    // Never negative: below a score of 0 the rows expect 0 points and a hidden picture.
    QTest::addColumn<int>("points"); // how much of the picture shows
    QTest::addColumn<bool>("right"); // SPRÁVNĚ, else ŠPATNĚ

    const auto row = [](const char* name, const QString& turns, const QString& caption,
                         Patches patches, int points, bool right) {
        // caption, patches and points describe the window after the whole string of turns, and
        // right describes the last turn.
        QTest::newRow(name) << turns << caption << patches << points << right;
    };
    // Repeats the letter: rights(3) is "RRR".
    const auto rights = [](int count) { return QString(count, QLatin1Char('R')); };
    constexpr std::array none{false, false, false};
    constexpr std::array first{true, false, false};
    constexpr std::array two{true, true, false};
    constexpr std::array all{true, true, true};

    row("first pick wrong", "W", "-1", none, 0, false);
    row("from -1 back to 0", "WR", "0", none, 0, true);
    row("from 1 down to 0", "RW", "0", none, 0, false);
    // Goes further below 0 than the maximum lies above it, so a lower limit of the same size would
    // show.
    row("falls without limit", QString(25, QLatin1Char('W')), "-25", none, 0, false);
    row("first point", "R", "1", none, 1, true);
    row("4 up to 5", rights(5), "5", first, 5, true);
    row("past 5 the patch stays", rights(6), "6", first, 6, true);
    row("6 down to 5", rights(6) + "W", "5", first, 5, false);
    // At 6 the code hides the patches, and the wrong turn back to 5 has to show the first one
    // again.
    row("6 down to 5 shows a hidden patch again", rights(6) + "HW", "5", first, 5, false);
    row("8", rights(8), "8", two, 8, true);
    // Just the patch belonging to 8 comes back. The first one, hidden by the code too, stays
    // hidden because the score did not land on 5.
    row("9 down to 8 shows a hidden patch again", rights(9) + "HW", "8", {false, true, false}, 8,
        false);
    row("14 reaches into the last patch's area", rights(14), "14", two, 14, true);
    row("15", rights(15), "15", all, 15, true);
    row("16 down to 15 shows a hidden patch again", rights(16) + "HW", "15", {false, false, true},
        15, false);
    // At the maximum the score label shows a text from the fixture instead of a number.
    const QString max = fixture::text("max");
    row("19 up to 20", rights(20), max, all, 20, true);
    // From -3, 23 right turns lead to 20, which passes 5, 8 and 15 and so shows all three patches.
    row("20 after a fall below 0", "WWW" + rights(23), max, all, 20, true);
}

void TurnTest::scoring()
{
    QFETCH(QString, turns);
    QFETCH(QString, caption);
    QFETCH(Patches, patches);
    QFETCH(int, points);
    QFETCH(bool, right);

    GameWindow game;
    Form1Window& w = game.window;
    // A stray tick could only draw the column the ball already stands in.
    drawAlways(game.platform, randomFor(w.game().module().BallPosition));
    for (const QChar turn : turns) {
        if (turn == QLatin1Char('H')) {
            // Queued before the click, because the answer is asked for while the click is being
            // handled.
            game.platform.answers.emplace_back("509");
            click(w.command(5));
            // Makes sure the code has worked, so that a patch seen at the end was brought back by
            // a later turn.
            QVERIFY(
                !w.label(6)->isVisible() && !w.label(7)->isVisible() && !w.label(8)->isVisible());
        } else {
            playTurnWithoutTick(game, turn == QLatin1Char('R'));
        }
    }

    QCOMPARE(w.label(1)->text(), caption);
    QCOMPARE(w.label(6)->isVisible(), patches[0]);
    QCOMPARE(w.label(7)->isVisible(), patches[1]);
    QCOMPARE(w.label(8)->isVisible(), patches[2]);
    const QJsonObject rates = fixture::game();
    // The width is kept in twips and drawn in pixels, and the fixture has a rate per point for
    // each, so both are checked.
    QCOMPARE(w.picture()->widthTwips(), float(points * rates.value("twipsPerPoint").toInt()));
    QCOMPARE(w.picture()->width(), points * rates.value("pixelsPerPoint").toInt());
    QCOMPARE(w.picture()->isVisible(), points > 0);
    QCOMPARE(w.label(3)->isVisible(), right);
    QCOMPARE(w.label(2)->isVisible(), !right);
    QCOMPARE(w.command(1)->isEnabled(), caption != fixture::text("max"));
}

void TurnTest::secondPickOfATurnCounts_data()
{
    QTest::addColumn<int>("firstPick");
    QTest::addColumn<int>("secondPick");
    QTest::addColumn<QString>("caption");

    // Must be the column that secondPickOfATurnCounts passes to hopTo.
    constexpr int ball = 4;
    // From a score of 0, counting the first pick would give 1, and counting both would give 0.
    QTest::newRow("right, then wrong") << ball << 0 << QStringLiteral("-1");
    QTest::newRow("wrong, then right") << 6 << ball << QStringLiteral("1");
}

void TurnTest::secondPickOfATurnCounts()
{
    QFETCH(int, firstPick);
    QFETCH(int, secondPick);
    QFETCH(QString, caption);

    GameWindow game;
    Form1Window& w = game.window;
    QVERIFY(hopTo(game, 4));
    click(w.command(2));
    click(w.option(firstPick));
    QCOMPARE(w.text(1)->text(), QString::number(firstPick));
    click(w.option(secondPick));
    QCOMPARE(w.text(1)->text(), QString::number(secondPick));
    click(w.command(4));
    QCOMPARE(w.label(1)->text(), caption);
    QCOMPARE(observe(w).selected, secondPick);
}

// What every test here relies on: a tick the test did not script fails it, once, and puts the
// ball in the first column instead of a random one.
void TurnTest::unscriptedTickFailsTheTest()
{
    GameWindow game;
    click(game.window.command(1));
    // Covers a single failure, the one the first tick reports. If the second tick reported too,
    // nothing would expect it and the test would fail.
    QEXPECT_FAIL("", "the tick draws a number the test did not script", Continue);
    QVERIFY(waitForTick(game.window));
    QVERIFY(waitForTick(game.window)); // a second such tick is not reported again
    QCOMPARE(game.platform.faults.size(), 1u);
    QCOMPARE(QString::fromStdString(game.platform.faults.front()),
        QStringLiteral("unscripted random number: the test scripted too few ticks"));
    QCOMPARE(game.window.game().module().BallPosition, 0);
}

void TurnTest::columnForAnyNumber_data()
{
    QTest::addColumn<float>("random");
    QTest::addColumn<int>("column");

    constexpr float infinity = std::numeric_limits<float>::infinity();
    const float oneSeventh = 1.0f / columnCount; // rounds up, just above a seventh
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("the smallest number above 0") << std::numeric_limits<float>::denorm_min() << 0;
    // Seven times this stays below 1, so column 0 ends here and the next row begins column 1.
    QTest::newRow("just below a seventh") << std::nextafter(oneSeventh, 0.0f) << 0;
    QTest::newRow("a seventh") << oneSeventh << 1;
    // 0.5 times 7 is 3.5, and the fraction is dropped.
    QTest::newRow("0.5") << 0.5f << 3;
    QTest::newRow("the largest number below 1") << largestBelowOne << lastColumn();
    QTest::newRow("1") << 1.0f << lastColumn();
    QTest::newRow("1000") << 1000.0f << lastColumn();
    QTest::newRow("infinity") << infinity << lastColumn();
    QTest::newRow("-0") << -0.0f << 0;
    // Rounding down would give -1 here, which is no column.
    QTest::newRow("just below 0") << -std::numeric_limits<float>::denorm_min() << 0;
    QTest::newRow("-1") << -1.0f << 0;
    QTest::newRow("minus infinity") << -infinity << 0;
    // NaN fails every ordered comparison, so a plain range check can let it through, and
    // converting it to an int is undefined in C++.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
}

void TurnTest::columnForAnyNumber()
{
    QFETCH(float, random);
    QFETCH(int, column);
    QCOMPARE(columnFor(random), column);
}

void TurnTest::unitFromBitsStaysBelowOne_data()
{
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<float>("unit");

    QTest::newRow("no bit") << quint32{0} << 0.0f;
    // A float holds 24 significant bits, so 8 of the 32 have to go.
    QTest::newRow("only the low bits, which are dropped") << quint32{0xFF} << 0.0f;
    QTest::newRow("the top bit") << quint32{0x80000000} << 0.5f;
    // The upper 24 bits give (2^24 - 1) / 2^24, the largest float below 1. Converting all 32 bits
    // would round up to 1.
    QTest::newRow("every bit") << quint32{0xFFFFFFFF} << largestBelowOne;
}

void TurnTest::unitFromBitsStaysBelowOne()
{
    QFETCH(quint32, bits);
    QFETCH(float, unit);
    QCOMPARE(unitFromBits(bits), unit);
    // Not covered by the line above: QCOMPARE compares floats approximately and would accept 1 in
    // place of the largest number below it.
    QVERIFY(unitFromBits(bits) < 1.0f);
}

void TurnTest::realGeneratorFillsEveryColumnEvenly()
{
    // 10,000 expected per column; 1,000 away is more than ten standard deviations.
    constexpr int draws = 70'000;
    // The standard deviation is the square root of 70,000 × 1/7 × 6/7, about 93.
    constexpr int fewest = 9'000;
    constexpr int most = 11'000;

    ScriptedPlatform platform;
    platform.realGenerator = true; // a broken opt-in would put every draw in one column
    // The game runs without a window or a timer and tick is called directly, so 70,000 draws need
    // no waiting.
    Form1 game(platform, testContactAddress);
    game.load();
    game.start();
    std::array<int, columnCount> counts{};
    for (int draw = 0; draw < draws; ++draw) {
        game.tick();
        // at throws for a column outside the array, where plain indexing would write past its end.
        ++counts.at(game.module().BallPosition);
    }
    for (int column = 0; column < columnCount; ++column) {
        QVERIFY2(counts[column] >= fewest && counts[column] <= most,
            qPrintable(
                QStringLiteral("column %1 came up %2 times").arg(column).arg(counts[column])));
    }
    // No draw fell back on the scripted numbers, which are empty here.
    QVERIFY(platform.faults.empty());
}

KUZMERKA_TEST_MAIN(TurnTest)
#include "tst_turn.moc"
