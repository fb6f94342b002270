#include "ui/widgets/circle_shape.h"

#include <QPainter>

namespace tonmark {

void CircleShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(colour_);
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

} // namespace tonmark
