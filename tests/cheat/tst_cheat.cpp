// The Cheat button with scripted answers: which inputs are codes, what each code changes on
// the window, and that no input touches the score, the ball's column or the pick.
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "testmain.h"
#include "turns.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>

#include <array>
#include <string>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fixture = kuzmerka::testing::fixture;

namespace {

// The state prepare() plays a game into before the row's input is given.
enum class Setup {
    Fresh,
    FivePoints,        // the first patch shows, 85 px of the picture
    Finished,          // 20 points: all patches, the whole picture
    FinishedUncovered, // as Finished, then "509"
};

// What an input should do. The test applies it to the Shown taken before the click, so ErrorBox
// stands for a window that does not change.
enum class Effect { HidePatches, ShowPositions, ShowWholePicture, ErrorBox };

// The fixture's texts and numbers, as the game's strings and widths.
std::string fixtureText(const char* key)
{
    return fixture::text(key).toStdString();
}

std::string fixtureCode(const char* key)
{
    return fixture::code(key).toStdString();
}

// The address the window was given has to appear between the two halves of the prompt. This
// constant and those below are initialised dynamically at namespace scope, so the fixture has to
// be readable without relying on an application object.
const std::string expectedPrompt
    = fixtureText("cheatPromptBefore") + testContactAddress + fixtureText("cheatPromptAfter");
const float wholeWidthTwips = float(fixture::game().value("pictureWidth").toInt());
const float twipsPerPoint = float(fixture::game().value("twipsPerPoint").toInt());
const int twipsPerPixel = fixture::root().value("twipsPerPixel").toInt();

// What a cheat may change, read from the widgets and from the game's properties.
struct Shown {
    // Index i stands for Label(6 + i).
    std::array<bool, 3> patches{}; // Label6, Label7, Label8
    bool text1 = false;
    bool text2 = false;
    float widthTwips = 0;
    int widthPixels = 0;
    bool pictureVisible = false;

    bool operator==(const Shown&) const = default;
};

// isVisible() is true only while the window itself is shown too, so a window not yet shown would
// read as everything hidden. The width is taken both from the game's property and from the widget,
// which catches a property that changed without reaching the screen.
Shown shown(const Form1Window& window)
{
    Shown s;
    for (int i = 0; i < 3; ++i)
        s.patches[i] = window.label(6 + i)->isVisible();
    s.text1 = window.text(1)->isVisible();
    s.text2 = window.text(2)->isVisible();
    s.widthTwips = window.game().controls().Image1.Width;
    s.widthPixels = window.picture()->width();
    s.pictureVisible = window.picture()->isVisible();
    return s;
}

// The game's values and what shows of them.
struct Values {
    Module1 module;
    QString score;
    QString text1;
    QString text2;

