// The one rule of what the window takes, judged with no window at all: every front-end hands
// its events to design::Runtime, so a forged event refused here is refused on every toolkit.
#include "form1fixture.h"
#include "runtime.h"

#include <QTest>

#include <deque>
#include <functional>
#include <sstream>
#include <string>

using namespace kuzmerka;
using design::Event;
using design::Origin;
namespace fixture = kuzmerka::testing::fixture;

namespace {

// Random numbers and answers as a test scripts them; an unscripted call fails the test.
class Fixture : public Platform {
public:
    // Both queues are used from the front, so values must be pushed in the order in which the game
    // will ask for them.
    std::deque<float> randoms;
    std::deque<std::string> answers;
    std::function<void()> insideInputBox; // runs while the input box is open
    std::function<void()> insideErrorBox;
    // A call without a script still returns 0 or an empty answer and lets the game go on, so a
    // test has to compare this with an empty string to notice it.
    std::string unscripted;
    int ends = 0;

    float random() override
    {
        if (randoms.empty()) {
            unscripted += "random; ";
            return 0;
        }
        const float next = randoms.front();
        randoms.pop_front();
        return next;
    }
    std::string inputBox(const std::string& /*prompt*/, const std::string& /*title*/) override
    {
        // Runs before the answer is taken. A callback that queues answers of its own must
        // therefore leave this box's answer at the front.
        if (insideInputBox)
            insideInputBox();
        if (answers.empty()) {
            unscripted += "inputBox; ";
            return {};
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void criticalBox(const std::string& /*prompt*/, const std::string& /*title*/) override
    {
        if (insideErrorBox)
            insideErrorBox();
    }
    void end() override { ++ends; }
};

// Aims at the middle of a column, so that rounding cannot tip the ball into its neighbour: column
// 2 of 7 gives 2.5 / 7, about 0.357, which scales back to 2.5.
float randomFor(int column)
{
    return (static_cast<float>(column) + 0.5F) / columnCount;
}

// Every run-time property and value, so that a refused event is seen to change nothing.
std::string stateOf(const design::Runtime& runtime)
{
    const Form1Controls& c = runtime.controls();
    std::ostringstream out;
    for (const CommandButton* b :
        {&c.Command1, &c.Command2, &c.Command3, &c.Command4, &c.Command5, &c.Command6})
        out << b->Enabled;
    out << ' ' << c.Label1.Caption << ' ' << c.Label1.Visible << c.Label2.Visible
        << c.Label3.Visible << c.Label6.Visible << c.Label7.Visible << c.Label8.Visible
        << c.Label9.Visible << ' ';
    for (const OptionButton& o : c.Option1)
        out << o.Enabled << o.Value;
    out << ' ';
    // The slash and comma keep colour and width from running together, where two different states
    // could otherwise print the same digits.
    for (const Shape& s : c.Shape2)
        out << s.Visible << s.BorderColor << '/' << s.BorderWidth << ',';
    // BallPosition and Score are included because a change in them need not be visible on a
    // control.
    out << ' ' << c.Text1.Visible << c.Text1.Text << ' ' << c.Text2.Visible << c.Text2.Text << ' '
        << c.Timer1.Enabled << ' ' << c.Image1.Width << ' ' << runtime.module().BallPosition
        << runtime.module().Score << ' ' << runtime.ended();
    return out.str();
}

// Evaluated means one full turn won: Start is open again as in Ready, but one point's width of the
// picture is there to be clicked.
enum class State { Ready, Hopping, Stopped, Picked, Evaluated, Finished, Ended };

// Plays by taken events only, the ball always in column 2 and the pick 2.
void playTurn(design::Runtime& runtime, Fixture& platform, State upTo = State::Evaluated)
{
    // Raises an event that has to be taken for the turn to go on, and names the refused control in
    // the failure.
    const auto must = [&](Event event) {
        if (!runtime.raise(event).taken) {
            const std::string name(event.control);
            QFAIL(qPrintable(QString::fromStdString(name + " refused on the way")));
        }
    };
    must({"Command1"});
    // Returns before any tick, so a test that asks for Hopping gets a running timer and a ball
    // that has not yet moved in this turn.
    if (upTo == State::Hopping)
        return;
    platform.randoms.push_back(randomFor(2));
    must({"Timer1"});
    must({"Command2"});
    if (upTo == State::Stopped)
        return;
    // The same column as the scripted ball, so each full turn wins a point.
    must({"Option1", 2});
    if (upTo == State::Picked)
        return;
    must({"Command4"});
}

// Takes a freshly built runtime to the wanted state through load() and ordinary player events, so
// the state is one that play can produce.
void reach(design::Runtime& runtime, Fixture& platform, State state)
{
    runtime.load();
    switch (state) {
    case State::Ready:
        return;
    case State::Hopping:
    case State::Stopped:
    case State::Picked:
    case State::Evaluated:
        // The state doubles as the point to stop at; Evaluated matches none of the early returns
        // in playTurn(), so the turn runs to its end.
        playTurn(runtime, platform, state);
        return;
    case State::Finished:
        // Each turn adds one point to a score that starts at zero, so maxScore() turns reach the
        // win; the caption check then confirms it.
        for (int point = 0; point < fixture::maxScore(); ++point)
            playTurn(runtime, platform);
        QCOMPARE(QString::fromStdString(runtime.controls().Label1.Caption), fixture::text("max"));
        return;
    case State::Ended:
        QVERIFY(runtime.raise({"Command3"}).taken);
        return;
    }
}

} // namespace

// QtTest calls a slot's _data function first and then runs the slot once for each row. Each run
// builds its own Fixture and Runtime, so rows share no state and can be added or reordered freely.
class TestRule : public QObject {
    Q_OBJECT
private slots:
    void eachEventIsTakenOnlyWhereTheGameAllowsIt_data();
    void eachEventIsTakenOnlyWhereTheGameAllowsIt();
    void onlyTheTickReachesTheGameBehindABox_data();
    void onlyTheTickReachesTheGameBehindABox();
    void aCheatAnnouncesWhatItsCodeChanged_data();
    void aCheatAnnouncesWhatItsCodeChanged();
    void cheatsInARowAnnounceTheFixturesWords_data();
    void cheatsInARowAnnounceTheFixturesWords();
};

void TestRule::eachEventIsTakenOnlyWhereTheGameAllowsIt_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("control");
    // -1 for a control that is not part of an array; for Option1 it serves as an index out of
    // range.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fromTheForm");
    QTest::addColumn<bool>("taken");

