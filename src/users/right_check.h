#pragma once
// The right check before a function of an operator window: the refusal of users/rights.h shown
// through the one message routine.
class QWidget;

// The flag; when it is not set, tells the user NoRightPlsContactAdmin first.
bool CheckRight(bool flag, QWidget* parent = nullptr);
