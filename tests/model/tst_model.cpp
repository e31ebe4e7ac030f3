// The real window and the reference model side by side, under long random walks of clicks on
// every control, timer ticks and cheat answers: after every event the window must look as the
// model says. A mismatch is reported with its seed and the shortest events that show it.
#include "gamewindow.h"
#include "picture.h"
#include "shape.h"
#include "testmain.h"
#include "turnmodel.h"
#include "windowdriver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kuzmerka;
using namespace kuzmerka::testing;
using model::Observation;
using model::Point;
using model::TurnModel;

namespace {

// Seeds run from 1 to this count, each as its own data row, so the whole test applies up to 24 x
// 10,000 = 240,000 events.
constexpr int seedCount = 24;
// One walk usually spans several games, because SideBySide sets up a new window and model whenever
// a game ends.
constexpr int eventsPerSeed = 10'000;
// Now and then the window paints and handles whatever else was posted, but only while the
// timer is stopped: in the event loop a running timer would tick on its own.
constexpr int eventsPerRepaint = 100;
// How long the reduction of a failing walk may try.
constexpr qint64 reductionMilliseconds = 30'000;

// Target rectangles are written in twips while clicks are in pixels; pixel() divides by this, so
// 720 twips become pixel 48.
constexpr int twipsPerPixel = 15;

// Both describe() and SideBySide::apply() switch over these without a default, so a new kind needs
// a branch in each.
enum class Kind { Command, Option, Tick, Click };

// An event carries everything random about itself. Replaying a list therefore draws no numbers,
// which is what lets a failing walk be cut and run again.
struct Event {
    Kind kind = Kind::Command;
    int number = 0;     // command button 1..6, or the option's column
    float random = 0;   // the generator's next number, for a tick
    std::string answer; // the input box's answer, for Command5
    Point point;        // window pixels, for a click
    std::string target; // what the click is aimed at, for the log
};

// Escapes quotes, backslashes and control characters, so a newline shows as \xa. A zero byte
// becomes \x0 and cannot cut the report short when it is passed on as a C string.
std::string quoted(const std::string& text)
{
    std::ostringstream out;
    out << '"';
    // The bytes are read as unsigned because, where char is signed, the bytes of a multi-byte
    // UTF-8 character would be negative and be taken for control characters.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (c < ' ')
            out << "\\x" << std::hex << int(c) << std::dec;
        else
            out << c;
    }
    out << '"';
    return out.str();
}

std::string describe(const Event& event)
{
    std::ostringstream out;
    switch (event.kind) {
    case Kind::Command:
        out << "Command" << event.number;
        if (event.number == 5)
            out << ' ' << quoted(event.answer);
        break;
    case Kind::Option:
        out << "Option1(" << event.number << ')';
        break;
    case Kind::Tick:
        // Nine significant digits identify a float exactly. With the default six, the largest
        // float below 1 would be logged as 1 instead of 0.99999994.
        out.precision(9);
        out << "tick " << event.random;
        break;
    case Kind::Click:
        out << "click " << event.target << " (" << event.point.x << ',' << event.point.y << ')';
        break;
    }
    return out.str();
}

std::string describe(const std::vector<Event>& events)
{
    std::string text;
    for (std::size_t i = 0; i < events.size(); ++i)
        text += "    " + std::to_string(i + 1) + ". " + describe(events[i]) + '\n';
    return text;
}

// Random events, weighted so that a walk reaches every state of the turn, the score's
// milestones and, now and then, the end of the game.
class EventSource {
public:
    explicit EventSource(unsigned seed) : rng_(seed)
    {
        // Each seed plays its own player: from hopeless to nearly always right.
        rightPick_ = std::uniform_real_distribution<double>(0.15, 0.98)(rng_);
    }

