// Whole turns played through the window's buttons, the ball's column decided by scripted
// random numbers, to bring a game into the state a test needs.
#pragma once

#include "gamewindow.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace kuzmerka::testing {

// Enough ticks for any wait of a test; the unused ones are dropped after Stop.
inline constexpr int scriptedTickCount = 1000;

// Start, then wait for at least one tick that puts the ball in ballColumn.
[[nodiscard]] inline bool hopTo(GameWindow& game, int ballColumn)
{
    QSignalSpy ticks(&game.window.timer(), &QTimer::timeout);
    game.platform.randoms.assign(scriptedTickCount, randomFor(ballColumn));
    click(game.window.command(1)); // Start
    return QTest::qWaitFor([&] { return ticks.count() > 0; })
        && game.window.game().module().BallPosition == ballColumn;
}

// A whole turn: Start, a tick puts the ball in ballColumn, Stop, pick, Vyhodnoť.
[[nodiscard]] inline bool playTurn(GameWindow& game, int ballColumn, int pickColumn)
{
    const int score = game.window.game().module().Score;
    if (!hopTo(game, ballColumn))
        return false;
    click(game.window.command(2)); // Stop
    game.platform.randoms.clear();
    click(game.window.option(pickColumn));
    click(game.window.command(4)); // Vyhodnoť
    const int expected = ballColumn == pickColumn ? score + 1 : score - 1;
    return game.window.game().module().Score == expected;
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
