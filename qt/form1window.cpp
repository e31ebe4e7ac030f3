#include "form1window.h"

#include "accessibility.h"
#include "events.h"
#include "focus.h"
#include "picture.h"
#include "shape.h"
#include "spoken.h"
#include "toqt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace kuzmerka {

namespace {

using design::Kind;

QRect toPixels(const design::Twips& rect)
{
    return {design::toPixels(rect.left), design::toPixels(rect.top), design::toPixels(rect.width),
        design::toPixels(rect.height)};
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void showVisible(QWidget* widget, bool visible)
{
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

void showEnabled(QWidget* widget, bool enabled)
{
    if (widget->isEnabled() != enabled)
        widget->setEnabled(enabled);
}

void showText(QLineEdit* edit, const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    if (edit->text() != shown)
        edit->setText(shown);
}

void describeForScreenReaders(const design::Control& control, QWidget* widget)
{
    if (const auto spoken = design::spokenFor(control)) {
        widget->setAccessibleName(QString::fromStdString(spoken->name));
        widget->setAccessibleDescription(QString::fromStdString(spoken->description));
    }
}

// The result labels, which screen readers announce when they show.
bool isResult(const design::Control& control)
{
    return control.name == "Label2" || control.name == "Label3";
}

} // namespace

Form1Window::Form1Window(Platform& platform, std::string contactAddress, QWidget* parent)
    : QWidget(parent), game_(platform, std::move(contactAddress))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(hopIntervalMs);
    build();
    bindEvents();
}

void Form1Window::build()
{
    setWindowTitle(toQString(design::form1.caption));
    setFixedSize(
        design::toPixels(design::form1.clientWidth), design::toPixels(design::form1.clientHeight));
    setFont(toQFont(design::windowDefault));
    QPalette background = palette();
    background.setColor(QPalette::Window, toQColor(design::form1.backColour, background));
    setPalette(background);
    setAutoFillBackground(true);

    // Qt stacks siblings in creation order, so the windowless items are created back to
    // front; the controls that follow them lie in front of all of them.
    const auto controls = design::controls();
    const auto windowless = controls.first(design::windowlessCount());
    std::for_each(windowless.rbegin(), windowless.rend(),
        [this](const design::Control& control) { built_.emplace_back(&control, create(control)); });
    for (const auto& control : controls.subspan(windowless.size()))
        built_.emplace_back(&control, create(control));

    optionGroup_.setExclusive(true);
    for (int column = 0; column < columnCount; ++column)
        optionGroup_.addButton(options_[column], column);
    for (QWidget* button : commands_)
        button->installEventFilter(this);
    for (QWidget* option : options_)
        option->installEventFilter(this);

    const auto order = tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    announcer_ = new Announcer(this);
    announcer_->setObjectName(QStringLiteral("Announcer"));
    describeResults();
}

void Form1Window::describeResults() const
{
    // Before a result label shows, so that a screen reader announces it with the new score.
    const QString withScore = QString::fromStdString(design::resultDescription(game_.controls()));
    label(2)->setAccessibleDescription(withScore);
    label(3)->setAccessibleDescription(withScore);
}

QWidget* Form1Window::create(const design::Control& control)
{
    const int number = design::nameNumber(control.name);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case Kind::CommandButton: {
        auto* button = new QPushButton(toQString(control.caption), this);
        button->setAutoDefault(false);
        commands_.at(number - 1) = button;
        widget = button;
        break;
    }
    case Kind::OptionButton: {
        auto* option = new QRadioButton(this);
        options_.at(control.index) = option;
        widget = option;
        break;
    }
    case Kind::Label: {
        auto* label = isResult(control) ? new NotificationLabel(toQString(control.caption), this)
                                        : new QLabel(toQString(control.caption), this);
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, toQColor(buttonFaceColour, colours));
        colours.setColor(QPalette::WindowText, toQColor(control.foreColour, colours));
        label->setPalette(colours);
        label->setAutoFillBackground(true);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignTop
            | (control.alignment == design::Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft));
        if (control.font)
            label->setFont(toQFont(*control.font));
        labels_.at(number - 1) = label;
        widget = label;
        break;
    }
    case Kind::Shape: {
        auto* shape = new ShapeWidget(control.shapeForm, this);
        shape->setBorderColour(control.borderColour);
        shape->setBorderWidth(control.borderWidth);
        if (control.name == "Shape1")
            cups_.at(control.index) = shape;
        else if (control.name == "Shape2")
            balls_.at(control.index) = shape;
        else
            frame_ = shape;
        widget = shape;
        break;
    }
    case Kind::TextBox: {
        auto* edit = new QLineEdit(this);
        // The boxes only give away positions; typing into them would mean nothing.
        edit->setReadOnly(true);
        texts_.at(number - 1) = edit;
        widget = edit;
        break;
    }
    case Kind::Image: {
        picture_ = new PictureWidget(QString::fromLatin1(pictureResource), this);
        widget = picture_;
        break;
    }
    }
    widget->setObjectName(control.index == design::noIndex
            ? toQString(control.name)
            : toQString(control.name) + QString::number(control.index));
    widget->setGeometry(toPixels(control.rect));
    describeForScreenReaders(control, widget);
    return widget;
}