    // Written out by hand over three fields of Module1; another field would have to be added here
    // before the tests notice a change in it.
    bool operator==(const Values& other) const
    {
        return module.BallPosition == other.module.BallPosition
            && module.ChosenPosition == other.module.ChosenPosition
            && module.Score == other.module.Score && score == other.score && text1 == other.text1
            && text2 == other.text2;
    }
};

Values values(const Form1Window& window)
{
    return {window.game().module(), window.label(1)->text(), window.text(1)->text(),
        window.text(2)->text()};
}

// QCOMPARE finds this overload by argument-dependent lookup and prints both sides with it when
// they differ. QTest::toString() allocates the string and Qt Test frees it.
char* toString(const Shown& s)
{
    const QString shown = QStringLiteral("patches %1%2%3 text1 %4 text2 %5 width %6 tw %7 px %8")
                              .arg(s.patches[0])
                              .arg(s.patches[1])
                              .arg(s.patches[2])
                              .arg(s.text1)
                              .arg(s.text2)
                              .arg(s.widthTwips)
                              .arg(s.widthPixels)
                              .arg(s.pictureVisible ? "shown" : "hidden");
    return QTest::toString(shown);
}

char* toString(const Values& v)
{
    const QString values = QStringLiteral("ball %1 pick %2 score %3 (%4) Text1 '%5' Text2 '%6'")
                               .arg(v.module.BallPosition)
                               .arg(v.module.ChosenPosition)
                               .arg(v.module.Score)
                               .arg(v.score, v.text1, v.text2);
    return QTest::toString(values);
}

// Leaves the position boxes as they were in s, since showing the picture must not touch them.
Shown withWholePicture(Shown s)
{
    s.patches = {true, true, true};
    s.widthTwips = wholeWidthTwips;
    // This division cuts while PictureWidget rounds; the two agree as long as the width leaves a
    // remainder of less than half a pixel.
    s.widthPixels = int(wholeWidthTwips) / twipsPerPixel;
    s.pictureVisible = true;
    return s;
}

// Returns false if the state was not reached, so the caller has to check the result before it
// trusts any snapshot.
bool prepare(GameWindow& game, Setup setup)
{
    bool ok = true;
    switch (setup) {
    case Setup::Fresh:
        break;
    case Setup::FivePoints:
        ok = winTurns(game, 5);
        break;
    case Setup::Finished:
        ok = winTurns(game, fixture::maxScore());
        break;
    case Setup::FinishedUncovered:
        ok = winTurns(game, fixture::maxScore());
        // The patches are hidden through the real button, and Label8 being gone afterwards proves
        // that the code was taken.
        game.platform.answers = {fixtureCode("hidePatches")};
        click(game.window.command(5));
        ok = ok && !game.window.label(8)->isVisible();
        break;
    }
    // Forgets the boxes the setup itself brought up. Without this, FinishedUncovered would leave
    // one prompt behind and the test's count of exactly one would see two.
    game.platform.prompts.clear();
    game.platform.criticalBoxes.clear();
    return ok;
}

// Replaces the scripted answers instead of adding to them, so an answer left from an earlier step
// cannot be used up here.
void cheat(GameWindow& game, const std::string& answer)
{
    game.platform.answers = {answer};
    click(game.window.command(5));
}

} // namespace

// addColumn() and QFETCH need the enums as metatypes, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Effect)

class CheatTest : public QObject {
    Q_OBJECT
private slots:
    void inputActsOrBringsTheErrorBox_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("answered"); // false: Cancel
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Effect>("effect");

