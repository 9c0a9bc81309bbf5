#pragma once
#include <cstdint>

class QLayout;
class QLineEdit;
class QStandardItemModel;

// Helpers shared by the forms: numeric line edits, the password eye button,
// emptying a layout and renewing an item model. GUI thread only.

// Clamps the field's base-10 number: empty gives min, above max gives max,
// below min gives min; text that is no number is left alone.
void limitInput(QLineEdit* field, int min, int max);

// Lowers the field's number by step while it is above bound.
void decreaseValue(QLineEdit* field, long bound, uint8_t step);

// Raises the field's number by step while it is below bound.
void increaseValue(QLineEdit* field, long bound, uint8_t step);

// hide true: password echo; false: the text is shown.
void togglePasswordVisibility(QLineEdit* field, bool hide);

// Takes every item out of the layout: widgets are deleted later by the event
// loop, nested layouts are emptied and deleted, the items themselves at once.
void clearLayout(QLayout* layout);

// Replaces the model by a new empty one without parent (the old one is
// deleted); views showing the old model must be given the new one.
void allocateData(QStandardItemModel*& model);
