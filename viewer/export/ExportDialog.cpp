/*
 * Collects the export settings and keeps three things in step as the user types: the length, the
 * problem text and the OK button. Edits of the file, the length, the frame rate or the size choice
 * go straight to check(), which shows the first problem found and enables OK when there is none.
 * Edits of the time range or its rate go through fitLength(), which derives the length and then
 * calls check() itself. The time fields stay hidden until setTimeRange() supplies the axis that
 * their texts are read with.
 */
#include "ExportDialog.h"

#include <algorithm>
#include <utility>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "AnimationExporter.h"
#include "VideoWriter.h"

namespace omx::viewer {

// The time fields are children of timeRow_, so hiding or showing that one widget handles them
// together; the title is separate.
ExportDialog::ExportDialog(const QSize& viewSize, const QString& path, QWidget* parent)
    : QDialog(parent), path_(new QLineEdit(path, this)), seconds_(new QDoubleSpinBox(this)),
      fps_(new QSpinBox(this)),
      viewSize_(new QRadioButton(QString("The view's, %1 x %2").arg(viewSize.width()).arg(viewSize.height()), this)),
      customSize_(new QRadioButton("Custom:", this)), width_(new QSpinBox(this)),
      height_(new QSpinBox(this)), problem_(new QLabel(this)), timeTitle_(new QLabel("Time:", this)),
      timeRow_(new QWidget(this)), timeFrom_(new QLineEdit(timeRow_)), timeTo_(new QLineEdit(timeRow_)),
      timeRate_(new QDoubleSpinBox(timeRow_)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle("Export animation");
  path_->setObjectName("path");
  seconds_->setObjectName("seconds");
  fps_->setObjectName("fps");
  viewSize_->setObjectName("viewSize");
  customSize_->setObjectName("customSize");
  width_->setObjectName("width");
  height_->setObjectName("height");

  auto* browse = new QPushButton("Browse...", this);
  auto* file = new QHBoxLayout;
  file->addWidget(path_, 1);
  file->addWidget(browse);
  path_->setMinimumWidth(320);

  seconds_->setRange(0.04, 3600.0);
  seconds_->setDecimals(2);
  seconds_->setSuffix(" s");
  seconds_->setValue(AnimationExporter::DefaultSeconds);
  fps_->setRange(1, 120);
  fps_->setValue(AnimationExporter::DefaultFps);
  for (QSpinBox* side : {width_, height_})
    side->setRange(16, 8192);
  // The spin boxes clamp to the range set above, so a view narrower than 16 starts the custom
  // width at 16.
  width_->setValue(viewSize.width());
  height_->setValue(viewSize.height());
  viewSize_->setChecked(true);

  auto* custom = new QHBoxLayout;
  custom->addWidget(customSize_);
  custom->addWidget(width_);
  custom->addWidget(new QLabel("x", this));
  custom->addWidget(height_);
  custom->addStretch(1);
  auto* sizes = new QVBoxLayout;
  sizes->addWidget(viewSize_);
  sizes->addLayout(custom);

  auto* form = new QFormLayout;
  form->addRow("File:", file);
  form->addRow("", new QLabel(QString("The format follows the extension: .%1 (a .png name "
                                      "writes one picture a frame).")
                                  .arg(VideoWriter::extensions().join(", .")),
                              this));
  timeFrom_->setObjectName("timeFrom");
  timeTo_->setObjectName("timeTo");
  timeRate_->setObjectName("timeRate");
  // Six decimals are needed for the minimum of 1e-6: with fewer it would round to 0, and
  // fitLength() divides by this value.
  timeRate_->setDecimals(6);
  timeRate_->setRange(1e-6, 1e12);
  auto* time = new QHBoxLayout(timeRow_);
  time->setContentsMargins(0, 0, 0, 0);
  time->addWidget(new QLabel("from", timeRow_));
  time->addWidget(timeFrom_, 1);
  time->addWidget(new QLabel("to", timeRow_));
  time->addWidget(timeTo_, 1);
  time->addWidget(new QLabel("at", timeRow_));
  time->addWidget(timeRate_);
  time->addWidget(new QLabel("a second", timeRow_));
  form->addRow(timeTitle_, timeRow_);
  timeTitle_->hide();
  timeRow_->hide();
  form->addRow("Length:", seconds_);
  form->addRow("Frames a second:", fps_);
  form->addRow("Size:", sizes);

  problem_->setObjectName("problem");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons_);
  // Sized to its contents once, with no minimum from the layout after: the
  // off-screen platform warns about every size hint a window sends it.
  resize(sizeHint());
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  // Connected after the initial values are set, so no slot runs on a half-built dialog; the
  // check() at the end sets the first state.
  connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);
  connect(path_, &QLineEdit::textChanged, this, &ExportDialog::check);
  connect(seconds_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ExportDialog::check);
  connect(fps_, qOverload<int>(&QSpinBox::valueChanged), this, &ExportDialog::check);
  // One button is enough: both share a parent and exclude each other, so choosing the view's size
  // toggles this one too.
  connect(customSize_, &QRadioButton::toggled, this, &ExportDialog::check);
  connect(timeFrom_, &QLineEdit::textChanged, this, &ExportDialog::fitLength);
  connect(timeTo_, &QLineEdit::textChanged, this, &ExportDialog::fitLength);
  connect(timeRate_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &ExportDialog::fitLength);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  check();
}

