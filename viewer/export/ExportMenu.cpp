/*
 * Adds the two export actions to a menu and runs them from their dialogs to the final message. The
 * animation export stops the window's time bar, hands the dialog's settings to an
 * AnimationExporter and reports through a modal progress dialog, whose Cancel button ends the
 * export. The exporter draws from the window's own timeline, so the bar has to be stopped first
 * and is restored on every return after that. The picture export paints the legend on one rendered
 * image and replaces the target file.
 */
#include "ExportMenu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>

#include <ormel/GlMainWidget.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "AnimationExporter.h"
#include "AnimatorPanel.h"
#include "ExportDialog.h"
#include "TimeBar.h"
#include "Timeline.h"
#include "MainWindow.h"
#include "PngFile.h"
#include "TargetFile.h"

namespace omx::viewer {
namespace {

Interactor* animatorOf(const MainWindow* window) {
  for (Interactor* interactor : window->interactors())
    if (interactor->name() == AnimatorPanel::PluginName)
      return interactor;
  return nullptr;
}

} // namespace

// The window is the context of both connections, so neither lambda can run with a window already
// destroyed.
void ExportMenu::addTo(QMenu* menu, MainWindow* window) {
  QAction* exportAction =
      menu->addAction("&Export animation...", window, [window] { exportAnimation(window); });
  exportAction->setObjectName("exportAnimation");
  QAction* pictureAction =
      menu->addAction("Save &picture...", window, [window] { savePictureFromDialog(window); });
  pictureAction->setObjectName("savePicture");
}

bool ExportMenu::exportAnimation(MainWindow* window) {
  const QSize viewSize = window->view()->getGlMainWidget()->size();
  // Static, so the next export proposes the last accepted path; the working directory matters only
  // on the first call.
  static QString lastPath = QDir::current().filePath("animation.mp4");
  ExportDialog dialog(viewSize, lastPath, window);
  Timeline* timeline = window->timeline();
  TimeBar* bar = window->timeBar();
  // From the moment shown, or the start when the bar has played to the end.
  if (timeline)
    dialog.setTimeRange(timeline->axis(), timeline->time() < timeline->last() ? timeline->time() : timeline->first(),
                        timeline->last(), bar->rate());
  if (dialog.exec() != QDialog::Accepted)
    return false;
  lastPath = dialog.path();
  // The window's time stands still meanwhile, and shows again after.
  const bool playing = bar->isPlaying();
  bar->setPlaying(false);
  // The window takes its own values of a metric that follows timed values
  // aside before the export writes into it.
  bar->setTime(bar->time());
  // Restores the bar from its destructor, so success, failure and cancelling share one path. Time
  // is set before playing goes on. A warning box shown on failure is closed before this runs, as
  // it blocks until then.
  struct Resume {
    TimeBar* bar;
    bool playing;
    ~Resume() {
      bar->setTime(bar->time());
      bar->setPlaying(playing);
    }
  } resume{bar, playing};

  AnimationExporter exporter(window->view(), animatorOf(window));
  exporter.setSeconds(dialog.seconds());
  exporter.setFps(dialog.fps());
  exporter.setSize(dialog.size());
  exporter.setOverlay([legend = window->legend()](QImage& picture) { legend.paintOnto(picture); });
  if (timeline && dialog.hasTime())
    exporter.setTime(timeline, dialog.timeFrom(), dialog.timeRate(), window->timeLabelShown());
  const int total = exporter.frameCount();
  QProgressDialog progress(QString("Exporting %1 frames to %2...")
                               .arg(total)
                               .arg(QDir::toNativeSeparators(dialog.path())),
                           "Cancel", 0, total, window);
  progress.setWindowTitle("Export animation");
  progress.setWindowModality(Qt::WindowModal);
  // Shows the progress at once, without the dialog's usual waiting time.
  progress.setMinimumDuration(0);
  progress.setValue(0);
  QString error;
  const bool ok = exporter.exportTo(
      dialog.path(),
      [&progress](int done, int steps) {
        // The maximum starts as the frame count, but a format with two passes has twice the steps:
        // 100 frames make 200. It is raised before the value, since the dialog resets itself on
        // reaching its maximum.
        progress.setMaximum(steps);
        // For a modal dialog setValue() also processes events, which is how a click on Cancel gets
        // through to the next line.
        progress.setValue(done);
        return !progress.wasCanceled();
      },
      &error);
  // Takes the progress dialog away before any message appears.
  progress.reset();
  if (ok) {
    window->statusBar()->showMessage(
        QString("Exported to %1").arg(QDir::toNativeSeparators(exporter.writtenFiles().first())), 10000);
    return true;
  }
  // Cancelling was the user's choice, so it gets a status message and not a warning box.
  if (exporter.wasCancelled())
    window->statusBar()->showMessage(error, 10000);
  else
    QMessageBox::warning(window, "Export animation", error);
  return false;
}

// False means either that the user cancelled or that saving failed; only a failure shows a
// warning.
bool ExportMenu::savePictureFromDialog(MainWindow* window) {
  const QString path = QFileDialog::getSaveFileName(
      window, "Save picture", QDir::current().filePath("view.png"), "PNG images (*.png)");
  if (path.isEmpty())
    return false;
  QString error;
  if (!savePicture(window, path, &error)) {
    QMessageBox::warning(window, "Save picture", error);
    return false;
  }
  window->statusBar()->showMessage(QString("Saved %1").arg(QDir::toNativeSeparators(path)), 10000);
  return true;
}

bool ExportMenu::savePicture(MainWindow* window, const QString& path, QString* error) {
  GlMainWidget* widget = window->view()->getGlMainWidget();
  QImage picture = widget->renderImage(widget->size());
  // The legend is not part of the rendered view and is painted on afterwards, as in the
  // animation's overlay.
  window->legend().paintOnto(picture);
  // Written beside the target and renamed onto it once complete.
  TargetFile target;
  QString reason;
  // The order matters, and the first step to fail skips the rest and leaves its reason; commit()
  // is reached only with a fully written picture.
  if (!target.prepare(path, &reason) || !PngFile::write(picture, target.writePath(), &reason) ||
      !target.commit(&reason)) {
    *error = QString("Cannot write '%1': %2").arg(path, reason);
    return false;
  }
  return true;
}

} // namespace omx::viewer