        // Adds a row whose box is answered with OK; Cancel needs answered to be false and is
        // therefore added directly.
        const auto add
            = [](const char* name, Setup setup, const QByteArray& answer, Effect effect) {
                  QTest::newRow(name) << setup << true << answer << effect;
              };
        add("509 hides the patches", Setup::FivePoints, "509", Effect::HidePatches);
        add("381 shows the position boxes", Setup::FivePoints, "381", Effect::ShowPositions);
        add("40404 shows patches and picture", Setup::FivePoints, "40404",
            Effect::ShowWholePicture);
        add("40404 before any point", Setup::Fresh, "40404", Effect::ShowWholePicture);
        add("OK on an empty field", Setup::FivePoints, "", Effect::ErrorBox);
        QTest::newRow("Cancel") << Setup::FivePoints << false << QByteArray() << Effect::ErrorBox;
        add("leading space", Setup::FivePoints, " 509", Effect::ErrorBox);
        add("trailing space", Setup::FivePoints, "509 ", Effect::ErrorBox);
        add("letter O for a zero", Setup::FivePoints, "5O9", Effect::ErrorBox);
        // Starts with the patches hidden. After plain Finished the patches and the whole picture
        // already show, so 40404 would change nothing and the check that the row shows a change
        // would fail.
        add("40404 when finished", Setup::FinishedUncovered, "40404", Effect::ShowWholePicture);
        add("509 when finished", Setup::Finished, "509", Effect::HidePatches);
        add("381 when finished", Setup::Finished, "381", Effect::ShowPositions);
        add("wrong code when finished", Setup::Finished, "4040", Effect::ErrorBox);
        // Five characters of code and 99,995 more fours. A comparison that looked only at the
        // start of the answer would accept it.
        add("100,000 characters starting with a code", Setup::FivePoints,
            QByteArray("40404").append(QByteArray(100'000 - 5, '4')), Effect::ErrorBox);
        add("code and a newline", Setup::FivePoints, "509\n", Effect::ErrorBox);
        add("tab and a code", Setup::FivePoints, "\t381", Effect::ErrorBox);
        // The explicit length 4 keeps the NUL. Built from the bare literal, the array would end
        // before it and hold "509", a real code.
        add("code and a NUL", Setup::FivePoints, QByteArray("509\0", 4), Effect::ErrorBox);
        // The literal is split because a hex escape takes in every hex digit that follows; joined
        // up, the digits of 40404 would become part of the escape.
        add("escape and a code", Setup::FivePoints,
            "\x1b"
            "40404",
            Effect::ErrorBox);
        // This row and the next spell 509 and 381 in other scripts' digits, so a game that
        // compared numeric values instead of characters would fail them.
        add("fullwidth digits", Setup::FivePoints, "５０９", Effect::ErrorBox);
        add("Arabic-Indic digits", Setup::FivePoints, "٣٨١", Effect::ErrorBox);
        add("Cyrillic", Setup::FivePoints, "чит", Effect::ErrorBox);
        // And every input the fixture lists as no code, from a fresh game.
        const QJsonArray notCodes
            = fixture::root().value("texts").toObject().value("notCodes").toArray();
        // A missing or misspelt key gives an empty array, and the loop would then silently add no
        // rows.
        QVERIFY(!notCodes.isEmpty());
        for (const auto& notACode : notCodes) {
            const QByteArray typed = notACode.toString().toUtf8();
            QTest::addRow("not a code: '%s'", typed.constData())
                << Setup::Fresh << true << typed << Effect::ErrorBox;
        }
    }

    void inputActsOrBringsTheErrorBox()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, answered);
        QFETCH(QByteArray, answer);
        QFETCH(Effect, effect);

        GameWindow game;
        QVERIFY(prepare(game, setup));
        const Shown before = shown(game.window);
        const Values valuesBefore = values(game.window);

        // Cancel answers "", as the real box does.
        game.platform.answers = {answered ? std::string(answer.constData(), answer.size()) : ""};
        click(game.window.command(5));

        QCOMPARE(game.platform.prompts.size(), 1u);
        QCOMPARE(game.platform.prompts[0].first, expectedPrompt);
        QCOMPARE(game.platform.prompts[0].second, fixtureText("cheatTitle"));

        // Starting from the state before the click means that whatever the effect does not name
        // must stay as it was.
        Shown expected = before;
        switch (effect) {
        case Effect::HidePatches:
            expected.patches = {false, false, false};
            break;
        case Effect::ShowPositions:
            expected.text1 = expected.text2 = true;
            break;
        case Effect::ShowWholePicture:
            expected = withWholePicture(before);
            break;
        case Effect::ErrorBox:
            break;
        }
        QCOMPARE(shown(game.window), expected);
        // Guards against a row that passes without testing anything, such as a code given when its
        // effect already shows.
        QVERIFY2(effect == Effect::ErrorBox || expected != before, "the row shows no change");

        if (effect == Effect::ErrorBox) {
            QCOMPARE(game.platform.criticalBoxes.size(), 1u);
            QCOMPARE(game.platform.criticalBoxes[0].first, fixtureText("errorText"));
            QCOMPARE(game.platform.criticalBoxes[0].second, fixtureText("errorTitle"));
        } else {
            QVERIFY(game.platform.criticalBoxes.empty());
        }
        // Also compares the texts of the position boxes, which hold values even while the boxes
        // are hidden.
        QCOMPARE(values(game.window), valuesBefore);
        QCOMPARE(game.platform.ends, 0);
    }

    // What every test here relies on: a Cheat the test did not answer fails it, and the game
    // takes it as Cancel.
    void unansweredCheatFailsTheTest()
    {
        GameWindow game;
        // The mark applies to the next check to run, which is the one that fails while the box is
        // asked for an answer, so it has to be set before the click. Continue lets the checks
        // below still run.
        QEXPECT_FAIL("", "the input box asks for an answer the test did not script", Continue);
        click(game.window.command(5));
        // True either way, so that a call that did not fail shows as XPASS.
        QCOMPARE(game.platform.prompts.size(), 1u);
        QCOMPARE(game.platform.faults.size(), 1u);
        QCOMPARE(QString::fromStdString(game.platform.faults.front()),
            QStringLiteral("unscripted cheat answer: the test scripted too few input box answers"));
        QCOMPARE(game.platform.criticalBoxes.size(), 1u);
    }

