// The number fields: the height and width of the pictures to delete, and the custom scale.
#pragma once

#include <string>

class QLineEdit;

namespace inkveil::app {

// Lets only digits and points into the field, whether typed, pasted or entered through an
// input method; backspace and the editing keys work as usual.
void InstallNumberFilter(QLineEdit& field);

// A text of digits with one point and three decimals or more, rounded to two decimals with the
// pattern "#.##" and a "0" put before a leading point: "1.234" gives "1.23", "0.126" "0.13",
// "2.999" "3.". Halfway values round up. Every other text is given back unchanged.
std::string ApplyTwoDecimalRule(const std::string& text);

// Runs the two-decimal rule after every change of the field's text, also when the program
// sets it.
void InstallTwoDecimalRule(QLineEdit& field);

}  // namespace inkveil::app
