#pragma once
// The one announcement of a change of the program's settings that a window
// shows. The settings dialog emits it as a change is made (the chart follows
// the display options and colours as they are ticked or chosen) and when the
// stored settings are read back; every window that shows settings follows it.
//
// Threading: user-interface thread; the slots run directly in the emitter.
#include <QObject>

namespace tonmark {

enum class SettingsChange {
    Display,           // what the chart shows or marks, the graph colours
    ThresholdRule,     // whether the first reversal counts: thresholds are recomputed
    Colours,           // the window colours as stored: the chart box, not its frame
    ChartColourChosen, // the chart colour picked by the user: the chart box and its frame
};

class SettingsEvents : public QObject {
    Q_OBJECT
  public:
    void Announce(SettingsChange change) { emit Changed(change); }
  signals:
    void Changed(tonmark::SettingsChange change);
};

} // namespace tonmark
