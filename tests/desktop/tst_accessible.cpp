// The game as assistive technology meets it through Qt's accessibility layer: the window's
// role, a pick by every means a player has, what is announced after a turn and a cheat, and
// where the focus goes after a turn made in a window that is not the active one.
#include "accessibility.h"
#include "form1fixture.h"
#include "gamewindow.h"
#include "testmain.h"
#include "turns.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kuzmerka;
using kuzmerka::testing::click;
using kuzmerka::testing::GameWindow;
namespace fixture = kuzmerka::testing::fixture;

namespace {

// A control's accessible interface; a control without one ends the run, naming it, rather
// than crashing on the first use.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("%s has no accessible interface", qPrintable(object->objectName()));
    return interface;
}

// What a screen reader is told of each notification as it shows: its accessible interface
// read at that moment. Qt sends assistive technology the showing event from the widget's show,
// so the show events of the window's notifications are what the screen reader hears.
class Listener : public QObject {
public:
    explicit Listener(QWidget& window)
    {
        for (auto* notification : window.findChildren<NotificationLabel*>())
            notification->installEventFilter(this);
    }

    QStringList announcements;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            QAccessibleInterface* interface = accessible(watched);
            if (interface && interface->role() == QAccessible::Notification)
                announcements << interface->text(QAccessible::Name) + QStringLiteral(" | ")
                        + interface->text(QAccessible::Description);
        }
        return false;
    }
};

// A fresh, active game: the keyboard reaches it and the focus can move.
struct ActiveGame : GameWindow {
    ActiveGame() { waitUntilActive(); }

    // Start and Stop with no tick between them: the ball stays where it stood.
    void startAndStop()
    {
        click(window.command(1));
        click(window.command(2));
    }

    int ball() const { return window.game().module().BallPosition; }
};

enum class Selection { Click, SpaceKey, ArrowKey, AccessibleToggle };

void select(ActiveGame& game, int column, Selection selection)
{
    QRadioButton* option = game.window.option(column);
    switch (selection) {
    case Selection::Click:
        click(option);
        break;
    case Selection::SpaceKey:
        option->setFocus(Qt::TabFocusReason);
        QTest::keyClick(option, Qt::Key_Space);
        break;
    case Selection::ArrowKey: {
        // From the option to its left, already selected, one key to the right.
        QRadioButton* left = game.window.option(column - 1);
        click(left);
        QTest::keyClick(left, Qt::Key_Right);
        break;
    }
    case Selection::AccessibleToggle: {
        QAccessibleActionInterface* actions = accessible(option)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Selection)

class AccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsAFrameNamedByItsTitle();
    void everySelectionIsAPick_data();
    void everySelectionIsAPick();
    void disabledOptionIgnoresItsToggle_data();
    void disabledOptionIgnoresItsToggle();
    void focusGoesToStartInAnInactiveWindow_data();
    void focusGoesToStartInAnInactiveWindow();
    void outcomeIsAnnouncedWithTheScore_data();
    void outcomeIsAnnouncedWithTheScore();
    void cheatAnnouncesWhatItChanged_data();
    void cheatAnnouncesWhatItChanged();
};

void AccessibleTest::windowIsAFrameNamedByItsTitle()
{
    GameWindow game;
    QAccessibleInterface* window = accessible(&game.window);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), fixture::formCaption());
    // The announcer is for screen readers alone: it takes no room and no input.
    auto* announcer = game.window.findChild<QLabel*>(QStringLiteral("Announcer"));
    QVERIFY(announcer);
    QVERIFY(announcer->isHidden());
    QCOMPARE(announcer->size(), QSize(0, 0));
    QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
}

void AccessibleTest::everySelectionIsAPick_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::newRow("mouse click") << Selection::Click;
    QTest::newRow("Space on the focused option") << Selection::SpaceKey;
    QTest::newRow("arrow key from the neighbour") << Selection::ArrowKey;
    QTest::newRow("accessible Toggle") << Selection::AccessibleToggle;
}

void AccessibleTest::everySelectionIsAPick()
{
    QFETCH(Selection, selection);
    constexpr int column = 4;
    ActiveGame game;
    game.startAndStop();
    select(game, column, selection);
    QVERIFY(game.window.option(column)->isChecked());
    QCOMPARE(game.window.game().module().ChosenPosition, column);
    QCOMPARE(game.window.game().controls().Option1[column].Value, true);
    QVERIFY(game.window.command(4)->isEnabled());
    QCOMPARE(game.window.text(1)->text(), QString::number(column));

    // The turn ends as any other: Start then clears the selection without a pick.
    click(game.window.command(4));
    click(game.window.command(1));
    QVERIFY(!game.window.option(column)->isChecked());
    QVERIFY(!game.window.command(4)->isEnabled());
}

void AccessibleTest::disabledOptionIgnoresItsToggle_data()
{
    QTest::addColumn<bool>("accessibleToggle");
    QTest::addColumn<bool>("afterATurn");
    // Qt's accessible action refuses a disabled widget itself; a toggle() from code reaches
    // the window's binding, which must refuse it too.
    QTest::newRow("accessible Toggle, ready") << true << false;
    QTest::newRow("toggle() from code, ready") << false << false;
    QTest::newRow("toggle() from code, after a turn") << false << true;
}

