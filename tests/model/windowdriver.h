// Driving the real window fast and deterministically: timer ticks delivered on demand, and
// clicks at a window point routed to the widget the player would hit there.
#pragma once

#include "form1window.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

namespace kuzmerka::testing {

// One tick of the hop timer, now. The event loop does exactly this when the interval has
// elapsed: it sends the timer its QTimerEvent, and QTimer emits timeout() synchronously. Only
// a running timer can tick (a stopped QTimer would take the event for its invalid id too).
inline bool deliverTick(const Form1Window& window)
{
    // The window hands out its timer read-only; sending it an event changes none of its
    // settings.
    auto& timer = const_cast<QTimer&>(window.timer());
    if (!timer.isActive())
        return false;
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(&timer, &event);
    return true;
}

// A left click at a point of the window's client area, received by the front-most widget
// there that takes the mouse (shapes let it through), or by the window itself.
inline void clickAt(Form1Window& window, QPoint point)
{
    QWidget* target = window.childAt(point);
    if (target == nullptr)
        target = &window;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, point));
}

// QTest warns about every click that no widget accepts, as on a disabled button or on the
// window's background; in a random walk those are expected and would flood the log.
void silenceUnacceptedClickWarnings();

} // namespace kuzmerka::testing
