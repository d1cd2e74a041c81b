#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

namespace omx {
class GlMainWidget;
}

namespace omx::viewer {

// Writes the next redraws of a view's widget as PNG files, one file per
// redraw: <folder>/frame-0000.png, frame-0001.png and on. The pictures are
// taken from the widget's frame buffer when it emits drawn() and written
// afterwards, from the event loop, so that the redraw itself, which the
// animator times, does not include the writing. The widget is borrowed.
class FrameRecorder : public QObject {
  Q_OBJECT

public:
  FrameRecorder(GlMainWidget* widget, const QString& folder, int count, QObject* parent = nullptr);

  // Drawn over every frame before it is written (the legend).
  using Overlay = std::function<void(QImage& picture)>;
  void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

  // Makes the folder when needed and starts listening. False, with a message
  // naming the folder in *error, when it cannot be made or written to.
  bool start(QString* error);

  int written() const { return written_; }
  QString framePath(int index) const;

signals:
  // Every frame is written.
  void finished();
  // A frame could not be written; nothing more is recorded.
  void failed(const QString& message);

private slots:
  void capture();
  void writePending();

private:
  QPointer<GlMainWidget> widget_;
  QString folder_;
  int count_;
  int captured_ = 0;
  int written_ = 0;
  bool stopped_ = false;
  std::vector<QImage> pending_;
  Overlay overlay_;
};

} // namespace omx::viewer