    const auto row = [](const char* name, State state, const char* control, int index,
                         bool fromTheForm, bool taken) {
        QTest::newRow(name) << state << QString::fromLatin1(control) << index << fromTheForm
                            << taken;
    };
    row("ready: Start", State::Ready, "Command1", -1, false, true);
    row("ready: disabled Stop", State::Ready, "Command2", -1, false, false);
    row("ready: disabled Vyhodnoť", State::Ready, "Command4", -1, false, false);
    row("ready: stray tick", State::Ready, "Timer1", -1, false, false);
    row("ready: disabled option", State::Ready, "Option1", 3, false, false);
    // The picture has no width before the first point, so there is nothing to click; the evaluated
    // row below is its counterpart.
    row("ready: picture of width 0", State::Ready, "Image1", -1, false, false);
    row("ready: Konec", State::Ready, "Command3", -1, false, true);
    // Tried while hopping because the raised event must visibly change something: in the reference
    // model the help is shown from the beginning and Start hides it.
    row("hopping: ?", State::Hopping, "Command6", -1, false, true);
    row("ready: a patch", State::Ready, "Label6", -1, false, false);
    row("ready: a ball", State::Ready, "Shape2", 0, false, false);
    // An unknown control name must be refused like a disabled control.
    row("ready: no such command", State::Ready, "Command7", -1, false, false);
    row("hopping: tick", State::Hopping, "Timer1", -1, false, true);
    row("hopping: Stop", State::Hopping, "Command2", -1, false, true);
    row("hopping: option before Stop", State::Hopping, "Option1", 0, false, false);
    row("stopped: stray tick", State::Stopped, "Timer1", -1, false, false);
    row("stopped: disabled Start", State::Stopped, "Command1", -1, false, false);
    row("stopped: Vyhodnoť before a pick", State::Stopped, "Command4", -1, false, false);
    row("stopped: a pick", State::Stopped, "Option1", 0, false, true);
    // Differs from the row above only in its origin, so it is the origin alone that gets it
    // refused.
    row("stopped: the form's own write", State::Stopped, "Option1", 0, true, false);
    // Valid indices end at columnCount - 1, so this is the first one past them.
    row("stopped: option past the last", State::Stopped, "Option1", columnCount, false, false);
    row("stopped: option before the first", State::Stopped, "Option1", -1, false, false);
    // playTurn() has picked 2, so choosing 2 again is no new choice, while 1 in the next row is.
    row("picked: the picked option again", State::Picked, "Option1", 2, false, false);
    row("picked: another option", State::Picked, "Option1", 1, false, true);
    row("picked: Vyhodnoť", State::Picked, "Command4", -1, false, true);
    row("picked: Vyhodnoť from the form", State::Picked, "Command4", -1, true, false);
    row("evaluated: the picture shown", State::Evaluated, "Image1", -1, false, true);
    row("evaluated: an option", State::Evaluated, "Option1", 2, false, false);
    row("MAX: disabled Start", State::Finished, "Command1", -1, false, false);
    row("MAX: disabled Vyhodnoť", State::Finished, "Command4", -1, false, false);
    row("MAX: stray tick", State::Finished, "Timer1", -1, false, false);
    row("MAX: Cheat", State::Finished, "Command5", -1, false, true);
    row("MAX: the picture", State::Finished, "Image1", -1, false, true);
    row("ended: ?", State::Ended, "Command6", -1, false, false);
    row("ended: Cheat", State::Ended, "Command5", -1, false, false);
    row("ended: Start", State::Ended, "Command1", -1, false, false);
}

void TestRule::eachEventIsTakenOnlyWhereTheGameAllowsIt()
{
    QFETCH(State, state);
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(bool, fromTheForm);
    QFETCH(bool, taken);

    Fixture platform;
    design::Runtime runtime(platform, "kuzmerka@example.org");
    reach(runtime, platform, state);
    const std::string name = control.toStdString();
    const Event event{name, index, fromTheForm ? Origin::Form : Origin::Player};
    // Asked before anything is raised; raise() below must give the same verdict on the same state.
    QCOMPARE(runtime.takes(event), taken);

    // What is taken runs; what is refused leaves every property and value as it was.
    platform.randoms.push_back(randomFor(5));
    // With a number and an answer queued, an event wrongly let through would act on real values
    // and show up in the comparison.
    platform.answers.emplace_back("509");
    // Taken after takes() but before raise(), so that a difference can only come from the raised
    // event.
    const std::string before = stateOf(runtime);
    const int endsBefore = platform.ends;
    QCOMPARE(runtime.raise(event).taken, taken);
    if (!taken) {
        QCOMPARE(QString::fromStdString(stateOf(runtime)), QString::fromStdString(before));
        // The end of the program is requested through the platform, so it needs its own check
        // beside the controls.
        QCOMPARE(platform.ends, endsBefore);
    } else {
        // A taken event has to leave a trace in the state or in the count of ends. Cheat is
        // exempt, because a code may find nothing to change.
        QVERIFY2(stateOf(runtime) != before || platform.ends > endsBefore || name == "Command5",
            "a taken event ran no procedure");
    }
}

void TestRule::onlyTheTickReachesTheGameBehindABox_data()
{
    QTest::addColumn<bool>("errorBox");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("taken");

    // Every control is tried behind both boxes, which makes 2 times 7 rows.
    for (const bool errorBox : {false, true}) {
        const char* box = errorBox ? "error box" : "input box";
        const auto row = [&](const char* control, bool taken) {
            QTest::addRow("%s behind the %s", control, box)
                << errorBox << QString::fromLatin1(control) << taken;
        };
        row("Timer1", true);
        row("Command1", false);
        row("Command2", false);
        row("Command3", false);
        row("Command5", false);
        row("Command6", false);
        row("Image1", false);
    }
}

void TestRule::onlyTheTickReachesTheGameBehindABox()
{
    QFETCH(bool, errorBox);
    QFETCH(QString, control);
    QFETCH(bool, taken);

    Fixture platform;
    design::Runtime runtime(platform, "kuzmerka@example.org");
    // Start, Cheat, ?, Konec and the picture all act here, and the ball hops.
    reach(runtime, platform, State::Evaluated);
    // Start sets the timer running again, without which the tick behind the box would be refused
    // for a different reason.
    QVERIFY(runtime.raise({"Command1"}).taken);
    const std::string name = control.toStdString();
    // Compared with 1 at the end, which proves that the callback ran and that no second box
    // opened.
    int calls = 0;
    const auto behindTheBox = [&] {
        if (++calls > 1)
            return; // a cheat let in behind its own box would open it again, without end
        QVERIFY(runtime.boxOpen());
        platform.randoms.push_back(randomFor(4));
        // Goes to the back of the queue: behind the input box, the outer cheat's own answer is
        // still waiting at the front.
        platform.answers.emplace_back("509");
        const std::string before = stateOf(runtime);
        QCOMPARE(runtime.raise({name}).taken, taken);
        if (!taken)
            QCOMPARE(QString::fromStdString(stateOf(runtime)), QString::fromStdString(before));
        else
            QCOMPARE(runtime.module().BallPosition, 4);
        // A refused event leaves its number unused, and a leftover would be drawn by a later tick.
        platform.randoms.clear();
        // Removes the answer queued above and leaves the outer one in place for the box that is
        // still open.
        platform.answers.pop_back();
    };
    (errorBox ? platform.insideErrorBox : platform.insideInputBox) = behindTheBox;
    // A wrong code is what brings up the error box. For the input box the answer does not matter,
    // since no callback is set for an error box then.
    platform.answers.emplace_back(errorBox ? "wrong" : "");
    QVERIFY(runtime.raise({"Command5"}).taken);
    QCOMPARE(calls, 1);
    // The box must count as closed once the cheat is over, or later events would go on being
    // refused.
    QVERIFY(!runtime.boxOpen());
    QCOMPARE(platform.ends, 0);
    QCOMPARE(QString::fromStdString(platform.unscripted), QString());
}

void TestRule::aCheatAnnouncesWhatItsCodeChanged_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("said"); // empty: nothing
    const auto row = [](const char* name, const QString& code, const QString& said) {
        QTest::newRow(name) << code << said;
    };
    // With the first patch laid and part of the picture shown, 40404 lays the other two and
    // shows the rest: both changes, in one announcement.
    row("509 hides the patches", fixture::code("hidePatches"), fixture::cheatSaid("patchesHidden"));
    row("381 shows the boxes", fixture::code("showBoxes"), fixture::cheatSaid("boxesShown"));
    row("40404 shows the patches and the picture", fixture::code("showAll"),
        fixture::cheatSaid("patchesShown") + fixture::cheatJoiner()
            + fixture::cheatSaid("wholePicture"));
    // The beginning of 381, so a code that matches only in part must not pass as the whole.
    row("a wrong code", QStringLiteral("38"), QString());
    row("Cancel", QString(), QString());
}