    // Draws the next event by looking only at the model, never at the window, and does not apply
    // it. The caller must apply it before asking again, since the weights and the right pick
    // depend on the current state.
    Event next(const TurnModel& model)
    {
        const bool finished = model.state() == TurnModel::State::Finished;
        // The enumerators index the weights below, so the two lists must keep the same order; Cup
        // has to stay last because it sets the array's size.
        enum Choice { Start, Stop, Konec, Evaluate, Cheat, Help, Pick, Tick, Picture, Patch, Cup };
        // The weights are relative. While the timer runs in an unfinished game they add up to
        // 57.71, so a tick comes up about 52 % of the time. Konec then has 0.01, or roughly one
        // event in 5,800, which keeps games from being cut off early.
        const std::array<double, Cup + 1> weights{
            5,                                 // Start
            5,                                 // Stop
            finished ? 0.3 : 0.01,             // Konec
            5,                                 // Vyhodnoť
            1.5,                               // Cheat
            1.5,                               // ?
            8,                                 // an option button
            model.timerRunning() ? 30.0 : 0.0, // a tick
            finished ? 0.6 : 0.1,              // the picture
            0.6,                               // a patch
            1,                                 // a cup
        };
        std::discrete_distribution<int> choose(weights.begin(), weights.end());
        Event event;
        const int kind = choose(rng_);
        switch (kind) {
        case Start:
            return command(1);
        case Stop:
            return command(2);
        case Konec:
            return command(3);
        case Evaluate:
            return command(4);
        case Cheat:
            event = command(5);
            event.answer = cheatAnswer();
            return event;
        case Help:
            return command(6);
        case Pick:
            event.kind = Kind::Option;
            // The random column can also hit the ball. With seven columns, a player with
            // rightPick_ of 0.15 is right in about 0.15 + 0.85 / 7 = 27 % of picks.
            event.number = chance(rightPick_) ? model.ball() : column();
            return event;
        case Tick:
            event.kind = Kind::Tick;
            event.random = random();
            return event;
        case Picture:
            return clickIn("Image1", {720, 2640, 5100, 3375});
        case Patch: {
            constexpr std::array<Rect, 3> patches{
                Rect{1920, 4800, 255, 255}, Rect{2640, 3960, 255, 255}, Rect{4200, 4680, 975, 855}};
            const int patch = std::uniform_int_distribution<int>(0, 2)(rng_);
            return clickIn("Label" + std::to_string(patch + 6), patches[patch]);
        }
        case Cup: {
            const int cup = column();
            // The cups lie 960 twips, or 64 pixels, apart: cup 0 covers pixels 48 to 88 across,
            // cup 1 pixels 112 to 152.
            return clickIn(
                "Shape1(" + std::to_string(cup) + ')', {720 + 960 * cup, 1320, 615, 495});
        }
        default:
            // A weight without its case would silently become some other event.
            qFatal("no event for the drawn kind %d", kind);
        }
    }

private:
    struct Rect {
        int left, top, width, height; // twips
    };

    // Leaves kind alone, relying on Event's default of Kind::Command.
    static Event command(int number)
    {
        Event event;
        event.number = number;
        return event;
    }

    Event clickIn(std::string target, Rect rect)
    {
        Event event;
        event.kind = Kind::Click;
        event.target = std::move(target);
        // Separate statements fix the order of the two draws, so a seed gives the same point
        // regardless of how a compiler orders arguments.
        event.point.x = pixel(rect.left, rect.width);
        event.point.y = pixel(rect.top, rect.height);
        return event;
    }

    // Picks a pixel of the span, both ends included; the - 1 keeps it off the first pixel beyond.
    // For start 1920 and length 255 the range is 128 to 144. The span must cover at least one
    // whole pixel, or the distribution's bounds would be reversed.
    int pixel(int start, int length)
    {
        return std::uniform_int_distribution<int>(
            start / twipsPerPixel, (start + length) / twipsPerPixel - 1)(rng_);
    }

    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    int column() { return std::uniform_int_distribution<int>(0, model::columns - 1)(rng_); }

