#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace omx::viewer {

// The settings of an animation export, as the user gives them: the file
// (its extension names the format), the length in seconds, the frames a
// second, and the size (the view's, or one typed in). OK is enabled only for
// a file of a known format.
class ExportDialog : public QDialog {
  Q_OBJECT

public:
  ExportDialog(const QSize& viewSize, const QString& path, QWidget* parent = nullptr);

  QString path() const;
  double seconds() const;
  int fps() const;
  // The size typed in; an empty size for the view's.
  QSize size() const;

private slots:
  void browse();
  void check();

private:
  QLineEdit* path_;
  QDoubleSpinBox* seconds_;
  QSpinBox* fps_;
  QRadioButton* viewSize_;
  QRadioButton* customSize_;
  QSpinBox* width_;
  QSpinBox* height_;
  QLabel* problem_;
  QDialogButtonBox* buttons_;
};

} // namespace omx::viewer
