#pragma once
// The amount of a delivery note in Chinese capital words, as printed on the note
// (1234.5 → 壹仟贰佰叁拾肆元伍角整). The words come from the current language file.
#include <QString>

// The amount rounded to cents in words. A negative amount starts with the language's negative
// word; an amount that rounds to 0.00 has none. Empty for an infinite or undefined value.
QString AmountInWords(double amount);