    // Mostly the generator's own kind of number (24 random bits), sometimes the edges of
    // [0, 1) and of the seven columns.
    float random()
    {
        if (!chance(0.15)) {
            // A float holds every integer below 2^24 exactly, so the product is not rounded and
            // its largest value, (2^24 - 1) / 2^24, stays below 1.
            constexpr float scale = 1.0f / (1 << 24);
            return float(std::uniform_int_distribution<std::uint32_t>(0, (1 << 24) - 1)(rng_))
                * scale;
        }
        // The lower edge of a column, such as 3/7. Cases 2 to 4 return it, its neighbour below and
        // its neighbour above, where the slightest difference in rounding could select another
        // column.
        const float boundary = float(column()) / model::columns;
        switch (std::uniform_int_distribution<int>(0, 4)(rng_)) {
        case 0:
            return 0.0f;
        case 1:
            return std::nextafter(1.0f, 0.0f);
        case 2:
            return boundary;
        case 3:
            return std::nextafter(boundary, 0.0f) < 0 ? 0.0f : std::nextafter(boundary, 0.0f);
        default:
            return std::nextafter(boundary, 1.0f);
        }
    }

    // Gives an exact code in 35 % of the draws, a near miss in another 35 %, and otherwise zero to
    // eight characters from the pool. That length counts characters, not bytes, as some pool
    // entries take several bytes.
    std::string cheatAnswer()
    {
        static const std::array<std::string, 3> codes{"509", "381", "40404"};
        const std::string& code = codes[std::uniform_int_distribution<int>(0, 2)(rng_)];
        const double kind = std::uniform_real_distribution<double>(0, 1)(rng_);
        if (kind < 0.35)
            return code;
        if (kind < 0.7)
            return nearMiss(code);
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 8)(rng_);
        for (int i = 0; i < length; ++i)
            text += character();
        return text;
    }

    // Changes the code in one of eight ways. The result may still be the code itself, for instance
    // when a digit is replaced by the same digit; that does no harm, since the model judges the
    // answer and not this function.
    std::string nearMiss(std::string code)
    {
        // Draws a position in the code, which must not be empty. For "509", at(0) gives 0 to 2, an
        // existing character to erase or replace, while at(1) also allows 3, so that an insertion
        // can go at the end.
        const auto at = [&](std::size_t extra) {
            return std::uniform_int_distribution<std::size_t>(0, code.size() - 1 + extra)(rng_);
        };
        switch (std::uniform_int_distribution<int>(0, 7)(rng_)) {
        case 0:
            return ' ' + code;
        case 1:
            return code + ' ';
        case 2:
            return code + '\n';
        case 3:
            return code.erase(at(0), 1);
        case 4:
            return code.insert(at(1), character());
        case 5:
            return code.replace(at(0), 1, character());
        case 6:
            return code + code;
        default: {
            // The same digits, full width: they look alike but are other characters.
            std::string wide;
            // Works for digits only: the full-width digits are consecutive in UTF-8, from EF BC 90
            // for 0, so '5' becomes EF BC 95.
            for (const char digit : code)
                wide += "\xEF\xBC" + std::string(1, char(0x90 + digit - '0'));
            return wide;
        }
        }
    }

    std::string character()
    {
        // The entries are strings because several are multi-byte characters. The zero byte needs
        // the length constructor, as a plain literal would end before it.
        static const std::array<std::string, 20> pool{"0", "1", "3", "4", "5", "8", "9", " ", "\t",
            "a", "Z", "!", "-", "\xC3\xA1", "\xC4\x9B", "\xC5\xA1", "\xC5\x99", "\xC5\xBD",
            std::string(1, '\0'), "\xE2\x82\xAC"};
        return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng_)];
    }

    // Every draw advances this one generator, so adding, removing or reordering a draw changes all
    // later events of a seed. The standard does not fix the distributions' algorithms either, so
    // another standard library may give a seed another walk.
    std::mt19937 rng_;
    double rightPick_ = 0.5;
};

// What the walks have reached, to show that they test what they claim to.
struct Coverage {
    // Indexed by the numeric value of TurnModel::State and counted after each event, so it
    // measures events spent in a state, not entries into it.
    std::array<int, 5> states{};
    int games = 0;
    int wins = 0;
    int picturesClickedAway = 0;
    int konec = 0;
    // Counts events after which the score is below zero, not games.
    int negativeScores = 0;
    int codesAccepted = 0;
};

// The real window and the model, fed the same events.
class SideBySide {
public:
    SideBySide() { fresh(); }

    const TurnModel& model() const { return model_; }