void TestRule::aCheatAnnouncesWhatItsCodeChanged()
{
    QFETCH(QString, code);
    QFETCH(QString, said);

    Fixture platform;
    design::Runtime runtime(platform, "kuzmerka@example.org");
    // Five right turns lay the first patch; then the ball hops behind the boxes.
    reach(runtime, platform, State::Ready);
    // The first patch comes at 5 points, and each of these turns wins one.
    for (int point = 0; point < 5; ++point)
        playTurn(runtime, platform);
    // Confirms the starting point: without a patch on display, 509 would have nothing to hide.
    QVERIFY(runtime.controls().Label6.Visible);
    // The ball moves while the box is open, so the announcement must name the cheat's changes only
    // and not that hop.
    platform.insideInputBox = [&] {
        platform.randoms.push_back(randomFor(6));
        QVERIFY(runtime.raise({"Timer1"}).taken);
    };
    // The timer must be running before the cheat, or the tick inside the box would be refused.
    QVERIFY(runtime.raise({"Command1"}).taken);
    platform.answers.emplace_back(code.toStdString());
    const auto raised = runtime.raise({"Command5"});
    QVERIFY(raised.taken);
    QCOMPARE(QString::fromStdString(raised.announcement), said);
    QCOMPARE(QString::fromStdString(platform.unscripted), QString());
}

