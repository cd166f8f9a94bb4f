#include "app/number_fields.h"

#include "watermark/number_text.h"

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

}  // namespace

void InstallNumberFilter(QLineEdit& field) {
    field.setValidator(new NumberCharacterValidator(&field));
}

void InstallTwoDecimalRule(QLineEdit& field) {
    QObject::connect(&field, &QLineEdit::textChanged, &field, [&field](const QString& text) {
        const QString rounded = QString::fromStdString(ApplyTwoDecimalRule(text.toStdString()));
        if (rounded != text) {
            field.setText(rounded);
        }
    });
}

}  // namespace inkveil::app
