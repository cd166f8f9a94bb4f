// The info panel: shows the info page of a file, http or https address.
#pragma once

#include <QNetworkAccessManager>
#include <QTextBrowser>
#include <QUrl>

namespace inkveil::app {

class InfoPanel : public QTextBrowser {
    Q_OBJECT

  public:
    explicit InfoPanel(QWidget* parent);

    // Loads the page once. An address of another kind, or one that cannot be reached, leaves
    // the panel empty without a message.
    void Navigate(const QUrl& address);

  signals:
    // The page at the address has been shown, or could not be.
    void pageLoaded(bool ok);

  private:
    QNetworkAccessManager network_;
};

}  // namespace inkveil::app
