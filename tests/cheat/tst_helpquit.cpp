// "?" in every state of a turn; "Konec" and a click on the shown picture end the program,
// after which no tick or click reaches the game; patches and an unshown picture never end it.
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "testmain.h"
#include "turns.h"

#include <QLabel>
#include <QObject>
#include <QWindow>

#include <string>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fx = kuzmerka::testing::fixture;

namespace {

// Picked is reached through Stopped, which is reached through Hopping; AfterTurn and Finished are
// reached by winning whole turns.
enum class State { Fresh, Hopping, Stopped, Picked, AfterTurn, Finished };
enum class Ending { Konec, Picture };

constexpr int ballColumn = 3;

// Brings the game to a state by playing it there. It starts from a game between turns, fresh or
// with turns already won, and adds to the score it finds: Fresh leaves won points alone, so a row
// with one point and Fresh keeps that point. False means a step did not take, and callers wrap it
// in QVERIFY.
bool reach(GameWindow& game, State state)
{
    switch (state) {
    case State::Fresh:
        return true;
    case State::Hopping:
        return hopTo(game, ballColumn);
    case State::Stopped:
        if (!hopTo(game, ballColumn))
            return false;
        click(game.window.command(2));
        // Drops the scripted draws still queued, so that none of them carries over into what the
        // test does next.
        game.platform.randoms.clear();
        return true;
    case State::Picked:
        if (!reach(game, State::Stopped))
            return false;
        click(game.window.option(ballColumn));
        // The enabled button shows that the game took the pick; a click on an option that was
        // refused would otherwise pass unnoticed.
        return game.window.command(4)->isEnabled();
    case State::AfterTurn:
        return winTurns(game, 1);
    case State::Finished:
        // Wins the full score on top of what is there, so the rows that ask for Finished come with
        // 0 points.
        return winTurns(game, fx::maxScore());
    }
    return false;
}

// The game's side of everything a stray event after the end could change.
struct GameState {
    // Both members are held by value, so a snapshot stays as it was while the game goes on.
    Module1 module;
    Form1Controls controls;

    // Compares field by field, and a field counts just when it is named here: one added to the
    // game must be added here too before a stray change to it can fail a test.
    bool operator==(const GameState& other) const
    {
        const auto& a = controls;
        const auto& b = other.controls;
        bool same = module.BallPosition == other.module.BallPosition
            && module.ChosenPosition == other.module.ChosenPosition
            && module.Score == other.module.Score && a.Timer1.Enabled == b.Timer1.Enabled
            && a.Command1.Enabled == b.Command1.Enabled && a.Command2.Enabled == b.Command2.Enabled
            && a.Command4.Enabled == b.Command4.Enabled && a.Label2.Visible == b.Label2.Visible
            && a.Label3.Visible == b.Label3.Visible && a.Label9.Visible == b.Label9.Visible
            && a.Text2.Text == b.Text2.Text && a.Image1.Width == b.Image1.Width;
        for (int i = 0; i < columnCount; ++i)
            same = same && a.Shape2[i].Visible == b.Shape2[i].Visible
                && a.Option1[i].Enabled == b.Option1[i].Enabled;
        return same;
    }
};

GameState gameState(const Form1Window& window)
{
    return {window.game().module(), window.game().controls()};
}

// What "?" must leave as it was.
struct TurnState {
    // Read from the widgets and the window's timer, unlike GameState, which reads the game's own
    // values. The ball is left out because a tick may move it while "?" is clicked.
    bool timerActive;
    std::array<bool, 6> commandsEnabled;
    std::array<bool, columnCount> optionsEnabled;
    QString score;

