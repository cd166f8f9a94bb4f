// The number fields: the height and width of the pictures to delete, and the custom scale.
#pragma once

class QLineEdit;

namespace inkveil::app {

// Lets only digits and points into the field, whether typed, pasted or entered through an
// input method; backspace and the editing keys work as usual.
void InstallNumberFilter(QLineEdit& field);

// Runs the two-decimal rule after every change of the field's text, also when the program
// sets it.
void InstallTwoDecimalRule(QLineEdit& field);

}  // namespace inkveil::app
