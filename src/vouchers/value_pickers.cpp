/*
 * Keeps one installed picker per PickedValue in a static array, indexed by the enum's value and
 * shared by the whole process.
 */
#include "vouchers/value_pickers.h"

#include <array>

namespace {

std::array<ValuePicker, 2>& pickers()
{
    static std::array<ValuePicker, 2> installed;
    return installed;
}

}  // namespace

void SetValuePicker(PickedValue which, ValuePicker picker)
{
    pickers()[size_t(which)] = std::move(picker);
}

const ValuePicker& ValuePickerOf(PickedValue which)
{
    return pickers()[size_t(which)];
}
