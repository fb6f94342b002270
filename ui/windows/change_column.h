#pragma once
// The results window's change column while an earlier audiogram is compared:
// per row of the threshold table the change of each ear in dB since the
// earlier test, marked from 10 dB either way.
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/comparison.h"

namespace tonmark {

// The texts of the column, one pair (left, right) per row of the table (the
// slots 1..11 whose left threshold is measured): "+5", "-15 *", or empty
// where a threshold is missing.
std::vector<std::array<std::string, 2>> ChangeRows(const PatientFile& now,
                                                   const EarlierAudiogram& earlier);

class ChangeColumn {
  public:
    // Puts the column's headings on table, hidden until Show.
    explicit ChangeColumn(QWidget& table);
    void Show(bool on);
    // Writes the rows at the table's row positions; at turns a design
    // position into the window's, baseline is the font's ascent.
    void Paint(QPainter& p, const std::vector<std::array<std::string, 2>>& rows,
               const std::function<int(int)>& at, int baseline) const;

  private:
    std::vector<QLabel*> headings_;
};

} // namespace tonmark
