// Form1 on Qt: builds the widgets from the design table, routes their events to the game's
// procedures and shows the game's control properties on them after every event.
#pragma once

#include "design.h"
#include "runtime.h"

#include <QButtonGroup>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuzmerka {

class Announcer;
class PictureWidget;
class ShapeWidget;

inline constexpr const char* pictureResource = ":/kuzmerka/reward.jpg";

class Form1Window : public QWidget {
    Q_OBJECT
public:
    Form1Window(Platform& platform, std::string contactAddress, QWidget* parent = nullptr);

    // Runs Form1's Load and shows its result; called once, before the window is shown.
    void load();
    // Ends the program: closes the window, leaves the event loop, and lets no further event
    // reach the game.
    void end();
    bool hasEnded() const { return ended_; }

    const design::Runtime& game() const { return game_; }

    // The widget built for a control of the design table, or nullptr.
    QWidget* control(std::string_view name, int index = design::noIndex) const;
    // The controls that take the focus, in tab order.
    std::vector<QWidget*> tabOrder() const;

    QPushButton* command(int number) const { return commands_.at(number - 1); }
    QLabel* label(int number) const { return labels_.at(number - 1); }
    QRadioButton* option(int column) const { return options_.at(column); }
    ShapeWidget* cup(int column) const { return cups_.at(column); }
    ShapeWidget* ball(int column) const { return balls_.at(column); }
    ShapeWidget* frame() const { return frame_; }
    QLineEdit* text(int number) const { return texts_.at(number - 1); }
    PictureWidget* picture() const { return picture_; }
    const QTimer& timer() const { return timer_; }

protected:
    // Tab and Shift+Tab walk the designed tab order by the shared rule, one stop per option
    // button; Qt alone would make the exclusive group a single stop.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* create(const design::Control& control);
    void bindEvents();
    // The keys Qt's buttons leave alone: Enter presses a command button, as on the other
    // desktops, and every arrow moves the pick to the neighbouring option, round the row.
    bool takeKey(QWidget* control, int key);
    // Hands an event to the game, which runs its procedure if it takes it; either way the
    // widgets then show the game's values again, undoing what a refused event did to them
    // (an option it checked).
    void raise(std::string_view control, int index = design::noIndex);
    const design::Control* focusedControl() const;
    void describeResults() const;
    void showProperties();
    void showOptionValue(int column, bool value);

    design::Runtime game_;
    QTimer timer_;
    QButtonGroup optionGroup_;
    bool ended_ = false;
    bool showing_ = false; // the window is writing the game's values to its widgets

    std::vector<std::pair<const design::Control*, QWidget*>> built_;
    std::array<QPushButton*, 6> commands_{};
    std::array<QLabel*, 9> labels_{};
    ColumnArray<QRadioButton*> options_{};
    ColumnArray<ShapeWidget*> cups_{};
    ColumnArray<ShapeWidget*> balls_{};
    ShapeWidget* frame_ = nullptr;
    std::array<QLineEdit*, 2> texts_{};
    PictureWidget* picture_ = nullptr;
    Announcer* announcer_ = nullptr;
};

} // namespace kuzmerka
