// Turn drivers: bring a game on the real window into the state a test needs with the
// player's clicks, the ball's column decided by scripted random numbers.
#pragma once

#include "gamewindow.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstddef>

namespace kuzmerka::testing {

inline constexpr int tickTimeoutMs = 5000;
// More than any test lets the timer tick.
inline constexpr std::size_t scriptedTickCount = 1000;

// From now on every tick draws this number.
inline void drawAlways(ScriptedPlatform& platform, float random)
{
    platform.randoms.assign(scriptedTickCount, random);
}

// Lets the real timer tick once; the window has handled the tick when this returns. Polls
// instead of QSignalSpy::wait: once a test has ended the program (QCoreApplication::exit),
// every nested event loop returns at once.
[[nodiscard]] inline bool waitForTick(const Form1Window& window)
{
    QSignalSpy ticks(&window.timer(), &QTimer::timeout);
    return QTest::qWaitFor([&ticks] { return !ticks.isEmpty(); }, tickTimeoutMs);
}

// Start, then a real tick that puts the ball in ballColumn; every later tick draws it too.
[[nodiscard]] inline bool hopTo(GameWindow& game, int ballColumn)
{
    drawAlways(game.platform, randomFor(ballColumn));
    click(game.window.command(1)); // Start
    if (!waitForTick(game.window)) {
        const QString message = QStringLiteral("no tick within %1 ms of Start (timer %2)")
                                    .arg(tickTimeoutMs)
                                    .arg(game.window.timer().isActive() ? "running" : "stopped");
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        return false;
    }
    const int ball = game.window.game().module().BallPosition;
    if (ball != ballColumn) {
        const QString message = QStringLiteral("the tick put the ball in column %1, not %2")
                                    .arg(ball)
                                    .arg(ballColumn);
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        return false;
    }
    return true;
}

// A whole turn: Start, a tick puts the ball in ballColumn, Stop, pick, Vyhodnoť.
[[nodiscard]] inline bool playTurn(GameWindow& game, int ballColumn, int pickColumn)
{
    const int score = game.window.game().module().Score;
    if (!hopTo(game, ballColumn))
        return false;
    click(game.window.command(2)); // Stop
    click(game.window.option(pickColumn));
    click(game.window.command(4)); // Vyhodnoť
    const int expected = ballColumn == pickColumn ? score + 1 : score - 1;
    return game.window.game().module().Score == expected;
}

// A whole turn without a tick in it: the ball stays where it stood, so whether the pick is
// right is known before it is made.
inline void playTurnWithoutTick(GameWindow& game, bool right)
{
    Form1Window& w = game.window;
    click(w.command(1));
    click(w.command(2));
    const int ball = w.game().module().BallPosition;
    click(w.option(right ? ball : (ball + 1) % columnCount));
    click(w.command(4));
}

// Winning turns, the ball in a different column each time.
[[nodiscard]] inline bool winTurns(GameWindow& game, int count)
{
    for (int i = 0; i < count; ++i) {
        const int column = (3 * i + 2) % columnCount;
        if (!playTurn(game, column, column))
            return false;
    }
    return true;
}

[[nodiscard]] inline bool loseTurn(GameWindow& game)
{
    constexpr int ballColumn = 4;
    return playTurn(game, ballColumn, (ballColumn + 1) % columnCount);
}

} // namespace kuzmerka::testing