    // The position boxes give away the pick and the ball's column as they were last set.
    void positionBoxesShowPickAndBall()
    {
        // The ball lands in column 6 with 2 picked. The two numbers differ so that swapped boxes
        // would show.
        GameWindow game;
        QVERIFY(playTurn(game, 6, 2));
        cheat(game, "381");
        QCOMPARE(game.window.text(1)->text(), QStringLiteral("2"));
        QCOMPARE(game.window.text(2)->text(), QStringLiteral("6"));
    }

    // A win sets the width from the score, while a loss leaves it alone. For "LW" the loss takes
    // the score to -1 with the picture still whole, then the win brings it to 0 and the width to
    // 0, which hides the picture.
    void wholePictureBeforeAnyPointFallsBack_data()
    {
        QTest::addColumn<QString>("turns"); // W won, L lost, in order
        QTest::addColumn<int>("score");
        QTest::addColumn<float>("widthTwips");

        QTest::newRow("a first point") << "W" << 1 << twipsPerPoint;
        QTest::newRow("a first loss keeps the width") << "L" << -1 << wholeWidthTwips;
        QTest::newRow("back to zero") << "LW" << 0 << 0.0f;
        QTest::newRow("two points") << "WW" << 2 << 2 * twipsPerPoint;
    }

    void wholePictureBeforeAnyPointFallsBack()
    {
        QFETCH(QString, turns);
        QFETCH(int, score);
        QFETCH(float, widthTwips);

        GameWindow game;
        cheat(game, "40404");
        // Built on an empty Shown, so this also checks that the position boxes are still hidden.
        QCOMPARE(shown(game.window), withWholePicture(Shown{}));

        for (QChar turn : turns) {
            if (turn == u'W')
                QVERIFY(winTurns(game, 1));
            else
                QVERIFY(loseTurn(game));
        }
        QCOMPARE(game.window.game().module().Score, score);
        QCOMPARE(game.window.game().controls().Image1.Width, widthTwips);
        QCOMPARE(game.window.picture()->width(), int(widthTwips) / twipsPerPixel);
        QCOMPARE(game.window.picture()->isVisible(), widthTwips > 0);
        // Play never hides a patch the cheat has shown.
        for (int number : {6, 7, 8})
            QVERIFY(game.window.label(number)->isVisible());
    }

    void patchesHideAndWholePictureStaysAfterWholePicture()
    {
        // The order matters: 40404 shows patches and picture together, and 509 must then take back
        // only the patches.
        GameWindow game;
        cheat(game, "40404");
        cheat(game, "509");
        Shown expected = withWholePicture(Shown{});
        expected.patches = {false, false, false};
        QCOMPARE(shown(game.window), expected);
        QVERIFY(game.platform.criticalBoxes.empty());
    }

    void positionBoxFollowsEveryTick()
    {
        // Declared before the game so that it outlives the window, whose timer writes into it
        // through the lambda below.
        QStringList atTicks;
        GameWindow game;
        click(game.window.command(1)); // Start
        cheat(game, "381");
        QVERIFY(game.window.text(2)->isVisible());
        QVERIFY(game.window.timer().isActive());

        // Takes in both end columns, 0 and 6, and a repeated 2, which must be recorded as a tick
        // of its own.
        const QStringList columns{"3", "0", "6", "2", "2", "5", "1"};
        for (const QString& column : columns)
            game.platform.randoms.push_back(randomFor(column.toInt()));
        // Slots run in the order they were connected, so this one reads the text after the
        // window's own handler has set it for the same tick.
        connect(&game.window.timer(), &QTimer::timeout, &game.window,
            [&] { atTicks << game.window.text(2)->text(); });
        // qWaitFor() runs the event loop, which lets the timer fire, and gives up after five
        // seconds by default; seven ticks have to fit in that time.
        QVERIFY(QTest::qWaitFor([&] { return atTicks.size() >= columns.size(); }));
        click(game.window.command(2)); // Stop

        // More ticks may come before Stop takes effect, so only the first seven, those with
        // scripted numbers, are compared.
        QCOMPARE(atTicks.mid(0, columns.size()), columns);
        QVERIFY(game.window.text(2)->isVisible());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
KUZMERKA_TEST_MAIN(CheatTest)
#include "tst_cheat.moc"
