#pragma once

#include <utility>
#include <vector>

#include <QPointer>

#include <ormel/Edge.h>
#include <ormel/FactoryInterface.h>
#include <ormel/GLInteractorComponent.h>
#include <ormel/GLInteractorComposite.h>
#include <ormel/Node.h>

#include "MetricSpeeds.h"

class QAbstractButton;
class QTimeLine;

namespace omx {
class GlGraphInputData;
class GlMainWidget;
class IntegerProperty;
class NodeLinkDiagramComponent;
class View;
} // namespace omx

class NodesAndEdgesAnimatorConfigWidget;
class NodesAndEdgesAnimatorInteractorComponent;

// The animator interactor of the node-link diagram view: its metadata, its
// panel and two components, the stock navigator and the animator. The panel
// is handed to the host, which then owns it; the components belong to the
// composite base.
class NodesAndEdgesAnimatorInteractor : public omx::GLInteractorComposite {
  Q_OBJECT

public:
  // The context is not used. The panel and the components wait for construct().
  explicit NodesAndEdgesAnimatorInteractor(const omx::PluginContext* context);

  // True for "Node Link Diagram view" only, compared byte by byte.
  bool isCompatible(const std::string& viewName) const override;
  // The panel; null before construct().
  QWidget* configurationWidget() const override;
  unsigned int priority() const override;
  // Makes the panel and the two components; called once by the host.
  void construct() override;

  std::string name() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string ormelRelease() const override;
  std::string group() const override;

protected slots:
  // The metric controls are usable only in metric speed mode.
  void buttonGroupClicked(QAbstractButton* button);

private:
  NodesAndEdgesAnimatorConfigWidget* configWidget = nullptr;
  NodesAndEdgesAnimatorInteractorComponent* nodesAndEdgesAnimatorInteractorComponent = nullptr;
};

// Makes NodesAndEdgesAnimatorInteractor objects; its one static instance
// registers it while the library loads.
class NodesAndEdgesAnimatorInteractorFactory : public omx::FactoryInterface {
public:
  NodesAndEdgesAnimatorInteractorFactory();
  // Does nothing: the factory stays registered while the library is loaded.
  ~NodesAndEdgesAnimatorInteractorFactory() override;
  // A new interactor, owned by the caller; construct() is the host's call.
  omx::Plugin* createPluginObject(omx::PluginContext* context) override;
};

// The one symbol of the plug-in's classes that the library exports.
extern "C" {
extern Q_DECL_EXPORT NodesAndEdgesAnimatorInteractorFactory NodesAndEdgesAnimatorInteractorFactoryInitializer;
}

// Plays animated textures on a node-link diagram view: installs an animation-
// frame property of its own in the view's rendering data and advances its
// values on a looping timeline, at the panel's manual speed or at a speed per
// element taken from a metric. The panel and the view are borrowed; the
// component owns its timeline and, while installed, its property.
class NodesAndEdgesAnimatorInteractorComponent : public omx::GLInteractorComponent {
  Q_OBJECT

public:
  explicit NodesAndEdgesAnimatorInteractorComponent(NodesAndEdgesAnimatorConfigWidget* configWidget);
  // A new component on the same panel; nothing else is copied.
  NodesAndEdgesAnimatorInteractorComponent(const NodesAndEdgesAnimatorInteractorComponent& other);
  // Deletes the timeline. An installed property stays in the rendering data:
  // putting the previous one back is clear()'s work.
  ~NodesAndEdgesAnimatorInteractorComponent() override;

  NodesAndEdgesAnimatorInteractorComponent& operator=(const NodesAndEdgesAnimatorInteractorComponent&) = delete;

  // Installs on the view and applies the panel's state; null only forgets the view.
  void viewChanged(omx::View* view) override;
  // Installs the own property with every value 0 and makes a new, paused timeline.
  void init() override;
  // Puts the previous property back and deletes the own one.
  void clear() override;
  bool compute(omx::GlMainWidget* widget) override;

  NodesAndEdgesAnimatorConfigWidget* getConfigWidget() const { return configWidget; }

  // Read-only state, for hosts that show it and for tests.
  omx::NodeLinkDiagramComponent* view() const { return nldc; }
  omx::IntegerProperty* animationFrameProperty() const { return newViewSpriteId; }
  QTimeLine* timeLine() const { return timer; }
  bool isMetricSpeed() const { return metricSpeed; }
  const MetricSpeeds<omx::node>& nodeSpeeds() const { return metricSpeedForNodes; }
  const MetricSpeeds<omx::edge>& edgeSpeeds() const { return metricSpeedForEdges; }
  int getFramesPerStep() const { return framesPerStep; }
  int getLastFrame() const { return lastFrame; }
  int getCurrentTextureFrame() const { return currentTextureFrame; }

public slots:
  void nextFrame(int frame);
  void timerFinished();
  void speedChanges(int speed);
  void changeSpeedProperty();
  void playClicked(bool checked);

private:
  omx::GlGraphInputData* inputData(omx::NodeLinkDiagramComponent* view) const;
  // Puts back the property recorded by the installation in place and
  // deletes the own one.
  void uninstallProperty();

  NodesAndEdgesAnimatorConfigWidget* configWidget;
  omx::NodeLinkDiagramComponent* nldc = nullptr;
  omx::IntegerProperty* newViewSpriteId = nullptr;
  omx::IntegerProperty* oldViewSpriteId = nullptr;
  bool metricSpeed = false;
  MetricSpeeds<omx::node> metricSpeedForNodes;
  MetricSpeeds<omx::edge> metricSpeedForEdges;
  QTimeLine* timer = nullptr;
  unsigned int lastNumberOfTexture = 0;
  int currentTextureFrame = 0;
  int lastFrame = 0;
  int framesPerStep = 1;
  // The view the own property is installed on, guarded: clear() restores its
  // rendering data even after viewChanged(nullptr), and skips it once it is gone.
  QPointer<omx::NodeLinkDiagramComponent> installedView;
};