void TestRule::cheatsInARowAnnounceTheFixturesWords_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("said");
    // Rows are named after their codes, so a failure shows which sequence was typed.
    for (const auto& sequence : fixture::cheatSequences())
        QTest::newRow(qPrintable(sequence.codes.join(QLatin1String(", "))))
            << sequence.codes << sequence.said;
}

// From the window as Load leaves it, one code after another: a code that changes nothing on
// the display says nothing.
void TestRule::cheatsInARowAnnounceTheFixturesWords()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, said);

    Fixture platform;
    design::Runtime runtime(platform, "kuzmerka@example.org");
    reach(runtime, platform, State::Ready);
    QStringList announced;
    for (const QString& code : codes) {
        // Queued one at a time, just before the box that asks for it, so each code meets the state
        // left by the one before.
        platform.answers.emplace_back(code.toStdString());
        const auto raised = runtime.raise({"Command5"});
        QVERIFY(raised.taken);
        // Silent codes add no entry, so the expected list can be shorter than the list of codes.
        if (!raised.announcement.empty())
            announced << QString::fromStdString(raised.announcement);
    }
    QCOMPARE(announced, said);
    QCOMPARE(QString::fromStdString(platform.unscripted), QString());
}

// Runs on QCoreApplication, so the test needs neither a display nor a GUI platform plugin.
QTEST_GUILESS_MAIN(TestRule)
#include "tst_rule.moc"