    bool operator==(const TurnState&) const = default;
};

TurnState turnState(const Form1Window& window)
{
    TurnState s{window.timer().isActive(), {}, {}, window.label(1)->text()};
    // Commands are numbered from 1 and the array from 0, so Command6 lands at index 5.
    for (int n = 1; n <= 6; ++n)
        s.commandsEnabled[n - 1] = window.command(n)->isEnabled();
    for (int i = 0; i < columnCount; ++i)
        s.optionsEnabled[i] = window.option(i)->isEnabled();
    return s;
}

// A click at a point of the window, delivered to whatever the window system finds there.
void clickAt(GameWindow& game, QPoint point)
{
    // Sent to the native window and not to a widget, so Qt looks up the widget under the point. A
    // click aimed straight at the picture would hit it even where a patch covers it or its width
    // is 0.
    QTest::mouseClick(game.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
}

// Window pixels, from the fixture: the picture's top-left corner, its whole size, the
// patches' middles.
QPoint pictureCorner()
{
    return fx::control(QStringLiteral("Image1")).pixels().topLeft();
}

QPoint insidePictureCorner()
{
    // Ten pixels in both ways, which must stay less than the width that one point uncovers, or the
    // one-point rows would miss the picture.
    return pictureCorner() + QPoint{10, 10};
}

QSize pictureSize()
{
    return fx::control(QStringLiteral("Image1")).pixels().size();
}

QPoint middleOf(const char* patch)
{
    return fx::control(QLatin1String(patch)).pixels().center();
}

std::string wholePictureCode()
{
    // A key missing from the fixture gives an empty string here and no error; the test would then
    // type an empty answer.
    return fx::root()
        .value("texts")
        .toObject()
        .value("codes")
        .toObject()
        .value("showAll")
        .toString()
        .toStdString();
}

} // namespace

// Lets QTest carry the enums through addColumn and QFETCH; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Ending)

class HelpQuitTest : public QObject {
    Q_OBJECT
private slots:
    void helpShowsInEveryState_data()
    {
        QTest::addColumn<State>("state");
        QTest::newRow("fresh, the rule already shows") << State::Fresh;
        QTest::newRow("hopping") << State::Hopping;
        QTest::newRow("stopped") << State::Stopped;
        QTest::newRow("picked") << State::Picked;
        QTest::newRow("after a turn") << State::AfterTurn;
        QTest::newRow("finished") << State::Finished;
    }

    void helpShowsInEveryState()
    {
        QFETCH(State, state);
        GameWindow game;
        QVERIFY(reach(game, state));
        // The rule is hidden in every state but the fresh one, so finding it shown after the click
        // proves that "?" showed it.
        QCOMPARE(game.window.label(9)->isVisible(), state == State::Fresh);
        const TurnState before = turnState(game.window);
        const Module1 module = game.window.game().module();

        click(game.window.command(6)); // ?

        QVERIFY(game.window.label(9)->isVisible());
        QVERIFY(turnState(game.window) == before);
        QCOMPARE(game.window.game().module().Score, module.Score);
        QCOMPARE(game.window.game().module().ChosenPosition, module.ChosenPosition);
        if (state == State::Hopping) {
            // Created after the click, so it counts just the ticks that come while the rule is
            // shown; the rule must outlast at least one.
            QSignalSpy ticks(&game.window.timer(), &QTimer::timeout);
            QVERIFY(QTest::qWaitFor([&] { return ticks.count() > 0; }));
            QVERIFY(game.window.label(9)->isVisible());
        } else {
            // With the timer stopped nothing may move the ball, so here its position can be
            // compared exactly.
            QCOMPARE(game.window.game().module().BallPosition, module.BallPosition);
        }
        QVERIFY(!game.window.hasEnded());
    }

    void endsAndTakesNoFurtherEvent_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("points"); // won before reaching the state
        QTest::addColumn<Ending>("ending");

        QTest::newRow("Konec, fresh") << State::Fresh << 0 << Ending::Konec;
        QTest::newRow("Konec, hopping") << State::Hopping << 0 << Ending::Konec;
        QTest::newRow("Konec, picked") << State::Picked << 0 << Ending::Konec;
        QTest::newRow("Konec, finished") << State::Finished << 0 << Ending::Konec;
        // The picture needs some width to be clicked, hence points in the picture rows; Finished
        // brings its own.
        QTest::newRow("picture, one point") << State::Fresh << 1 << Ending::Picture;
        QTest::newRow("picture, hopping") << State::Hopping << 2 << Ending::Picture;
        QTest::newRow("picture, finished") << State::Finished << 0 << Ending::Picture;
    }

