#pragma once
// The audiogram chart: two panels (left ear, right ear) of one column per
// charted frequency and one row per 10 dB from -10 to 70 dB HL, with the
// tone-level traces, the thresholds, the hatching of inaccurate columns, the
// threshold numbers in the strip below and the date line.
#include <QImage>
#include <QString>

#include "core/audiogram.h"
#include "core/comparison.h"
#include "core/settings.h"

namespace tonmark {

struct ChartInputs {
    const PatientFile& record;
    bool audiogramValid;
    const SlotFrequencyTable& slotFrequency;
    const Settings& settings;
    // An earlier audiogram to draw beside this one, or none.
    const EarlierAudiogram* earlier = nullptr;
};

// Draws the chart into `chart` (its size is the chart box) and the numbers into
// `strip`; returns the date line. "Start Level (dB HL)" and "Min. Reversals"
// are read as integers when needed: a text that is not one throws
// ConvertError and the rest of the paint is skipped. With an earlier
// audiogram its thresholds stand under the current ones, in a lighter shade of
// each ear's colour in the columns of the current layout, and a legend in the
// right panel's top row gives its test date.
QString PaintAudiogram(QImage& chart, QImage& strip, const ChartInputs& in);

} // namespace tonmark