void AccessibleTest::disabledOptionIgnoresItsToggle()
{
    QFETCH(bool, accessibleToggle);
    QFETCH(bool, afterATurn);
    ActiveGame game;
    Form1Window& w = game.window;
    if (afterATurn)
        testing::playTurnWithoutTick(game, true);
    // After a turn the pick stays checked, on the ball's column, until the next Start.
    const int checked = game.ball();
    const int toggled = (game.ball() + 2) % columnCount;
    const std::string chosenText = w.game().controls().Text1.Text;
    QVERIFY(!w.option(toggled)->isEnabled());

    if (accessibleToggle) {
        QAccessibleActionInterface* actions = accessible(w.option(toggled))->actionInterface();
        QVERIFY(actions);
        actions->doAction(QAccessibleActionInterface::toggleAction());
    } else {
        w.option(toggled)->toggle();
    }
    const QList<int> expected = afterATurn ? QList<int>{checked} : QList<int>{};
    QList<int> shown;
    QList<int> picked;
    for (int column = 0; column < columnCount; ++column) {
        if (w.option(column)->isChecked())
            shown << column;
        if (w.game().controls().Option1[column].Value)
            picked << column;
    }
    QCOMPARE(picked, expected);
    QCOMPARE(shown, expected);
    QCOMPARE(w.game().controls().Text1.Text, chosenText);
    QVERIFY(!w.command(4)->isEnabled());
}

void AccessibleTest::focusGoesToStartInAnInactiveWindow_data()
{
    QTest::addColumn<int>("rightTurnsBefore");
    QTest::addColumn<QString>("focus");
    QTest::newRow("a turn") << 0 << "Command1";
    // Start is disabled at MAX, so Qt moves the focus on along the tab order.
    QTest::newRow("the turn to MAX") << fixture::maxScore() - 1 << "Command5";
}

// A screen reader can press Vyhodnoť in a window that is not the active one; the focus the
// window gets back when it is activated again must be where it would be in an active one.
void AccessibleTest::focusGoesToStartInAnInactiveWindow()
{
    QFETCH(int, rightTurnsBefore);
    QFETCH(QString, focus);
    ActiveGame game;
    Form1Window& w = game.window;
    for (int turn = 0; turn < rightTurnsBefore; ++turn)
        testing::playTurnWithoutTick(game, true);
    game.startAndStop();
    click(w.option(game.ball()));
    w.command(4)->setFocus(Qt::TabFocusReason);

    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(&other), "set-up: the other window did not become active");
    QVERIFY(!w.isActiveWindow());
    QCOMPARE(w.focusWidget(), w.command(4));

    QAccessibleActionInterface* actions = accessible(w.command(4))->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // A Press clicks a moment later, as a real click.
    QVERIFY2(QTest::qWaitFor([&] { return !w.command(4)->isEnabled(); }),
        "the Press on Vyhodnoť did not evaluate");
    QVERIFY(!w.isActiveWindow());
    QVERIFY(w.focusWidget());
    QCOMPARE(w.focusWidget()->objectName(), focus);

    w.activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(&w), "the game window did not become active again");
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void AccessibleTest::outcomeIsAnnouncedWithTheScore_data()
{
    QTest::addColumn<int>("rightTurnsBefore");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("focus");
    // What the listener hears: the notification's name and description.
    const auto heard = [](bool right, int score) {
        return fixture::text(right ? "right" : "wrong") + " | " + fixture::resultDescription(score);
    };
    QTest::newRow("right") << 0 << true << heard(true, 1) << "Command1";
    QTest::newRow("wrong") << 0 << false << heard(false, -1) << "Command1";
    // Start is disabled at MAX, so the focus moves on along the tab order.
    const int max = fixture::maxScore();
    QTest::newRow("MAX") << max - 1 << true << heard(true, max) << "Command5";
}

void AccessibleTest::outcomeIsAnnouncedWithTheScore()
{
    QFETCH(int, rightTurnsBefore);
    QFETCH(bool, right);
    QFETCH(QString, announcement);
    QFETCH(QString, focus);
    ActiveGame game;
    Form1Window& w = game.window;
    for (int turn = 0; turn < rightTurnsBefore; ++turn)
        testing::playTurnWithoutTick(game, true);
    game.startAndStop();
    click(w.option(right ? game.ball() : (game.ball() + 1) % columnCount));

    Listener listener(w);
    w.command(4)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.command(4), Qt::Key_Space);
    QCOMPARE(listener.announcements, QStringList{announcement});
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // The score label's own name follows the score, for a player who reads it later.
    QCOMPARE(accessible(w.label(1))->text(QAccessible::Name), w.label(1)->text());
}

void AccessibleTest::cheatAnnouncesWhatItChanged_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("announcements");
    // A cheat's notification has a name and no description.
    for (const auto& sequence : fixture::cheatSequences()) {
        QStringList heard;
        for (const QString& said : sequence.said)
            heard << said + " | ";
        QTest::newRow(qPrintable(sequence.codes.join(QLatin1String(", "))))
            << sequence.codes << heard;
    }
    // A wrong code has its own box, and nothing is said.
    QTest::newRow("wrong code") << QStringList{"5O9"} << QStringList{};
}

void AccessibleTest::cheatAnnouncesWhatItChanged()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, announcements);
    GameWindow game;
    Listener listener(game.window);
    for (const QString& code : codes) {
        game.platform.answers.push_back(code.toStdString());
        click(game.window.command(5));
    }
    QVERIFY(game.platform.answers.empty());
    QCOMPARE(listener.announcements, announcements);
}

KUZMERKA_TEST_MAIN(AccessibleTest)
#include "tst_accessible.moc"
