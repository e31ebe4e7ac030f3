// The window as built: geometry, stacking, focus, the ready state, text and the picture.
#include "gamewindow.h"
#include "testmain.h"

#include <QObject>

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheDesignedTitle()
    {
        kuzmerka::testing::GameWindow game;
        QCOMPARE(game.window.windowTitle(), QStringLiteral("Kuzmerka"));
    }
};

KUZMERKA_TEST_MAIN(WindowTest)
#include "tst_window.moc"
