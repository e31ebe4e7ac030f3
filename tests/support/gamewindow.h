// A fresh game in a real, shown window, as the program builds it at start.
#pragma once

#include "form1window.h"
#include "scriptedplatform.h"

#include <QTest>

namespace kuzmerka::testing {

inline constexpr const char* testContactAddress = "hra@example.org";

struct GameWindow {
    ScriptedPlatform platform;
    Form1Window window{platform, testContactAddress};

    GameWindow()
    {
        platform.attach(&window, [this] { window.end(); });
        window.load();
        window.show();
        window.activateWindow();
        // A constructor cannot QVERIFY; qFail marks the running test failed all the same.
        if (!QTest::qWaitForWindowExposed(&window))
            QTest::qFail("set-up: the game window was not exposed, so no click or grab reaches it",
                __FILE__, __LINE__);
    }

    // For the keyboard, which reaches only the active window.
    void waitUntilActive()
    {
        if (!QTest::qWaitForWindowActive(&window))
            QTest::qFail("set-up: the game window did not become active, so no key reaches it",
                __FILE__, __LINE__);
    }
};

// A left click in the middle of a widget, as the player makes it.
inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace kuzmerka::testing
