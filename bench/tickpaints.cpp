// What one tick of Timer1 repaints, counted in an offscreen run: every paint event of every
// widget with its region, laid against the area a tick has to change (the old ball, the new
// ball and, when shown, Text2). bench/run prints the table this writes.
#include "application.h"
#include "design.h"
#include "form1window.h"
#include "shape.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kuzmerka;

// Longer than the fourteen-entry column sequence below, so with one draw a tick each scenario
// meets the tick that leaves the ball in place.
constexpr int ticksPerScenario = 20;
constexpr int exposeTimeoutMs = 5000;
constexpr const char* benchContactAddress = "bench@example.org";
constexpr const char* positionBoxesCode = "381";

// The ball's columns, tick after tick; the repeated 6 is a tick on which the ball stays put.
constexpr std::array columns{3, 0, 6, 6, 2, 5, 1, 4, 0, 3, 5, 2, 6, 1};

// Replaces what would vary or wait: the draws are scripted, the input box answers at once, and the
// critical box and end do nothing, so a run needs no player.
class BenchPlatform : public Platform {
public:
    float random() override
    {
        const int column = columns[next_++ % columns.size()];
        // The middle of the column's share of the range 0 to 1: with seven columns, 3 gives 3.5 /
        // 7 = 0.5. Scaled back by the column count it truncates to 3, with half a column to spare
        // against float rounding.
        return (static_cast<float>(column) + 0.5f) / columnCount;
    }
    std::string inputBox(const std::string& /*prompt*/, const std::string& /*title*/) override
    {
        return answer;
    }
    void criticalBox(const std::string& /*prompt*/, const std::string& /*title*/) override { }
    void end() override { }

    std::string answer;

private:
    // Counts draws over the platform's lifetime and is not reset between scenarios, so the second
    // one carries on in the sequence.
    std::size_t next_ = 0;
};

int regionArea(const QRegion& region)
{
    // The rectangles of a QRegion do not overlap, so the sum counts each pixel once; an empty
    // region gives 0.
    int area = 0;
    for (const QRect& rect : region)
        area += rect.width() * rect.height();
    return area;
}

QString regionText(const QRegion& region)
{
    // Two neighbouring balls read as "64,96 17x17 + 128,96 17x17"; an empty region gives an empty
    // string.
    QStringList rects;
    for (const QRect& rect : region)
        rects << QStringLiteral("%1,%2 %3x%4")
                     .arg(rect.x())
                     .arg(rect.y())
                     .arg(rect.width())
                     .arg(rect.height());
    return rects.join(QStringLiteral(" + "));
}

struct Paint {
    QWidget* widget;
    QRegion region; // in the window's coordinates
};

// Records every paint event of the window and its children, tick by tick.
class TickRecorder : public QObject {
public:
    explicit TickRecorder(Form1Window& window) : window_(window)
    {
        names_[&window] = QStringLiteral("Form1");
        for (const auto& control : design::controls()) {
            QString name = QString::fromUtf8(control.name.data(), qsizetype(control.name.size()));
            if (control.index != design::noIndex)
                name += QStringLiteral("(%1)").arg(control.index);
            names_[window.control(control.name, control.index)] = name;
        }
        // Slots run in the order they were connected, so the recorder has to be built after the
        // window has connected its own handler; otherwise tick would read the previous tick's
        // properties.
        connect(&window.timer(), &QTimer::timeout, this, &TickRecorder::tick);
    }

    // Counts the given number of ticks from now, then reports them; false if any tick painted
    // outside what it had to change.
    bool run(const char* title, int ticks)
    {
        ticks_.clear();
        oldBall_ = visibleBall();
        wanted_ = std::size_t(ticks);
        recording_ = true;
        QEventLoop loop;
        // Refers to a local loop, so it may be called only while run is in exec; tick clears
        // recording_ before calling it, and later ticks return early.
        done_ = [&loop] { loop.quit(); };
        // Installed on the application, the filter sees the events of the window and its children
        // before they do.
        qApp->installEventFilter(this);
        loop.exec();
        qApp->removeEventFilter(this);
        return report(title);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Paints that come before the first counted tick belong to no tick and are dropped; later
        // ones go to the latest tick.
        if (event->type() == QEvent::Paint && object->isWidgetType() && recording_
            && !ticks_.empty()) {
            auto* widget = static_cast<QWidget*>(object);
            // A paint region is in its widget's own coordinates; the offset moves it to the
            // window's, where regions of different widgets can be united.
            const QPoint offset = widget->mapTo(&window_, QPoint());
            ticks_.back().paints.push_back(
                {widget, static_cast<QPaintEvent*>(event)->region().translated(offset)});
        }
        // Watching only: the widget still gets the event and paints.
        return false;
    }

private:
    struct Tick {
        std::optional<int> oldBall;
        std::optional<int> newBall;
        QRegion needed;
        std::vector<Paint> paints;
    };

    std::optional<int> visibleBall() const
    {
        for (int column = 0; column < columnCount; ++column) {
            // isHidden tells the ball's own state, even while the window itself is not shown.
            if (!window_.ball(column)->isHidden())
                return column;
        }
        return std::nullopt;
    }

