#include "shape.h"

#include "toqt.h"

#include <QPainter>

#include <algorithm>

namespace kuzmerka {

ShapeWidget::ShapeWidget(design::ShapeForm form, QWidget* parent) : QWidget(parent), form_(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ShapeWidget::setBorderColour(Colour colour)
{
    if (colour == borderColour_)
        return;
    borderColour_ = colour;
    update();
}

void ShapeWidget::setBorderWidth(int width)
{
    width = std::max(width, 1);
    if (width == borderWidth_)
        return;
    borderWidth_ = width;
    update();
}

QRectF ShapeWidget::outlineRect() const
{
    QRectF box(rect());
    if (form_ == design::ShapeForm::Circle) {
        // Centred on whole pixels, as the outline of a cup has always been drawn.
        const int side = std::min(width(), height());
        const int left = (width() - side) / 2;
        const int top = (height() - side) / 2;
        box = QRectF(left, top, side, side);
    }
    // The pen is centred on the path, so inset by half its width to keep it inside.
    const qreal half = borderWidth_ / 2.0;
    return box.adjusted(half, half, -half, -half);
}

void ShapeWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QPen pen(toQColor(borderColour_, palette()), borderWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (form_ == design::ShapeForm::Circle) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(outlineRect());
    } else {
        painter.drawRect(outlineRect());
    }
}

} // namespace kuzmerka