    // Applies one event to both; the mismatch it shows, if any.
    std::optional<std::string> apply(const Event& event, Coverage* coverage = nullptr)
    {
        Form1Window& window = game_->window;
        ScriptedPlatform& platform = game_->platform;
        // The error boxes are a running total, so count() needs the value from before the event to
        // tell whether this one added any.
        const int errorsBefore = model_.observe().errorBoxes;
        const TurnModel::State stateBefore = model_.state();
        switch (event.kind) {
        case Kind::Command:
            platform.answers = {event.answer};
            click(window.command(event.number));
            // Cleared so that an answer this event did not ask for cannot serve a later one; the
            // random numbers of a tick are treated the same way.
            platform.answers.clear();
            switch (event.number) {
            case 1:
                model_.start();
                break;
            case 2:
                model_.stop();
                break;
            case 3:
                model_.konec();
                break;
            case 4:
                model_.evaluate();
                break;
            case 5:
                model_.cheat(event.answer);
                break;
            default:
                model_.help();
                break;
            }
            break;
        case Kind::Option:
            click(window.option(event.number));
            model_.pick(event.number);
            break;
        case Kind::Tick:
            platform.randoms = {event.random};
            // A reduced walk may have lost the event that started the timer, so a tick can arrive
            // while it is stopped. Only a tick reported as delivered is expected in ticksSeen_.
            if (deliverTick(window))
                ++ticksSent_;
            platform.randoms.clear();
            model_.tick(event.random);
            break;
        case Kind::Click:
            clickAt(window, QPoint(event.point.x, event.point.y));
            model_.click(event.point);
            break;
        }

        // Checked before the comparison, because a tick the model never got would otherwise appear
        // as a puzzling difference in the controls.
        if (ticksSeen_ != ticksSent_)
            return "the timer ticked on its own: " + std::to_string(ticksSeen_ - ticksSent_)
                + " unexpected ticks";
        const Observation expected = model_.observe();
        const Observation shown = observe();
        if (expected != shown)
            return "in the model's state " + std::string(model::stateName(model_.state()))
                + ", score " + std::to_string(model_.score()) + ":\n"
                + model::differences(expected, shown);

        if (coverage != nullptr)
            count(*coverage, event, stateBefore, errorsBefore);
        // Both sides agree at this point, so the model speaks for the window too. After fresh()
        // the references window and platform no longer point to live objects and must not be used.
        if (model_.ended()) {
            fresh(); // the player starts the program again
        } else if (++sinceRepaint_ >= eventsPerRepaint && !window.timer().isActive()) {
            sinceRepaint_ = 0;
            // Whatever this changes in the window is compared only after the next event.
            QCoreApplication::processEvents();
        }
        return std::nullopt;
    }

private:
    void fresh()
    {
        // Destroys the old window before the new one is built, so that the two never exist side by
        // side.
        game_.reset();
        game_ = std::make_unique<GameWindow>();
        model_ = TurnModel();
        // Both counters restart with the new window, since only their equality matters. The lambda
        // below keeps a pointer to this object, so a SideBySide must stay where it was created.
        ticksSent_ = ticksSeen_ = 0;
        QObject::connect(
            &game_->window.timer(), &QTimer::timeout, &game_->window, [this] { ++ticksSeen_; });
    }

