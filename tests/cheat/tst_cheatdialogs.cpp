// The cheat dialog through the real QInputDialog and QMessageBox: titles, prompts, icon,
// Czech buttons, typing into the box, the ball hopping on while a box is open, and nothing else
// reaching the game then, by whatever path.
#include "form1fixture.h"
#include "gamewindow.h"
#include "picture.h"
#include "qtplatform.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>

#include <array>
#include <memory>
#include <vector>

using namespace kuzmerka;
using namespace kuzmerka::testing;
namespace fx = kuzmerka::testing::fixture;

namespace {

constexpr int modalPollMs = 10;
constexpr int modalTimeoutMs = 5000;
constexpr int ticksToWatch = 2;

constexpr const char* inputBoxName = "the Cheat input box";
constexpr const char* errorBoxName = "the Cheat! error box";

// A dialog a test waits for: it came up and was handed to the test, or the wait ran out.
struct ModalWait {
    bool handled = false;
    bool timedOut = false;
};

// Closes the modal widget that is up, and every one that comes up while context lives: once
// the test has lost track of its dialogs, no nested event loop may keep the click, and with it
// the executable, waiting.
void closeModals(QObject* context)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer::singleShot(modalPollMs, context, [context] { closeModals(context); });
}

template <typename Dialog, typename Handle>
void pollModal(QObject* context, const char* name, const Handle& handle,
    const std::shared_ptr<ModalWait>& wait, QDeadlineTimer deadline)
{
    QTimer::singleShot(modalPollMs, context, [context, name, handle, wait, deadline] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            wait->handled = true;
            handle(dialog);
        } else if (deadline.hasExpired()) {
            wait->timedOut = true;
            // From inside the click's event loop, where QFAIL cannot end the test function.
            const QString message = QStringLiteral("%1 did not open within %2 s")
                                        .arg(QLatin1String(name))
                                        .arg(modalTimeoutMs / 1000);
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            closeModals(context);
        } else {
            pollModal<Dialog>(context, name, handle, wait, deadline);
        }
    });
}

// Calls handle with the modal dialog of type Dialog, named name in a failure, as soon as it is
// up. The dialog opens inside the click the test is about to make, so this polls from the
// event loop; context going away cancels the polling, so a dialog that never came cannot leak
// into a later test.
template <typename Dialog, typename Handle>
std::shared_ptr<const ModalWait> whenModal(QObject* context, const char* name, const Handle& handle)
{
    auto wait = std::make_shared<ModalWait>();
    pollModal<Dialog>(context, name, handle, wait, QDeadlineTimer(modalTimeoutMs));
    return wait;
}

// After the click that should have opened the dialog: whether the test got it. A dialog that
// never came has failed the test, by name, when its wait ran out.
[[nodiscard]] bool opened(const ModalWait& wait)
{
    return QTest::qWaitFor([&wait] { return wait.handled || wait.timedOut; }, 2 * modalTimeoutMs)
        && wait.handled;
}

void type(QWidget* widget, const QString& text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

struct SeenInputBox {
    QString title;
    QString prompt;
    QString ok;
    QString cancel;
    QString typed;
    bool modal = false;
    QWidget* parent = nullptr;
};

// Reads the input box, types text into its field and closes it with OK or Cancel.
std::shared_ptr<const ModalWait> answerInputBox(
    QObject* context, SeenInputBox& seen, const QString& text, bool accept)
{
    return whenModal<QInputDialog>(context, inputBoxName, [&seen, text, accept](QInputDialog* box) {
        seen.title = box->windowTitle();
        seen.prompt = box->labelText();
        seen.modal = box->isModal();
        seen.parent = box->parentWidget();
        auto* buttons = box->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        seen.ok = ok ? ok->text() : QString();
        seen.cancel = cancel ? cancel->text() : QString();
        if (auto* field = box->findChild<QLineEdit*>())
            type(field, text);
        seen.typed = box->textValue();
        QPushButton* close = accept ? ok : cancel;
        if (close)
            QTest::mouseClick(close, Qt::LeftButton);
        else
            box->reject();
    });
}

struct SeenMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
};

std::shared_ptr<const ModalWait> acknowledgeErrorBox(QObject* context, SeenMessageBox& seen)
{
    return whenModal<QMessageBox>(context, errorBoxName, [&seen](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        if (box->buttons().size() == 1) {
            QAbstractButton* only = box->buttons().front();
            seen.button = box->standardButton(only);
            QTest::mouseClick(only, Qt::LeftButton);
        } else {
            box->reject();
        }
    });
}

