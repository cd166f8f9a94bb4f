/*
 * Keeps number fields to digits and points and rounds longer fractions to two decimals. The
 * validator judges single characters, so "1.2.3" or an empty field gets in, and the rounding gives
 * such texts back unchanged. The rounding works on the digit string and never converts it to a
 * number, so no numeric type limits its length.
 */
#include "app/number_fields.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

namespace inkveil::app {

namespace {

bool IsNumberCharacter(QChar c) {
    return c == u'.' || (c >= u'0' && c <= u'9');
}

class NumberCharacterValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override {
        return std::all_of(input.cbegin(), input.cend(), IsNumberCharacter) ? Acceptable : Invalid;
    }
};

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds one to a string of decimal digits; true when it carried out of the first digit.
bool Increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

}  // namespace

void InstallNumberFilter(QLineEdit& field) {
    field.setValidator(new NumberCharacterValidator(&field));
}

std::string ApplyTwoDecimalRule(const std::string& text) {
    const auto point = text.find('.');
    // With fewer than three decimals the text goes back as it is, so decimals[2] below is sure to
    // exist.
    if (point == std::string::npos || text.size() - point - 1 < 3) {
        return text;
    }
    std::string whole = text.substr(0, point);
    const std::string decimals = text.substr(point + 1);
    if (!IsDigits(whole) || !IsDigits(decimals)) {
        return text;  // several points: not a number to round
    }
    // Round to hundredths on the digits themselves, so no binary fraction creeps in.
    std::string kept = whole + decimals.substr(0, 2);
    // The third decimal alone decides. "9.996" keeps "999", which carries to "000" and becomes
    // "1000", split below into "10" and "00".
    if (decimals[2] >= '5' && Increment(kept)) {
        kept.insert(kept.begin(), '1');
    }
    whole = kept.substr(0, kept.size() - 2);
    std::string hundredths = kept.substr(kept.size() - 2);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // For "00" the search gives npos, and npos + 1 wraps to 0, so both zeros go and "10." remains.
    hundredths.erase(hundredths.find_last_not_of('0') + 1);
    const std::string formatted = whole + "." + hundredths;
    return formatted.front() == '.' ? "0" + formatted : formatted;
}

void InstallTwoDecimalRule(QLineEdit& field) {
    QObject::connect(&field, &QLineEdit::textChanged, &field, [&field](const QString& text) {
        const QString rounded = QString::fromStdString(ApplyTwoDecimalRule(text.toStdString()));
        // setText emits textChanged again; that second pass finds at most two decimals, changes
        // nothing and ends the recursion.
        if (rounded != text) {
            field.setText(rounded);
        }
    });
}

}  // namespace inkveil::app
