#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "Timeline.h"

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace omx::viewer {

// The settings of an animation export, as the user gives them: the file
// (its extension names the format), the length in seconds, the frames a
// second, and the size (the view's, or one typed in); for a graph with a
// timeline, the range of its time to play and the rate, from which the
// length follows (the user may change it after). OK is enabled only for a
// file of a known format and a range that reads on the axis and runs forward.
class ExportDialog : public QDialog {
  Q_OBJECT

public:
  ExportDialog(const QSize& viewSize, const QString& path, QWidget* parent = nullptr);

  QString path() const;
  double seconds() const;
  int fps() const;
  // The size typed in; an empty size for the view's.
  QSize size() const;

  // Asks for the time from from to to at rate on axis too.
  void setTimeRange(const TimeAxis& axis, double from, double to, double rate);
  bool hasTime() const { return hasTime_; }
  // The range and rate given (meaningful when hasTime() and OK is enabled).
  double timeFrom() const;
  double timeTo() const;
  double timeRate() const;

private slots:
  void browse();
  void check();
  // The length that plays the range at the rate.
  void fitLength();

private:
  // Why the time range cannot be exported; empty when it can.
  QString timeProblem() const;

  QLineEdit* path_;
  QDoubleSpinBox* seconds_;
  QSpinBox* fps_;
  QRadioButton* viewSize_;
  QRadioButton* customSize_;
  QSpinBox* width_;
  QSpinBox* height_;
  QLabel* problem_;
  bool hasTime_ = false;
  TimeAxis axis_;
  QLabel* timeTitle_;
  QWidget* timeRow_;
  QLineEdit* timeFrom_;
  QLineEdit* timeTo_;
  QDoubleSpinBox* timeRate_;
  QDialogButtonBox* buttons_;
};

} // namespace omx::viewer