// Closes every modal box but the one a test is handling, while context lives: a box that an
// event behind it opened would otherwise keep the test waiting.
void closeOtherBoxes(QObject* context, QWidget* handled)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != handled) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer::singleShot(
        modalPollMs, context, [context, handled] { closeOtherBoxes(context, handled); });
}

// The paths by which an event reaches the window behind an open box.
enum class Behind { AccessibleToggle, AccessiblePress, ToggleFromCode, ClickFromCode, MouseClick };
enum class Box { Input, Error };

// What an event behind a box could change: the game's values, the widgets that show its
// controls, the timer and the end.
QStringList gameState(const Form1Window& w)
{
    const Module1& values = w.game().module();
    const QString game = QStringLiteral("score %1, chosen %2, ball %3")
                             .arg(values.Score)
                             .arg(values.ChosenPosition)
                             .arg(values.BallPosition);
    QStringList lines{game};
    for (int number = 1; number <= 6; ++number)
        lines << w.command(number)->text()
                + (w.command(number)->isEnabled() ? QStringLiteral(" enabled")
                                                  : QStringLiteral(" disabled"));
    for (int column = 0; column < columnCount; ++column) {
        const QRadioButton* option = w.option(column);
        lines << QStringLiteral("Option1(%1)%2%3")
                     .arg(column)
                     .arg(option->isEnabled() ? " enabled" : " disabled")
                     .arg(option->isChecked() ? " checked" : "");
    }
    for (int number : {2, 3, 9})
        lines << QStringLiteral("Label%1 %2")
                     .arg(number)
                     .arg(w.label(number)->isHidden() ? "hidden" : "shown");
    lines << QStringLiteral("Text1 '%1'").arg(w.text(1)->text())
          << QStringLiteral("timer %1").arg(w.timer().isActive() ? "running" : "stopped")
          << QStringLiteral("ended %1").arg(w.hasEnded());
    return lines;
}

struct SeenBehind {
    QStringList before;
    QStringList after;
    bool delivered = false;
};

// Sends an event to the button named target by the path behind, while a box is open, and
// notes the game's state before and after it.
void actBehind(Form1Window& w, QWidget* box, Behind behind, const QString& target, SeenBehind& seen)
{
    auto* button = w.findChild<QAbstractButton*>(target);
    if (!button) {
        QTest::qFail(qPrintable(QStringLiteral("no button %1").arg(target)), __FILE__, __LINE__);
        return;
    }
    QObject guard;
    closeOtherBoxes(&guard, box);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QSignalSpy toggles(button, &QAbstractButton::toggled);
    const auto act = [button](const QString& action) {
        QAccessibleActionInterface* actions
            = QAccessible::queryAccessibleInterface(button)->actionInterface();
        if (!actions || !actions->actionNames().contains(action))
            QTest::qFail(
                qPrintable(QStringLiteral("%1 offers no %2").arg(button->objectName(), action)),
                __FILE__, __LINE__);
        else
            actions->doAction(action);
    };
    seen.before = gameState(w);
    switch (behind) {
    case Behind::AccessibleToggle:
        act(QAccessibleActionInterface::toggleAction());
        break;
    case Behind::AccessiblePress:
        act(QAccessibleActionInterface::pressAction());
        break;
    case Behind::ToggleFromCode:
        button->toggle();
        break;
    case Behind::ClickFromCode:
        button->click();
        break;
    case Behind::MouseClick:
        // Through the window system, as a real click comes, where Qt itself blocks it.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
            button->mapTo(&w, button->rect().center()));
        break;
    }
    // A Press clicks a moment later, as a real click does.
    constexpr int pressTimeoutMs = 2000;
    seen.delivered = behind == Behind::MouseClick
        || QTest::qWaitFor([&] { return !clicks.isEmpty() || !toggles.isEmpty(); }, pressTimeoutMs);
    seen.after = gameState(w);
}

// Records the text of a label each time it shows: what a screen reader is told by the
// window's announcer.
class ShowRecorder : public QObject {
public:
    explicit ShowRecorder(QLabel* label) { label->installEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown << static_cast<QLabel*>(watched)->text();
        return false;
    }
};