    // Reads the window's visible state into the model's terms. Buttons, labels and text boxes are
    // numbered from 1, options, balls and cups from 0, hence the n - 1 for the arrays. Once the
    // game has ended, only ended and ends are filled in.
    Observation observe() const
    {
        const Form1Window& w = game_->window;
        Observation o;
        o.ended = w.hasEnded();
        o.ends = game_->platform.ends;
        if (o.ended)
            return o;
        for (int n = 1; n <= model::commandButtons; ++n) {
            o.commandEnabled[n - 1] = w.command(n)->isEnabled();
            // Accumulates over all fixed controls: a single hidden one makes the flag false for
            // the whole observation.
            o.fixedControlsShown = o.fixedControlsShown && w.command(n)->isVisible();
        }
        for (int i = 0; i < model::columns; ++i) {
            o.optionEnabled[i] = w.option(i)->isEnabled();
            o.optionChecked[i] = w.option(i)->isChecked();
            o.ballVisible[i] = w.ball(i)->isVisible();
            o.ballColour[i] = w.ball(i)->borderColour();
            o.ballOutline[i] = w.ball(i)->borderWidth();
            o.fixedControlsShown
                = o.fixedControlsShown && w.option(i)->isVisible() && w.cup(i)->isVisible();
        }
        o.fixedControlsShown = o.fixedControlsShown && w.frame()->isVisible();
        for (int n = 1; n <= model::labels; ++n)
            o.labelVisible[n - 1] = w.label(n)->isVisible();
        o.score = w.label(1)->text().toStdString();
        o.text1Visible = w.text(1)->isVisible();
        o.text1 = w.text(1)->text().toStdString();
        o.text2Visible = w.text(2)->isVisible();
        o.text2 = w.text(2)->text().toStdString();
        o.pictureTwips = w.picture()->widthTwips();
        // A hidden picture counts as 0 pixels wide, while its width in twips is reported either
        // way.
        o.picturePixels = w.picture()->isVisible() ? w.picture()->width() : 0;
        o.timerActive = w.timer().isActive();
        // Totals since this window was created, so a box shown once too often is noticed even
        // though it is no longer open.
        o.inputBoxes = int(game_->platform.prompts.size());
        o.errorBoxes = int(game_->platform.criticalBoxes.size());
        return o;
    }

    void count(
        Coverage& coverage, const Event& event, TurnModel::State before, int errorsBefore) const
    {
        ++coverage.states[std::size_t(model_.state())];
        // Only the event that enters Finished is a win; later events in that state would otherwise
        // count the same win again.
        if (before != TurnModel::State::Finished && model_.state() == TurnModel::State::Finished)
            ++coverage.wins;
        if (model_.score() < 0)
            ++coverage.negativeScores;
        // An answer counts as accepted when Command5 added no error box.
        if (event.kind == Kind::Command && event.number == 5
            && model_.observe().errorBoxes == errorsBefore)
            ++coverage.codesAccepted;
        if (model_.ended()) {
            ++coverage.games;
            if (event.kind == Kind::Click)
                ++coverage.picturesClickedAway;
            else
                ++coverage.konec;
        }
    }

    std::unique_ptr<GameWindow> game_;
    TurnModel model_;
    int ticksSent_ = 0;
    int ticksSeen_ = 0;
    // Keeps growing while the timer runs, so an overdue repaint happens at the first event that
    // leaves the timer stopped. It carries over into the next game.
    int sinceRepaint_ = 0;
};

// The mismatch a fresh window shows under these events, if any.
std::optional<std::string> replay(const std::vector<Event>& events)
{
    SideBySide run;
    for (const Event& event : events) {
        // Any mismatch counts as a failure, so a shortened walk may fail with a different message
        // than the original one.
        if (auto mismatch = run.apply(event))
            return mismatch;
    }
    return std::nullopt;
}

// The shortest prefix of a failing walk that fails again from a fresh window.
std::vector<Event> shortestFailingPrefix(std::vector<Event> events)
{
    std::size_t failing = events.size(); // known to fail
    std::size_t passing = 0;             // the empty walk passes
    // Binary search that keeps the prefix of length failing failing and the one of length passing
    // passing. If event 37 of 100 is at fault, it tries 50, 25, 37, 31, 34, 35 and 36 and stops at
    // 37. This works because a replay stops at its first mismatch, so longer prefixes fail too.
    while (failing - passing > 1) {
        const std::size_t middle = passing + (failing - passing) / 2;
        if (replay({events.begin(), events.begin() + std::ptrdiff_t(middle)}))
            failing = middle;
        else
            passing = middle;
    }
    events.resize(failing);
    return events;
}