QString ExportDialog::path() const {
  return path_->text().trimmed();
}

double ExportDialog::seconds() const {
  return seconds_->value();
}

int ExportDialog::fps() const {
  return fps_->value();
}

QSize ExportDialog::size() const {
  // The typed size counts only while its button is checked; the spin boxes keep their values
  // otherwise.
  return customSize_->isChecked() ? QSize(width_->value(), height_->value()) : QSize();
}

// The axis is stored before anything is parsed, since fitLength() and check() read the texts with
// axis_.
void ExportDialog::setTimeRange(const TimeAxis& axis, double from, double to, double rate) {
  hasTime_ = true;
  axis_ = axis;
  timeTitle_->show();
  timeRow_->show();
  {
    // Without the blockers each assignment would run fitLength() on a range that is only partly
    // filled in; it runs once below instead.
    const QSignalBlocker fromBlocker(timeFrom_);
    const QSignalBlocker toBlocker(timeTo_);
    const QSignalBlocker rateBlocker(timeRate_);
    timeFrom_->setText(axis.format(from));
    timeTo_->setText(axis.format(to));
    timeRate_->setValue(rate);
  }
  fitLength();
  // The layout sets no size constraint, so the dialog has to be enlarged by hand for the row just
  // shown.
  resize(sizeHint());
}

// Gives 0 when the text does not read as a time. While OK is enabled this cannot happen, because
// timeProblem() has parsed the same text.
double ExportDialog::timeFrom() const {
  double moment = 0;
  return axis_.parse(timeFrom_->text().trimmed(), &moment) ? moment : 0.0;
}

double ExportDialog::timeTo() const {
  double moment = 0;
  return axis_.parse(timeTo_->text().trimmed(), &moment) ? moment : 0.0;
}

double ExportDialog::timeRate() const {
  return timeRate_->value();
}

// From 0 to 100 at rate 20 gives 5 s, and two equal ends give 0, raised to the minimum of 0.04 s.
// A range that does not read or runs backwards leaves the length alone. A length typed by hand
// lasts until the next change to the range or the rate.
void ExportDialog::fitLength() {
  double from = 0;
  double to = 0;
  if (axis_.parse(timeFrom_->text().trimmed(), &from) && axis_.parse(timeTo_->text().trimmed(), &to) &&
      to >= from && timeRate() > 0) {
    // Keeps the new length from triggering check(), which runs below in any case.
    const QSignalBlocker blocker(seconds_);
    seconds_->setValue(std::max((to - from) / timeRate(), seconds_->minimum()));
  }
  check();
}

void ExportDialog::browse() {
  const QString chosen = QFileDialog::getSaveFileName(
      this, "Export animation", path(),
      "Videos and animated images (*.mp4 *.webm *.gif);;PNG frames (*.png)");
  // An empty name means the file dialog was cancelled. Otherwise setting the text triggers check()
  // through textChanged.
  if (!chosen.isEmpty())
    path_->setText(chosen);
}

// Reports the first fault, the start before the end. A text that does not read is answered with
// the axis's own notation for 0 as a sample. Equal ends pass, since a single moment can be shown.
QString ExportDialog::timeProblem() const {
  double from = 0;
  double to = 0;
  // Pairs each field with the variable it fills, so both ends are parsed before they are compared.
  const std::pair<QLineEdit*, double*> ends[] = {{timeFrom_, &from}, {timeTo_, &to}};
  for (const auto& [edit, moment] : ends)
    if (!axis_.parse(edit->text().trimmed(), moment))
      return QString("'%1' is no time of this graph: it is written as %2.")
          .arg(edit->text().trimmed(), axis_.format(0));
  if (from > to)
    return "The time range ends before it starts.";
  return QString();
}

// The tests run in order and the first that fails supplies the message. The limit of half a frame
// matches the rounding in AnimationExporter::frameCount(): 0.04 s at 12 fps is 0.48 and refused,
// while at 13 fps it is 0.52 and makes one frame. The time range is tested only when an axis was
// given.
void ExportDialog::check() {
  width_->setEnabled(customSize_->isChecked());
  height_->setEnabled(customSize_->isChecked());
  QString problem;
  // Needed by the call only; what matters here is whether the name has a known format.
  VideoWriter::Format format;
  if (path().isEmpty())
    problem = "Choose a file to write.";
  else if (!VideoWriter::formatOf(path(), &format, &problem))
    problem += '.';
  else if (seconds() * fps() < 0.5)
    problem = "That length holds no frame at this rate.";
  else if (hasTime_)
    problem = timeProblem();
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace omx::viewer
