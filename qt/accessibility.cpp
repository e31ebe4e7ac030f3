#include "accessibility.h"

#include "form1window.h"

#include <QAccessibleWidget>

namespace kuzmerka {

namespace {

// A top-level plain widget would be a "filler"; screen readers find an application's windows
// by their frame role and read the title from it.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) { }
};

class NotificationAccessible : public QAccessibleWidget {
public:
    explicit NotificationAccessible(NotificationLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    // Qt asks for each class from the most derived one up, so these come before its own
    // QWidget and QLabel interfaces; an Announcer is found as a NotificationLabel.
    if (className == QLatin1String(Form1Window::staticMetaObject.className()))
        return new WindowAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String(NotificationLabel::staticMetaObject.className()))
        return new NotificationAccessible(static_cast<NotificationLabel*>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : NotificationLabel(parent)
{
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::announce(const QString& message)
{
    if (message.isEmpty())
        return;
    // Screen readers speak a notification when it becomes showing, so it is shown anew.
    hide();
    setText(message);
    show();
}

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    (void)installed;
}

} // namespace kuzmerka