bool patchesAndPictureShown(const Form1Window& window)
{
    return window.label(6)->isVisible() && window.label(7)->isVisible()
        && window.label(8)->isVisible() && window.picture()->isVisible()
        && window.picture()->width() == fx::picturePixelWidth();
}

} // namespace

Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Behind)

class CheatDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void inputBoxAsksInCzechAndTypedCodeActs()
    {
        GameWindow game;
        game.platform.realDialogs = true;
        SeenInputBox seen;
        const auto input = answerInputBox(&game.window, seen, fx::code("showAll"), true);
        click(game.window.command(5));
        QVERIFY(opened(*input));

        QCOMPARE(seen.title, fx::text("cheatTitle"));
        QCOMPARE(seen.prompt,
            fx::text("cheatPromptBefore") + QLatin1String(testContactAddress)
                + fx::text("cheatPromptAfter"));
        QVERIFY(seen.modal);
        QCOMPARE(seen.parent, &game.window);
        QCOMPARE(seen.ok, QStringLiteral("OK"));
        QCOMPARE(seen.cancel, QStringLiteral("Zrušit"));
        QCOMPARE(seen.typed, fx::code("showAll"));
        QVERIFY(game.platform.criticalBoxes.empty());
        QVERIFY(patchesAndPictureShown(game.window));
    }

    // The field takes no more than the limit typed or pasted; a longer text that a program
    // sets is cut there, and never between the two halves of a character.
    void inputBoxAnswersUpToTheLimit_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("answer");

        const int limit = fx::answerLimit();
        const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB2"); // one character, two units
        const QString code = fx::code("showBoxes");
        QTest::newRow("a code") << code << code;
        QTest::newRow("one unit past the limit")
            << QString(limit + 1, u'x') << QString(limit, u'x');
        QTest::newRow("a right code padded past the limit")
            << code + QString(limit, u' ') << code + QString(limit - code.size(), u' ');
        QTest::newRow("a pair across the limit")
            << QString(limit - 1, u'x') + pair << QString(limit - 1, u'x');
        QTest::newRow("a pair that ends at the limit")
            << QString(limit - 2, u'x') + pair << QString(limit - 2, u'x') + pair;
    }

    void inputBoxAnswersUpToTheLimit()
    {
        QFETCH(QString, set);
        QFETCH(QString, answer);

        QWidget owner;
        QtPlatform platform;
        platform.attach(&owner, {});
        int maxLength = -1;
        const auto box = whenModal<QInputDialog>(&owner, inputBoxName, [&](QInputDialog* dialog) {
            if (auto* field = dialog->findChild<QLineEdit*>()) {
                maxLength = field->maxLength();
                field->setText(set);
            }
            dialog->accept();
        });
        const QString given = QString::fromStdString(platform.inputBox("?", "Cheat"));
        QVERIFY(opened(*box));
        QCOMPARE(maxLength, fx::answerLimit());
        QCOMPARE(given.size(), answer.size());
        QVERIFY2(given == answer, "the answer is the text set, cut elsewhere than at the limit");
    }

    void errorBoxIsCriticalWithOneCzechOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");

        QTest::newRow("wrong code") << QStringLiteral("5O9") << true;
        QTest::newRow("Czech letters") << QStringLiteral("Šťastné číslo ěůř") << true;
        QTest::newRow("OK on an empty field") << QString() << true;
        QTest::newRow("Cancel on a typed code") << fx::code("showAll") << false;
    }

    void errorBoxIsCriticalWithOneCzechOk()
    {
        QFETCH(QString, text);
        QFETCH(bool, accept);

        GameWindow game;
        game.platform.realDialogs = true;
        SeenInputBox input;
        SeenMessageBox error;
        const auto inputBox = answerInputBox(&game.window, input, text, accept);
        const auto errorBox = acknowledgeErrorBox(&game.window, error);
        click(game.window.command(5));
        QVERIFY(opened(*inputBox));
        QVERIFY(opened(*errorBox));

        QCOMPARE(input.typed, text);
        QCOMPARE(error.title, fx::text("errorTitle"));
        QCOMPARE(error.text, fx::text("errorText"));
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(error.button, QMessageBox::Ok);
        QCOMPARE(game.platform.criticalBoxes.size(), 1u);
        for (int number : {6, 7, 8})
            QVERIFY(!game.window.label(number)->isVisible());
        QVERIFY(!game.window.picture()->isVisible());
        QVERIFY(!game.window.text(1)->isVisible());
        QVERIFY(!game.window.hasEnded());
    }

    // Our choice: the timer keeps ticking in the boxes' event loops, and the game takes the
    // ticks while cheat waits for the answer.
    void ballKeepsHoppingWhileTheBoxesAreOpen()
    {
        std::vector<int> ballAtTick;
        GameWindow game;
        game.platform.realDialogs = true;
        const auto hopColumn = [](std::size_t tick) { return int(tick * 3 % columnCount); };
        for (std::size_t i = 0; i < scriptedTickCount; ++i)
            game.platform.randoms.push_back(randomFor(hopColumn(i)));
        connect(&game.window.timer(), &QTimer::timeout, &game.window,
            [&] { ballAtTick.push_back(game.window.game().module().BallPosition); });

        std::size_t ticksInInputBox = 0;
        std::size_t ticksInErrorBox = 0;
        const auto watchTicks = [&](std::size_t& count) {
            const std::size_t first = ballAtTick.size();
            // The count below tells whether they came.
            (void)QTest::qWaitFor([&] { return ballAtTick.size() >= first + ticksToWatch; });
            count = ballAtTick.size() - first;
        };
        std::shared_ptr<const ModalWait> errorBox;
        const auto inputBox
            = whenModal<QInputDialog>(&game.window, inputBoxName, [&](QInputDialog* box) {
                  watchTicks(ticksInInputBox);
                  errorBox
                      = whenModal<QMessageBox>(&game.window, errorBoxName, [&](QMessageBox* error) {
                            watchTicks(ticksInErrorBox);
                            error->accept();
                        });
                  box->reject();
              });

        click(game.window.command(1)); // Start
        QVERIFY(QTest::qWaitFor([&] { return !ballAtTick.empty(); }));
        click(game.window.command(5));

        QVERIFY(opened(*inputBox));
        QVERIFY(errorBox && opened(*errorBox));
        QVERIFY(ticksInInputBox >= ticksToWatch);
        QVERIFY(ticksInErrorBox >= ticksToWatch);
        QCOMPARE(game.platform.criticalBoxes.size(), 1u);
        // Every tick drew the next scripted column, in the boxes too, and the ball followed.
        for (std::size_t i = 0; i < ballAtTick.size(); ++i)
            QCOMPARE(ballAtTick[i], hopColumn(i));

        const int ball = game.window.game().module().BallPosition;
        for (int column = 0; column < columnCount; ++column)
            QCOMPARE(game.window.ball(column)->isVisible(), column == ball);
        QVERIFY(game.window.timer().isActive());
        QCOMPARE(game.window.game().module().Score, 0);

        click(game.window.command(2)); // Stop
        QVERIFY(!game.window.timer().isActive());
        QVERIFY(!game.window.ball(game.window.game().module().BallPosition)->isVisible());
        QVERIFY(game.window.option(0)->isEnabled());
    }

    void cheatAnnouncesOnlyWhatTheCodeChanged();
    // Last: on a window that lets Konec through, the program's end closes every later box.
    void nothingButTheTickReachesTheGameBehindABox_data();
    void nothingButTheTickReachesTheGameBehindABox();
};

