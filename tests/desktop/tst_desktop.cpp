// The window for a player who cannot see it or has no mouse: what a screen reader is told
// about the controls, and the game played with Tab, Space and the arrow keys.
#include "form1fixture.h"
#include "gamewindow.h"
#include "testmain.h"
#include "turns.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fixture = kuzmerka::testing::fixture;

namespace {

constexpr int ballColumn = 4;

// A control's accessible interface; a control without one ends the run, naming it, rather
// than crashing on the first use.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("%s has no accessible interface", qPrintable(object->objectName()));
    return interface;
}

QString nameOf(QObject* object)
{
    return accessible(object)->text(QAccessible::Name);
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), Qt::Key(key), modifiers);
}

// A fresh game whose ball, once it hops, always lands in ballColumn; the window is active,
// so that the keyboard reaches it.
struct KeyboardGame : GameWindow {
    KeyboardGame()
    {
        drawAlways(platform, randomFor(ballColumn));
        waitUntilActive();
    }

    bool waitForBall()
    {
        return QTest::qWaitFor([this] { return game().BallPosition == ballColumn; }, tickTimeoutMs);
    }

    const Module1& game() const { return window.game().module(); }
};

// The fixture's name of each control of the window ("Option1(3)").
QHash<const QWidget*, QString> fixtureKeys(const Form1Window& window)
{
    QHash<const QWidget*, QString> keys;
    for (const auto& control : fixture::controls())
        keys.insert(window.control(control.name.toStdString(), control.index), control.key());
    return keys;
}

QStringList focusWalk(
    const Form1Window& window, int key, Qt::KeyboardModifiers modifiers, int presses)
{
    const auto keys = fixtureKeys(window);
    QStringList walk;
    for (int i = 0; i < presses; ++i) {
        press(key, modifiers);
        walk << (focused() ? keys.value(focused(), "unnamed " + focused()->objectName())
                           : QStringLiteral("(none)"));
    }
    return walk;
}

// The stops Tab (or Shift+Tab) reaches from one of them, round the fixture's tab order,
// passing over those that cannot take the focus at the moment.
QStringList tabWalk(const QString& from, bool forward, const QStringList& skipped, int presses)
{
    QStringList order = fixture::tabOrder();
    if (!forward)
        std::reverse(order.begin(), order.end());
    QStringList walk;
    qsizetype at = order.indexOf(from);
    if (at < 0)
        qFatal("%s is not in the fixture's tab order", qPrintable(from));
    while (walk.size() < presses) {
        at = (at + 1) % order.size();
        if (!skipped.contains(order[at]))
            walk << order[at];
    }
    return walk;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void controlsWithoutWordsHaveCzechNames_data();
    void controlsWithoutWordsHaveCzechNames();
    void scoreAndResultAreReadOut();
    void tabWalksTheDesignedOrder_data();
    void tabWalksTheDesignedOrder();
    void oneTurnWithKeysOnly();
    void arrowKeysMoveThePick();
    void focusIsVisible_data();
    void focusIsVisible();
};

void DesktopTest::controlsWithoutWordsHaveCzechNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // empty: none given
    QTest::addColumn<QString>("caption");     // what the window shows, unchanged by the name
    // Every control the fixture gives words for, and a button that speaks its caption.
    for (const auto& control : fixture::controls()) {
        const QString name = fixture::spokenName(control.name, control.index);
        const QString description = fixture::spokenDescription(control.name, control.index);
        if (name.isEmpty() && description.isEmpty() && control.name != QLatin1String("Command1"))
            continue;
        QTest::newRow(qPrintable(control.key()))
            << control.key() << (name.isEmpty() ? control.caption : name) << description
            << control.caption;
    }
}

void DesktopTest::controlsWithoutWordsHaveCzechNames()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, caption);
    GameWindow game;
    const auto& control = fixture::byKey(key);
    QWidget* widget = game.window.control(control.name.toStdString(), control.index);
    QVERIFY(widget);
    QAccessibleInterface* interface = accessible(widget);
    QVERIFY(interface);
    QCOMPARE(interface->text(QAccessible::Name), name);
    if (!description.isEmpty())
        QCOMPARE(interface->text(QAccessible::Description), description);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    if (control.kind == QLatin1String("option"))
        QCOMPARE(interface->role(), QAccessible::RadioButton);
}

void DesktopTest::scoreAndResultAreReadOut()
{
    GameWindow game;
    Form1Window& w = game.window;
    QCOMPARE(nameOf(w.label(1)), fixture::readyValue("Label1").toString());
    QCOMPARE(accessible(w.label(1))->text(QAccessible::Description),
        fixture::spokenDescription("Label1"));
    QVERIFY(accessible(w.label(3))->state().invisible);

    playTurnWithoutTick(game, true);

    QCOMPARE(nameOf(w.label(1)), fixture::shownScore(1));
    QCOMPARE(nameOf(w.label(3)), fixture::text("right"));
    QCOMPARE(accessible(w.label(3))->text(QAccessible::Description), fixture::resultDescription(1));
    QVERIFY(!accessible(w.label(3))->state().invisible);
    QVERIFY(accessible(w.label(2))->state().invisible);
}

