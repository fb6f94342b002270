#pragma once
// A filled circle of one colour with a black rim: the response button's light
// and the tone-on lamps of the calibration windows.
//
// Threading: user-interface thread.
#include <QColor>
#include <QWidget>

namespace tonmark {

class CircleShape : public QWidget {
  public:
    CircleShape(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}
    void SetColour(QColor colour) {
        colour_ = colour;
        update();
    }
    QColor Colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor colour_;
};

} // namespace tonmark
