#pragma once

#include <QString>
#include <QWidget>

namespace omx::viewer {

// One line of text that ends in "…" where it does not fit, so that a long
// message never runs into what stands beside it.
class ElidedLabel : public QWidget {
  Q_OBJECT

public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};

} // namespace omx::viewer