void DesktopTest::tabWalksTheDesignedOrder_data()
{
    QTest::addColumn<int>("pick"); // -1: none yet
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("walk");

    // After Stop: Start and Vyhodnoť are disabled, the position boxes hidden; a round and one
    // stop more.
    const QStringList stopped{"Command1", "Command4", "Text1", "Text2"};
    const int round = int(fixture::tabOrder().size() - stopped.size()) + 1;
    QTest::newRow("Tab") << -1 << int(Qt::Key_Tab) << int(Qt::NoModifier)
                         << tabWalk("Command2", true, stopped, round);
    QTest::newRow("Shift+Tab") << -1 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                               << tabWalk("Command2", false, stopped, round);
    // A checked option does not turn the group into a single stop.
    const QStringList picked{"Command1", "Text1", "Text2"};
    QTest::newRow("Tab after a pick") << 2 << int(Qt::Key_Tab) << int(Qt::NoModifier)
                                      << tabWalk("Option1(2)", true, picked, round);
}

void DesktopTest::tabWalksTheDesignedOrder()
{
    QFETCH(int, pick);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, walk);
    KeyboardGame game;
    Form1Window& w = game.window;
    click(w.command(1));
    click(w.command(2));
    w.command(2)->setFocus();
    if (pick >= 0) {
        click(w.option(pick));
        w.option(pick)->setFocus();
    }
    QCOMPARE(focusWalk(w, key, Qt::KeyboardModifiers(modifiers), int(walk.size())), walk);
}

void DesktopTest::oneTurnWithKeysOnly()
{
    KeyboardGame game;
    Form1Window& w = game.window;
    QCOMPARE(focused(), w.command(1));

    press(Qt::Key_Space); // Start
    QVERIFY(w.timer().isActive());
    press(Qt::Key_Tab);
    QCOMPARE(focused(), w.command(2));
    QVERIFY(game.waitForBall());
    press(Qt::Key_Space); // Stop
    QVERIFY(!w.timer().isActive());
    QVERIFY(!w.command(1)->isEnabled());

    // Konec, then the options from the left up to the ball's column.
    for (int i = 0; i <= ballColumn + 1; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), w.option(ballColumn));
    press(Qt::Key_Space);
    QVERIFY(w.option(ballColumn)->isChecked());
    QCOMPARE(game.game().ChosenPosition, ballColumn);

    // On past the other options, skipping the hidden position boxes, to Vyhodnoť.
    for (int i = ballColumn + 1; i <= columnCount; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), w.command(4));
    press(Qt::Key_Space);
    QCOMPARE(game.game().Score, 1);
    QVERIFY(w.label(3)->isVisible());
    QVERIFY(w.command(1)->isEnabled());

    // Vyhodnoť is disabled now; the focus has moved on to an enabled control, and Tab leads
    // round to Start for the next turn.
    QVERIFY(focused() && focused()->isEnabled());
    for (int presses = 0; focused() != w.command(1) && presses < columnCount; ++presses)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), w.command(1));
}

void DesktopTest::arrowKeysMoveThePick()
{
    KeyboardGame game;
    Form1Window& w = game.window;
    click(w.command(1));
    click(w.command(2));
    w.option(0)->setFocus();
    press(Qt::Key_Space);
    QCOMPARE(game.game().ChosenPosition, 0);

    press(Qt::Key_Right);
    QCOMPARE(focused(), w.option(1));
    QVERIFY(w.option(1)->isChecked());
    QCOMPARE(game.game().ChosenPosition, 1);
    press(Qt::Key_Right);
    press(Qt::Key_Left);
    QCOMPARE(focused(), w.option(1));
    QCOMPARE(game.game().ChosenPosition, 1);
    QVERIFY(!w.option(0)->isChecked() && !w.option(2)->isChecked());
}

void DesktopTest::focusIsVisible_data()
{
    QTest::addColumn<int>("column"); // -1: the Start button
    QTest::newRow("Start") << -1;
    QTest::newRow("Option1(3)") << 3;
}

void DesktopTest::focusIsVisible()
{
    QFETCH(int, column);
    KeyboardGame game;
    Form1Window& w = game.window;
    // The focus arrives from the neighbouring stop, by the keyboard: styles draw the focus
    // only once it has moved by keyboard.
    QWidget* widget = w.command(1);
    QWidget* neighbour = w.command(3);
    int key = Qt::Key_Backtab;
    if (column >= 0) {
        click(w.command(1));
        click(w.command(2));
        widget = w.option(column);
        neighbour = w.option(column - 1);
        key = Qt::Key_Tab;
    }
    neighbour->setFocus();
    const QImage unfocused = widget->grab().toImage();
    press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(focused(), widget);
    QVERIFY(widget->grab().toImage() != unfocused);
}

KUZMERKA_TEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
