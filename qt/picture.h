// The reward picture: drawn at its natural size from the top-left corner and cut off at the
// control's current width; a click on the shown part is the control's click.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace kuzmerka {

class PictureWidget : public QWidget {
    Q_OBJECT
public:
    PictureWidget(QString resource, QWidget* parent);

    float widthTwips() const { return widthTwips_; }
    void setWidthTwips(float twips);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Decodes the picture on first use; it is not shown before the first point.
    const QImage& image();

    QString resource_;
    QImage image_;
    float widthTwips_ = -1;
    bool pressed_ = false;
};

} // namespace kuzmerka
