#pragma once

#include <ormel/GuiExport.h>

#include <string>

#include <QObject>

#include <ormel/Plugin.h>

class QWidget;

namespace omx {

class Graph;
class PluginContext;

// A view of a graph (category "View"). The graph is borrowed.
class ORMEL_GUI_EXPORT View : public QObject, public Plugin {
  Q_OBJECT

public:
  explicit View(const PluginContext* context = nullptr);
  ~View() override;

  std::string category() const override;

  // The graph shown; null before setGraph.
  virtual Graph* graph() const;
  virtual void setGraph(Graph* g);
  // The widget that shows the view; owned by the view.
  virtual QWidget* widget() = 0;
  // Redraws from the current values and returns when done.
  virtual void draw() = 0;

private:
  Graph* graph_ = nullptr;
};

} // namespace omx
