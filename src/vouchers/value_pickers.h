#pragma once
// Pickers of the master data that the note windows open (the invoice type of the invoice dialog,
// the tax rate of a note's line). Their list windows, with add, change and delete, live in a
// library the note windows do not link, so the workstation installs them at start-up.
#include <QString>

#include <functional>

class QWidget;

// True when a value was chosen (*value); *changed when the list was changed meanwhile.
using ValuePicker = std::function<bool(QWidget* parent, QString* value, bool* changed)>;

enum class PickedValue { InvoiceType, TaxRate };

// Installs the picker of `which`; an empty function removes it.
void SetValuePicker(PickedValue which, ValuePicker picker);
// The installed picker of `which`; an empty function when none is.
const ValuePicker& ValuePickerOf(PickedValue which);
