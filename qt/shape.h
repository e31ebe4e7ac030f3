// A shape control: a circle or a rectangle outline inside its rectangle, drawn over whatever
// lies behind it and transparent for the mouse.
#pragma once

#include "controls.h"
#include "design.h"

#include <QWidget>

namespace kuzmerka {

class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    ShapeWidget(design::ShapeForm form, QWidget* parent);

    Colour borderColour() const { return borderColour_; }
    int borderWidth() const { return borderWidth_; }

    void setBorderColour(Colour colour);
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The outline's rectangle: for a circle the centred square of side min(width, height).
    QRectF outlineRect() const;

    design::ShapeForm form_;
    Colour borderColour_ = windowTextColour;
    int borderWidth_ = 1;
};

} // namespace kuzmerka