void Form1Window::bindEvents()
{
    for (const auto& binding : design::eventBindings) {
        const std::string_view name = binding.control;
        if (name == "Timer1")
            connect(&timer_, &QTimer::timeout, this, [this, name] { raise(name); });
        else if (name == "Image1")
            connect(picture_, &PictureWidget::clicked, this, [this, name] { raise(name); });
        else
            connect(commands_.at(design::nameNumber(name) - 1), &QPushButton::clicked, this,
                [this, name] { raise(name); });
    }
    // A selection is a pick however the player makes it: a click, a key, or an accessible
    // Toggle, which calls toggle() and so raises toggled but not clicked.
    for (int column = 0; column < columnCount; ++column) {
        connect(options_[column], &QRadioButton::toggled, this, [this, column](bool checked) {
            if (checked)
                raise("Option1", column);
        });
    }
}

QWidget* Form1Window::control(std::string_view name, int index) const
{
    const auto it = std::find_if(built_.begin(), built_.end(), [&](const auto& entry) {
        return entry.first->name == name && entry.first->index == index;
    });
    return it == built_.end() ? nullptr : it->second;
}

std::vector<QWidget*> Form1Window::tabOrder() const
{
    std::vector<QWidget*> order;
    for (const design::Control* stop : design::tabStops()) {
        QWidget* widget = control(stop->name, stop->index);
        if (widget != nullptr && widget->focusPolicy() != Qt::NoFocus)
            order.push_back(widget);
    }
    return order;
}

const design::Control* Form1Window::focusedControl() const
{
    const auto focused = std::find_if(built_.begin(), built_.end(),
        [this](const auto& entry) { return entry.second == focusWidget(); });
    return focused == built_.end() ? nullptr : focused->first;
}