void CheatDialogsTest::nothingButTheTickReachesTheGameBehindABox_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<bool>("hopping");
    QTest::addColumn<Behind>("behind");
    QTest::addColumn<QString>("target");

    struct Event {
        const char* name;
        bool hopping; // else stopped with a pick made, Vyhodnoť enabled
        Behind behind;
        const char* target;
    };
    // Ending the program ends every event loop of the run, so Konec comes last.
    constexpr std::array events{
        Event{"accessible Toggle on an option", false, Behind::AccessibleToggle, "Option15"},
        Event{"accessible Press on Vyhodnoť", false, Behind::AccessiblePress, "Command4"},
        Event{"accessible Press on Stop", true, Behind::AccessiblePress, "Command2"},
        Event{"accessible Press on ?", true, Behind::AccessiblePress, "Command6"},
        Event{"accessible Press on Cheat", false, Behind::AccessiblePress, "Command5"},
        Event{"toggle() of an option from code", false, Behind::ToggleFromCode, "Option15"},
        Event{"click() of Vyhodnoť from code", false, Behind::ClickFromCode, "Command4"},
        Event{"mouse click on Vyhodnoť", false, Behind::MouseClick, "Command4"},
        Event{"accessible Press on Konec", false, Behind::AccessiblePress, "Command3"},
    };
    for (const Event& event : events) {
        for (const Box box : {Box::Input, Box::Error}) {
            QTest::addRow("%s, %s box", event.name, box == Box::Input ? "input" : "error")
                << box << event.hopping << event.behind << QString::fromLatin1(event.target);
        }
    }
}

