// A day of play in one process: a hundred thousand full turns with ten hops each, the score
// climbing to 19 and falling below zero again and again, cheats and help in between. The
// window must still play correctly at the end and must not have grown.
//
// The buttons are pressed with QAbstractButton::click(), which emits the same clicked() as a
// mouse click but skips the synchronous repaint a mouse press forces; the window paints every
// few turns instead. The model test drives the mouse.
#include "gamewindow.h"
#include "testmain.h"
#include "windowdriver.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

#include <array>
#include <fstream>
#include <random>
#include <string>

using namespace kuzmerka;
using namespace kuzmerka::testing;

namespace {

constexpr int turns = 100'000;
constexpr int ticksPerTurn = 10;
constexpr int warmUpTurns = 1'000;
constexpr long allowedGrowth = 1L << 20; // bytes
// The score climbs to just below the win and falls to below zero, passing every milestone.
constexpr int highestScore = 19;
constexpr int lowestScore = -3;
constexpr int turnsPerCheat = 97;
constexpr int turnsPerHelp = 31;
constexpr int turnsPerRepaint = 10;

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { silenceUnacceptedClickWarnings(); }
    void aDayOfPlayNeitherBreaksNorGrows();
};

void SoakTest::aDayOfPlayNeitherBreaksNorGrows()
{
    GameWindow game;
    Form1Window& window = game.window;
    long ticks = 0;
    connect(&window.timer(), &QTimer::timeout, this, [&ticks] { ++ticks; });

    const std::array<std::string, 4> cheats{"381", "40404", "509", "nic"};
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<std::uint32_t> bits(0, (1u << 24) - 1);
    int score = 0;
    bool climbing = true;
    long afterWarmUp = 0;

    const auto press = [](QAbstractButton* button) { button->click(); };
    for (int turn = 1; turn <= turns; ++turn) {
        press(window.command(1));
        int ball = 0;
        for (int hop = 0; hop < ticksPerTurn; ++hop) {
            const float random = float(bits(rng)) / (1u << 24);
            ball = int(double(random) * columnCount);
            game.platform.randoms = {random};
            QVERIFY(deliverTick(window));
        }
        press(window.command(2));
        if (score >= highestScore)
            climbing = false;
        else if (score <= lowestScore)
            climbing = true;
        press(window.option(climbing ? ball : (ball + 1) % columnCount));
        press(window.command(4));
        score += climbing ? 1 : -1;

        if (turn % turnsPerCheat == 0) {
            game.platform.answers = {cheats[std::size_t(turn / turnsPerCheat) % cheats.size()]};
            press(window.command(5));
            game.platform.prompts.clear(); // the double's log, not the program's memory
            game.platform.criticalBoxes.clear();
        }
        if (turn % turnsPerHelp == 0)
            press(window.command(6));
        if (turn % turnsPerRepaint == 0)
            QCoreApplication::processEvents();
        if (turn == warmUpTurns)
            afterWarmUp = residentBytes();
        // Cheap checks every turn; a broken turn would stop here, not at the end.
        QCOMPARE(window.label(1)->text(), QString::number(score));
        QVERIFY(window.command(1)->isEnabled());
    }
    QCoreApplication::processEvents();
    const long atEnd = residentBytes();

    QCOMPARE(ticks, long(turns) * ticksPerTurn);
    QVERIFY(!window.hasEnded());
    qInfo("resident memory after %d turns: %ld KiB; after %d turns and %ld ticks: %ld KiB",
        warmUpTurns, afterWarmUp / 1024, turns, ticks, atEnd / 1024);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks in quarantine, so resident memory says nothing about
    // growth here; its leak check at exit does that job.
#else
    QVERIFY2(atEnd <= afterWarmUp + allowedGrowth,
        qPrintable(QStringLiteral("grew by %1 KiB").arg((atEnd - afterWarmUp) / 1024)));
#endif
}

KUZMERKA_TEST_MAIN(SoakTest)
#include "tst_soak.moc"
