// What assistive technology is told beyond Qt's defaults: the game's window is a frame, and
// a notification label is announced by screen readers as soon as it shows.
#pragma once

#include <QLabel>

namespace kuzmerka {

// A label that screen readers present when it shows, with no move by the player: its name
// is its text and its description says more (the score beside a result).
class NotificationLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Shows a message to assistive technology alone: it draws nothing and takes no input.
class Announcer : public NotificationLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void announce(const QString& message); // nothing, for an empty one
};

// Installs the accessible interfaces of the window and of notification labels; once, before
// the first widget is built.
void installAccessibility();

} // namespace kuzmerka