    void endsAndTakesNoFurtherEvent()
    {
        QFETCH(State, state);
        QFETCH(int, points);
        QFETCH(Ending, ending);

        GameWindow game;
        // Turns are won first, because reach may leave a turn under way, and winTurns plays whole
        // turns.
        QVERIFY(winTurns(game, points));
        QVERIFY(reach(game, state));
        // Makes the hidden window further down a result of the ending and not of a window that
        // never showed.
        QVERIFY(game.window.isVisible());

        if (ending == Ending::Konec)
            click(game.window.command(3));
        else
            clickAt(game, insidePictureCorner());

        QCOMPARE(game.platform.ends, 1);
        QVERIFY(game.window.hasEnded());
        QVERIFY(!game.window.isVisible());
        QVERIFY(!game.window.timer().isActive());

        // Events that were already on their way when the program ended.
        const GameState atEnd = gameState(game.window);
        // Scripts column 4, next to the column 3 where reach leaves the ball, so a tick that got
        // through would both move the ball and use up a draw. The full count of draws below shows
        // that none did.
        drawAlways(game.platform, randomFor(ballColumn + 1));
        // Called from code, since the hidden window gets no mouse clicks. Konec comes last, and a
        // second ending would raise the count of ends to 2.
        for (int n : {1, 2, 4, 6, 3})
            game.window.command(n)->click();
        game.window.option(ballColumn)->click();
        // Emitted directly, which skips the hit test and leaves it to the receiver to refuse the
        // click.
        emit game.window.picture()->clicked();
        // Three intervals give a timer that was still running time to fire.
        QTest::qWait(3 * hopIntervalMs);

        QVERIFY(gameState(game.window) == atEnd);
        QCOMPARE(game.platform.randoms.size(), scriptedTickCount);
        QVERIFY(!game.window.timer().isActive());
        QCOMPARE(game.platform.ends, 1);
    }

    void pictureClickEndsOnlyOnItsShownPart_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("wholePicture"); // "40404" first
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("ends");

        const QPoint corner = pictureCorner();
        const QSize size = pictureSize();
        QTest::newRow("width 0, its corner") << 0 << false << insidePictureCorner() << false;
        QTest::newRow("width 0, its middle")
            << 0 << false << corner + QPoint{size.width() / 2, size.height() / 2} << false;
        QTest::newRow("one point, on the shown part")
            << 1 << false << insidePictureCorner() << true;
        // Columns count from 0, so the last one shown is pixelsPerPoint() - 1, while
        // pixelsPerPoint() + 1 lies past the edge.
        QTest::newRow("one point, its last column")
            << 1 << false << corner + QPoint{fx::pixelsPerPoint() - 1, 10} << true;
        QTest::newRow("one point, beside the shown part")
            << 1 << false << corner + QPoint{fx::pixelsPerPoint() + 1, 10} << false;
        // The patches lie over the picture, so the click lands on the patch and the picture behind
        // it gets nothing.
        QTest::newRow("whole picture, Label6") << 0 << true << middleOf("Label6") << false;
        QTest::newRow("whole picture, Label7") << 0 << true << middleOf("Label7") << false;
        QTest::newRow("whole picture, Label8") << 0 << true << middleOf("Label8") << false;
        QTest::newRow("whole picture, beside the patches")
            << 0 << true << insidePictureCorner() << true;
        QTest::newRow("whole picture, bottom right")
            << 0 << true << corner + QPoint{size.width() - 2, size.height() - 2} << true;
    }

    void pictureClickEndsOnlyOnItsShownPart()
    {
        QFETCH(int, points);
        QFETCH(bool, wholePicture);
        QFETCH(QPoint, point);
        QFETCH(bool, ends);

        GameWindow game;
        QVERIFY(winTurns(game, points));
        if (wholePicture) {
            // Queued before the click, because the cheat asks for its answer while the click is
            // still being handled.
            game.platform.answers = {wholePictureCode()};
            click(game.window.command(5));
        }
        clickAt(game, point);

        QCOMPARE(game.window.hasEnded(), ends);
        QCOMPARE(game.platform.ends, ends ? 1 : 0);
        QCOMPARE(game.window.isVisible(), !ends);
        // A click that does not end the program must leave the game playable: Start still has to
        // set the timer going.
        if (!ends) {
            // The window still plays.
            click(game.window.command(1));
            QVERIFY(game.window.timer().isActive());
        }
    }
};

KUZMERKA_TEST_MAIN(HelpQuitTest)
#include "tst_helpquit.moc"