bool Form1Window::focusNextPrevChild(bool next)
{
    const design::Control* stop = design::nextTabStop(game_.controls(), focusedControl(), next);
    if (stop == nullptr)
        return false;
    control(stop->name, stop->index)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Form1Window::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the command and option buttons only; a disabled one takes no key.
    if (event->type() == QEvent::KeyPress) {
        auto* control = static_cast<QWidget*>(watched);
        if (control->isEnabled() && takeKey(control, static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool Form1Window::takeKey(QWidget* control, int key)
{
    if (std::find(commands_.begin(), commands_.end(), control) != commands_.end()) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        static_cast<QPushButton*>(control)->click();
        return true;
    }
    const auto option = std::find(options_.begin(), options_.end(), control);
    if (option == options_.end())
        return false;
    int step = 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    // Qt alone moves only left and right by the buttons' places, stops at either end, and
    // picks only when the option it leaves was picked.
    const auto from = static_cast<int>(option - options_.begin());
    for (int i = 1; i < columnCount; ++i) {
        QRadioButton* next
            = options_[((from + step * i) % columnCount + columnCount) % columnCount];
        if (!next->isEnabled())
            continue;
        next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        if (!next->isChecked())
            next->click();
        break;
    }
    return true;
}

void Form1Window::load()
{
    game_.load();
    showProperties();
    // Nothing has the focus yet, so this gives it to the first stop that takes it.
    focusNextPrevChild(true);
}

void Form1Window::end()
{
    ended_ = true;
    timer_.stop();
    // Input that still reaches the closed window (a click, a key, an accessible action) would
    // check an option or move the focus with no game behind it.
    setEnabled(false);
    close();
    QCoreApplication::exit(0);
}

void Form1Window::raise(std::string_view control, int index)
{
    if (ended_)
        return;
    // Qt keeps the mouse and the keys from a disabled widget and from the window behind a
    // modal box, but not accessible actions nor calls from code: the game's rule decides.
    const auto raised
        = game_.raise({control, index, showing_ ? design::Origin::Form : design::Origin::Player});
    if (ended_)
        return;
    showProperties();
    if (!raised.announcement.empty())
        announcer_->announce(QString::fromStdString(raised.announcement));
}

void Form1Window::showOptionValue(int column, bool value)
{
    QRadioButton* option = options_[column];
    if (option->isChecked() == value)
        return;
    if (value) {
        option->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button.
    optionGroup_.setExclusive(false);
    option->setChecked(false);
    optionGroup_.setExclusive(true);
}

void Form1Window::showProperties()
{
    const Form1Controls& c = game_.controls();
    const QScopedValueRollback showing(showing_, true);

    // The focus leaves a control a procedure disables by the shared rule, moved before the
    // control is disabled so that Qt does not move it first.
    if (const design::Control* focused = focusedControl()) {
        const design::Control* target = design::focusAfter(c, focused);
        if (target != nullptr && target != focused) {
            QWidget* widget = control(target->name, target->index);
            showEnabled(widget, true);
            showVisible(widget, true);
            widget->setFocus(Qt::OtherFocusReason);
        }
    }

    for (const auto& [control, widget] : built_) {
        if (const CommandButton* command = design::commandButton(c, control->name))
            showEnabled(widget, command->Enabled);
    }

    const QString score = QString::fromStdString(c.Label1.Caption);
    if (label(1)->text() != score) {
        label(1)->setText(score);
        describeResults();
    }
    showVisible(label(1), c.Label1.Visible);
    showVisible(label(2), c.Label2.Visible);
    showVisible(label(3), c.Label3.Visible);
    showVisible(label(6), c.Label6.Visible);
    showVisible(label(7), c.Label7.Visible);
    showVisible(label(8), c.Label8.Visible);
    showVisible(label(9), c.Label9.Visible);

    for (int i = 0; i < columnCount; ++i) {
        showEnabled(options_[i], c.Option1[i].Enabled);
        showOptionValue(i, c.Option1[i].Value);
        showVisible(balls_[i], c.Shape2[i].Visible);
        balls_[i]->setBorderColour(c.Shape2[i].BorderColor);
        balls_[i]->setBorderWidth(c.Shape2[i].BorderWidth);
    }

    showVisible(text(1), c.Text1.Visible);
    showText(text(1), c.Text1.Text);
    showVisible(text(2), c.Text2.Visible);
    showText(text(2), c.Text2.Text);

    // Enabling a running timer leaves it running: it does not restart the interval.
    if (c.Timer1.Enabled && !timer_.isActive())
        timer_.start();
    else if (!c.Timer1.Enabled && timer_.isActive())
        timer_.stop();

    picture_->setWidthTwips(c.Image1.Width);
}

} // namespace kuzmerka
