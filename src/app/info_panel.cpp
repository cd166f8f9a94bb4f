#include "app/info_panel.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace inkveil::app {

namespace {

// More than an info page ever needs; a larger answer is cut here.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;

}  // namespace

InfoPanel::InfoPanel(QWidget* parent) : QTextBrowser(parent) {
    // Links of the page open in the user's own browser.
    setOpenExternalLinks(true);
}

void InfoPanel::Navigate(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    if (scheme == u"file") {
        const bool ok = QFileInfo(address.toLocalFile()).isFile();
        if (ok) {
            setSource(address);
        }
        emit pageLoaded(ok);
        return;
    }
    if (scheme != u"http" && scheme != u"https") {
        emit pageLoaded(false);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (ok) {
            document()->setBaseUrl(address);
            setHtml(QString::fromUtf8(reply->read(kMaxPageBytes)));
        }
        emit pageLoaded(ok);
    });
}

}  // namespace inkveil::app
