#include "ui/windows/change_column.h"

namespace tonmark {

std::vector<std::array<std::string, 2>> ChangeRows(const PatientFile& now,
                                                   const EarlierAudiogram& earlier) {
    std::vector<std::array<std::string, 2>> rows;
    for (int slot = 1; slot <= 11; ++slot)
        if (now.Threshold[0][slot - 1] < NotMeasured) // the table's own rule for a row
            rows.push_back({ChangeText(ThresholdChange(now, earlier.Record, 0, slot)),
                            ChangeText(ThresholdChange(now, earlier.Record, 1, slot))});
    return rows;
}

ChangeColumn::ChangeColumn(QWidget& table) {
    const auto heading = [&](const char* text, int x, int y, int width, Qt::Alignment align) {
        auto* l = new QLabel(QString::fromUtf8(text), &table);
        l->setGeometry(x, y, width, 16);
        l->setAlignment(align | Qt::AlignVCenter);
        l->hide();
        headings_.push_back(l);
    };
    heading("Change (dB)", 210, 0, 140, Qt::AlignHCenter);
    heading("Left", 220, 18, 60, Qt::AlignLeft);
    heading("Right", 290, 18, 60, Qt::AlignLeft);
}

void ChangeColumn::Show(bool on) {
    for (QLabel* l : headings_)
        l->setVisible(on);
}

void ChangeColumn::Paint(QPainter& p, const std::vector<std::array<std::string, 2>>& rows,
                         const std::function<int(int)>& at, int baseline) const {
    const QPen normal = p.pen();
    int row = 0;
    for (const auto& pair : rows) {
        ++row;
        const int y = at(row * 15 + 40) + baseline;
        for (int ear = 0; ear < 2; ++ear) {
            const std::string& text = pair[static_cast<size_t>(ear)];
            // A marked change stands out on the screen and on paper alike.
            p.setPen(text.find('*') != std::string::npos ? QPen(QColor(0xC0, 0, 0)) : normal);
            p.drawText(at(ear == 0 ? 220 : 290), y, QString::fromStdString(text));
        }
    }
    p.setPen(normal);
}

} // namespace tonmark