    QRegion ballArea(std::optional<int> column) const
    {
        return column ? QRegion(window_.ball(*column)->geometry()) : QRegion();
    }

    // Runs after the window's own handler: the tick's properties are shown, its paints are
    // pending, and they are delivered before the next tick.
    void tick()
    {
        if (!recording_)
            return;
        // Stops one tick late: with 20 wanted, the 20th tick's paints arrive only after it, so the
        // 21st tick ends the recording.
        if (ticks_.size() == wanted_) {
            recording_ = false; // this tick's paints are not counted
            done_();
            return;
        }
        const auto newBall = visibleBall();
        // At the design's 17 by 17 pixels a moving ball needs 2 × 289 = 578 px; when it stays put
        // the two areas coincide and 289 px remain.
        QRegion needed = ballArea(oldBall_) | ballArea(newBall);
        if (!window_.text(2)->isHidden())
            needed |= window_.text(2)->geometry();
        // The paint list starts empty; eventFilter fills it until the next tick adds its own
        // entry.
        ticks_.push_back({oldBall_, newBall, needed, {}});
        oldBall_ = newBall;
    }

    QString name(QWidget* widget) const
    {
        const auto it = names_.find(widget);
        return it != names_.end() ? it->second
                                  : QString::fromLatin1(widget->metaObject()->className());
    }

    bool report(const char* title) const
    {
        const auto column
            = [](std::optional<int> c) { return c ? std::to_string(*c) : std::string("-"); };
        std::printf("%s: %d ticks\n", title, int(ticks_.size()));
        std::printf("  %-4s %-3s %-3s %-9s %-9s %s\n", "tick", "old", "new", "area px", "extra px",
            "painted (widget: rectangles in the window)");
        const QRegion whole(window_.rect());
        int wholeWindow = 0;
        int extraTotal = 0;
        int areaMax = 0;
        std::map<int, int> paintCounts;
        for (std::size_t i = 0; i < ticks_.size(); ++i) {
            const Tick& tick = ticks_[i];
            QRegion painted;
            QStringList parts;
            for (const Paint& paint : tick.paints) {
                // United, so pixels painted by both the window and a child count once in the area;
                // the whole-window count below goes by single events.
                painted |= paint.region;
                if (paint.region == whole)
                    ++wholeWindow;
                parts << name(paint.widget) + QStringLiteral(": ") + regionText(paint.region);
            }
            const int area = regionArea(painted);
            const int extra = regionArea(painted - tick.needed);
            extraTotal += extra;
            areaMax = std::max(areaMax, area);
            ++paintCounts[int(tick.paints.size())];
            std::printf("  %-4d %-3s %-3s %-9d %-9d %s\n", int(i + 1), column(tick.oldBall).c_str(),
                column(tick.newBall).c_str(), area, extra,
                parts.isEmpty() ? "nothing" : qUtf8Printable(parts.join(QStringLiteral("; "))));
        }
        QStringList counts;
        for (const auto& [paints, ticks] : paintCounts)
            counts << QStringLiteral("%1 ticks with %2").arg(ticks).arg(paints);
        std::printf(
            "  paint events per tick: %s; largest area %d px of the window's %d px; whole window "
            "repainted %d times; painted outside old ball, new ball and Text2: %d px\n",
            qUtf8Printable(counts.join(QStringLiteral(", "))), areaMax, regionArea(whole),
            wholeWindow, extraTotal);
        return wholeWindow == 0 && extraTotal == 0;
    }

    Form1Window& window_;
    std::map<QWidget*, QString> names_;
    std::vector<Tick> ticks_;
    std::optional<int> oldBall_;
    std::size_t wanted_ = 0;
    bool recording_ = false;
    std::function<void()> done_;
};

void settle()
{
    // Works off what is already queued, so that paints caused by start-up or a click are done
    // before recording starts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    // QApplication picks its platform plugin when constructed, so the default has to be set before
    // it; a value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    prepareApplication(application);

    BenchPlatform platform;
    Form1Window window(platform, benchContactAddress);
    window.load();
    window.show();
    QEventLoop exposed;
    QTimer::singleShot(exposeTimeoutMs, &exposed, &QEventLoop::quit);
    while (!window.windowHandle()->isExposed()
        && exposed.processEvents(QEventLoop::WaitForMoreEvents)) { }
    settle();

    TickRecorder recorder(window);
    window.command(1)->click(); // Start
    settle();
    bool ok = recorder.run("Position boxes hidden", ticksPerScenario);

    // Stop, pick and evaluate to get Start back, then show the boxes that follow the ball.
    window.command(2)->click();
    window.option(0)->click();
    window.command(4)->click();
    // Set before the click, because click runs the button's procedure at once and the input box
    // returns whatever answer holds then.
    platform.answer = positionBoxesCode;
    window.command(5)->click();
    window.command(1)->click();
    settle();
    // The call stands before ok, so the second scenario is measured and printed even if the first
    // one failed.
    ok = recorder.run("Position boxes shown (cheat 381)", ticksPerScenario) && ok;

    std::printf("%s\n",
        ok ? "RESULT: each tick repaints only the old ball, the new ball and Text2"
           : "RESULT: some tick repaints more than the old ball, the new ball and Text2");
    return ok ? 0 : 1;
}
