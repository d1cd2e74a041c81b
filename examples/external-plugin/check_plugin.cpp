// Loads the plug-in library given as the only argument, the way a host does,
// and checks that it registered a working interactor. Exit code 0 when it did.

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QByteArray>
#include <QMouseEvent>

#include <ormel/GLInteractorComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginDescription.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "check-plugin: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLUGIN_LIBRARY\n", argv[0]);
    return 2;
  }
  // The view is used, never shown: no display is needed, so none is asked
  // for, unless the user chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  QApplication app(argc, argv);
  const std::string library = argv[1];
  const std::string name = "FitOnDoubleClick";

  std::string error;
  if (!omx::PluginLibraryLoader::loadPluginLibrary(library, &error))
    return fail(error);
  if (!omx::PluginLister::pluginExists(name))
    return fail("the library did not register " + name);
  const omx::PluginDescription* description = omx::PluginLister::pluginInformation(name);
  if (!description || description->category != "Interactor")
    return fail(name + " is not registered as an interactor");

  std::unique_ptr<omx::Plugin> plugin(omx::PluginLister::getPluginObject(name));
  auto* interactor = dynamic_cast<omx::GLInteractorComposite*>(plugin.get());
  if (!interactor)
    return fail("the factory did not make a GL interactor");
  if (!interactor->isCompatible(omx::NodeLinkDiagramComponent::VIEW_NAME))
    return fail("the interactor refuses the node-link diagram view");
  interactor->construct();
  if (std::distance(interactor->begin(), interactor->end()) != 2)
    return fail("construct() did not add two components");

  // Used as a host would: on a view of a small graph, a double-click fits
  // the drawing again after the user zoomed in.
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* layout =
      graph->getLocalProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  layout->setNodeValue(graph->addNode(), omx::Coord{0.0f, 0.0f, 0.0f});
  layout->setNodeValue(graph->addNode(), omx::Coord{10.0f, 5.0f, 0.0f});
  omx::NodeLinkDiagramComponent view;
  view.setGraph(graph.get());
  view.widget()->resize(200, 100);
  omx::Camera& camera = view.getGlMainWidget()->getScene()->getCamera();
  camera.setZoom(4.0);

  interactor->setView(&view);
  interactor->install(view.widget());
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view.widget(), &click);
  const double zoom = camera.zoom();
  interactor->uninstall();
  interactor->setView(nullptr);
  if (zoom != 1.0)
    return fail("a double-click did not fit the drawing (zoom " + std::to_string(zoom) + ")");

  std::printf("%s: registered %s (%s), and it works on a %s\n", library.c_str(), name.c_str(),
              description->info.c_str(), omx::NodeLinkDiagramComponent::VIEW_NAME);
  return 0;
}
