// The cheat dialog through the real QInputDialog and QMessageBox: titles, prompts, icon,
// Czech buttons, typing into the box, and the ball hopping on while a box is open.
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"
#include "turns.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>

#include <memory>
#include <vector>

using namespace kuzmerka;
using namespace kuzmerka::testing;

namespace {

constexpr int modalPollMs = 10;
constexpr int modalTimeoutMs = 5000;
constexpr int ticksToWatch = 2;
constexpr int wholePicturePixels = 5100 / 15;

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

bool patchesAndPictureShown(const Form1Window& window)
{
    return window.label(6)->isVisible() && window.label(7)->isVisible()
        && window.label(8)->isVisible() && window.picture()->isVisible()
        && window.picture()->width() == wholePicturePixels;
}

} // namespace

class CheatDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void inputBoxAsksInCzechAndTypedCodeActs()
    {
        GameWindow game;
        game.platform.realDialogs = true;
        SeenInputBox seen;
        const auto input = answerInputBox(&game.window, seen, QStringLiteral("40404"), true);
        click(game.window.command(5));
        QVERIFY(opened(*input));

        QCOMPARE(seen.title, QStringLiteral("Cheat"));
        QCOMPARE(
            seen.prompt, QStringLiteral("Zadejte cheat (k dostání na e-mailu hra@example.org)"));
        QVERIFY(seen.modal);
        QCOMPARE(seen.parent, &game.window);
        QCOMPARE(seen.ok, QStringLiteral("OK"));
        QCOMPARE(seen.cancel, QStringLiteral("Zrušit"));
        QCOMPARE(seen.typed, QStringLiteral("40404"));
        QVERIFY(game.platform.criticalBoxes.empty());
        QVERIFY(patchesAndPictureShown(game.window));
    }

    void errorBoxIsCriticalWithOneCzechOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");

        QTest::newRow("wrong code") << QStringLiteral("5O9") << true;
        QTest::newRow("Czech letters") << QStringLiteral("Šťastné číslo ěůř") << true;
        QTest::newRow("OK on an empty field") << QString() << true;
        QTest::newRow("Cancel on a typed code") << QStringLiteral("40404") << false;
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
        QCOMPARE(error.title, QStringLiteral("Cheat!"));
        QCOMPARE(error.text, QStringLiteral("Špatně zadaný cheat !!!"));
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
};

KUZMERKA_TEST_MAIN(CheatDialogsTest)
#include "tst_cheatdialogs.moc"
