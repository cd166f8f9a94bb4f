// A label that reads as a link: underlined, with the pointing-hand pointer, clicked like a
// button.
#pragma once

#include <QLabel>

namespace inkveil::app {

class LinkLabel : public QLabel {
    Q_OBJECT

  public:
    LinkLabel(const QString& text, QWidget* parent);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace inkveil::app
