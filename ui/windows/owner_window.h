#pragma once
// What a dialog needs of the window it belongs to, so that no dialog has to
// know the main window: the owner is greyed while the dialog is up and gets
// its menu state back when the dialog ends. The main window implements it.
//
// Threading: user-interface thread. Ownership: the owner outlives its dialogs.
#include <QString>
#include <QWidget>

#include "storage/personal_data.h"

namespace tonmark {

class OwnerWindow {
  public:
    virtual ~OwnerWindow() = default;
    // The owner as a widget: disabled while a dialog is up, enabled after.
    virtual QWidget& Widget() = 0;
    // The personal data as typed in the owner's fields.
    virtual PersonalData Personal() const = 0;
    // The date line shown under the chart ("Test Date: ..."), as shown.
    virtual QString TestDateTimeText() const = 0;
    // Re-decides the items that need an audiogram or a calibration.
    virtual void UpdateMenuItems() = 0;
    // True when the start found no sound device: the device lists stay empty.
    virtual bool CalibrationMenuDisabled() const = 0;
};

} // namespace tonmark