// While a box is open the game waits inside cheat; an event behind the box would change the
// game under it (a pick, an evaluation, a nested cheat), so only the tick gets through. A
// refused event leaves the widgets as the game has them: a toggled option unchecked again.
void CheatDialogsTest::nothingButTheTickReachesTheGameBehindABox()
{
    QFETCH(Box, box);
    QFETCH(bool, hopping);
    QFETCH(Behind, behind);
    QFETCH(QString, target);

    constexpr int ballColumn = 2;
    constexpr int pickedColumn = 3;
    GameWindow game;
    Form1Window& w = game.window;
    QVERIFY(hopTo(game, ballColumn));
    if (!hopping) {
        click(w.command(2));
        click(w.option(pickedColumn));
        QVERIFY(w.command(4)->isEnabled());
    }
    game.platform.realDialogs = true;

    SeenBehind seen;
    const auto actIn = [&](Box open, QWidget* dialog) {
        if (open == box)
            actBehind(w, dialog, behind, target, seen);
    };
    std::shared_ptr<const ModalWait> errorBox;
    const auto inputBox = whenModal<QInputDialog>(&w, inputBoxName, [&](QInputDialog* dialog) {
        actIn(Box::Input, dialog);
        errorBox = whenModal<QMessageBox>(&w, errorBoxName, [&](QMessageBox* error) {
            actIn(Box::Error, error);
            error->accept();
        });
        dialog->reject();
    });
    click(w.command(5));
    // Before waiting for the boxes: an event that ended the program closes them unseen.
    QCOMPARE(seen.after, seen.before);
    QVERIFY(opened(*inputBox));
    QVERIFY(errorBox && opened(*errorBox));
    QVERIFY2(seen.delivered, "the event never reached the button behind the box");
    QCOMPARE(game.platform.prompts.size(), 1u);
    QCOMPARE(game.platform.criticalBoxes.size(), 1u);
    QVERIFY(!w.hasEnded());
    QCOMPARE(w.timer().isActive(), hopping);
}

// At 4 points a right evaluation lays the first patch. One made behind the open box, before a
// wrong code, was announced as if the code had shown the patch.
void CheatDialogsTest::cheatAnnouncesOnlyWhatTheCodeChanged()
{
    GameWindow game;
    Form1Window& w = game.window;
    constexpr int pointsBeforeThePatch = 4;
    for (int turn = 0; turn < pointsBeforeThePatch; ++turn)
        playTurnWithoutTick(game, true);
    QCOMPARE(w.game().module().Score, pointsBeforeThePatch);
    click(w.command(1));
    click(w.command(2));
    click(w.option(w.game().module().BallPosition));
    QVERIFY(w.command(4)->isEnabled());
    game.platform.realDialogs = true;
    auto* announcer = w.findChild<QLabel*>(QStringLiteral("Announcer"));
    QVERIFY(announcer);
    ShowRecorder announcements(announcer);

    SeenBehind seen;
    std::shared_ptr<const ModalWait> errorBox;
    const auto inputBox = whenModal<QInputDialog>(&w, inputBoxName, [&](QInputDialog* dialog) {
        actBehind(w, dialog, Behind::AccessiblePress, QStringLiteral("Command4"), seen);
        errorBox
            = whenModal<QMessageBox>(&w, errorBoxName, [](QMessageBox* error) { error->accept(); });
        if (auto* field = dialog->findChild<QLineEdit*>())
            type(field, QStringLiteral("123"));
        dialog->accept();
    });
    click(w.command(5));
    QVERIFY(opened(*inputBox));
    QVERIFY(errorBox && opened(*errorBox));

    QVERIFY(seen.delivered);
    QCOMPARE(game.platform.criticalBoxes.size(), 1u);
    QCOMPARE(announcements.shown.join(QStringLiteral(" / ")), QString());
    QCOMPARE(w.game().module().Score, pointsBeforeThePatch);
    QVERIFY(w.label(6)->isHidden());
}

KUZMERKA_TEST_MAIN(CheatDialogsTest)
#include "tst_cheatdialogs.moc"
