// Qt's own texts (file and colour dialogs, standard buttons) in the user's language.
#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace inkveil::app {

// Qt's translation for locale, from Qt's translations folder or, where the program carries its
// own copy, from "translations" beside the executable; nothing when there is none.
std::unique_ptr<QTranslator> LoadQtTranslations(const QLocale& locale);

}  // namespace inkveil::app