// Drops chunks of events, halving the chunk size, as long as the rest still fails: what is
// left is the handful of events the fault needs.
std::vector<Event> reduce(std::vector<Event> events)
{
    QElapsedTimer clock;
    clock.start();
    // Asked only between replays, so a replay already under way is finished even if it overruns
    // the limit.
    const auto inTime = [&clock] { return clock.elapsed() < reductionMilliseconds; };
    // If only events 3 and 6 of 8 matter, chunks of 4 drop nothing, chunks of 2 leave 3 to 6, and
    // single events leave 3 and 6. Halving a chunk of 1 gives 0 and ends the loop; a list of one
    // event is returned as it is.
    for (std::size_t chunk = events.size() / 2; chunk >= 1 && inTime(); chunk /= 2) {
        for (std::size_t at = 0; at + chunk <= events.size() && inTime();) {
            std::vector<Event> shorter(events.begin(), events.begin() + std::ptrdiff_t(at));
            shorter.insert(
                shorter.end(), events.begin() + std::ptrdiff_t(at + chunk), events.end());
            // Only a list that still fails replaces events, so the result fails even when time
            // runs out. After a removal, at stays put because the following events have moved up
            // to it.
            if (replay(shorter))
                events = std::move(shorter);
            else
                at += chunk;
        }
    }
    return events;
}

} // namespace

// One object serves all seeds, so its fields add up over the rows and cleanupTestCase() judges
// them together. Running a single row makes that one walk responsible for all the coverage.
class ModelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowFollowsTheModel_data();
    void windowFollowsTheModel();
    void cleanupTestCase() const;

private:
    Coverage coverage_;
    bool shrunk_ = false;
    qint64 events_ = 0;
    qint64 nanoseconds_ = 0;
};

void ModelTest::initTestCase()
{
    silenceUnacceptedClickWarnings();
}

void ModelTest::windowFollowsTheModel_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= seedCount; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void ModelTest::windowFollowsTheModel()
{
    QFETCH(unsigned, seed);
    EventSource source(seed);
    SideBySide run;
    // The full history is kept because shrinking has to replay the walk from its first event.
    std::vector<Event> events;
    events.reserve(eventsPerSeed);

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < eventsPerSeed; ++i) {
        events.push_back(source.next(run.model()));
        const Event& event = events.back();
        if (auto mismatch = run.apply(event, &coverage_)) {
            std::ostringstream report;
            report << "seed " << seed << ": after event " << events.size() << " ("
                   << describe(event) << ") the window differs " << *mismatch;
            // Shrinking takes a while; the first failing seed is the one to read.
            if (!shrunk_) {
                shrunk_ = true;
                const auto prefix = shortestFailingPrefix(events);
                const auto reduced = reduce(prefix);
                report << "shortest failing prefix, " << prefix.size() << " events:\n"
                       << describe(prefix) << "reduced to " << reduced.size() << " events:\n"
                       << describe(reduced);
            }
            // Leaves the function at once, so a failing seed adds nothing to the speed figures
            // below, though its matching events stay in coverage_. The remaining seeds still run.
            QFAIL(report.str().c_str());
        }
    }
    nanoseconds_ += clock.nsecsElapsed();
    events_ += eventsPerSeed;
}

void ModelTest::cleanupTestCase() const
{
    // No seed ran to its end, so there is no speed to compute and coverage is not judged.
    if (events_ == 0)
        return;
    const auto seconds = static_cast<double>(nanoseconds_) / 1e9;
    qInfo("%lld events in %.1f s: %.0f events per second", events_, seconds,
        static_cast<double>(events_) / seconds);
    const auto& s = coverage_.states;
    // The labels follow the numeric order of TurnModel::State and must change with it. The figures
    // are printed before the checks, because the first failing QVERIFY leaves the function.
    qInfo("events per state: Ready %d, Hopping %d, Stopped %d, Picked %d, Finished %d; "
          "%d games won, %d ended (%d by the picture, %d by Konec); %d codes accepted",
        s[0], s[1], s[2], s[3], s[4], coverage_.wins, coverage_.games,
        coverage_.picturesClickedAway, coverage_.konec, coverage_.codesAccepted);
    // A walk that never gets somewhere checks nothing there.
    for (const int visits : s)
        QVERIFY(visits > 0);
    QVERIFY(coverage_.wins > 0);
    QVERIFY(coverage_.picturesClickedAway > 0);
    QVERIFY(coverage_.konec > 0);
    QVERIFY(coverage_.negativeScores > 0);
    QVERIFY(coverage_.codesAccepted > 0);
}

KUZMERKA_TEST_MAIN(ModelTest)
#include "tst_model.moc"
