/*
 * Turns a width in twips into the widget's pixel size and visibility, paints the exposed part of
 * an image decoded when first needed, and reports a left press and release inside the widget as a
 * click. Cropping comes from the widget's size alone; the image is never scaled.
 */
#include "picture.h"

#include "design.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kuzmerka {

PictureWidget::PictureWidget(QString resource, QWidget* parent)
    : QWidget(parent), resource_(std::move(resource))
{
    setCursor(Qt::ForbiddenCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureWidget::setWidthTwips(float twips)
{
    // The stored width starts at -1, so a first call with 0 still gets through and hides the
    // widget.
    if (twips == widthTwips_)
        return;
    widthTwips_ = twips;
    const int pixels = std::max(0, static_cast<int>(std::lround(twips / design::twipsPerPixel)));
    resize(pixels, height());
    // Nothing of a zero-width picture shows, and nothing of it can be clicked.
    setVisible(pixels > 0);
}

const QImage& PictureWidget::image()
{
    if (image_.isNull()) {
        image_.load(resource_);
        // One image pixel per screen pixel, whatever density the file declares.
        image_.setDevicePixelRatio(1);
    }
    return image_;
}

void PictureWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect() & rect();
    painter.drawImage(area.topLeft(), image(), area);
}

void PictureWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace kuzmerka
