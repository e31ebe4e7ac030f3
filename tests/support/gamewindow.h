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
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the game window was not exposed");
    }
};

// A left click in the middle of a widget, as the player makes it.
inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace kuzmerka::testing
