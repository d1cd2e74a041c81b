/*
 * Builds one HTML string in a fixed order: versions, renderer, plug-in folders, plug-ins. Paths,
 * the renderer text and the plug-ins' details are escaped on the way in, so a < or & in them shows
 * as a character instead of being read as markup. The plug-ins are asked from PluginLister at each
 * call, so the text tells what is registered at that moment.
 */
#include "AboutText.h"

#include <list>
#include <string>

#include <QCoreApplication>
#include <QtGlobal>

#include <ormel/PluginDescription.h>
#include <ormel/PluginLister.h>

namespace omx::viewer {
namespace {

QString escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

QString AboutText::html(const QStringList& pluginFolders, const QString& renderer) {
  QString text = QString("<h3>Ormel viewer %1</h3>"
                         "<p>Shows a graph in a node-link diagram view and hosts the interactor "
                         "plug-ins that work on it.</p>"
                         "<p>Qt %2 (built with Qt %3).</p>")
                     .arg(QCoreApplication::applicationVersion().toHtmlEscaped(), qVersion(),
                          QT_VERSION_STR);
  // Without a renderer the paragraph goes, heading included, whereas an empty folder or plug-in
  // list shows "none".
  if (!renderer.isEmpty())
    text += QString("<p><b>Renderer</b><br>%1</p>").arg(renderer.toHtmlEscaped());
  QStringList folders;
  // Escaped one by one before joining, because the <br> between the folders must stay markup.
  for (const QString& folder : pluginFolders)
    folders << folder.toHtmlEscaped();
  text += QString("<p><b>Plug-in folders</b><br>%1</p>")
              .arg(folders.isEmpty() ? QString("none") : folders.join("<br>"));
  text += "<p><b>Plug-ins</b>";
  const std::list<std::string> names = PluginLister::availablePlugins();
  if (names.empty())
    text += "<br>none";
  for (const std::string& name : names) {
    const PluginDescription* description = PluginLister::pluginInformation(name);
    if (!description)
      continue;
    // A plug-in Zoom, release 1.0, category Interactor, with an empty library reads "Zoom 1.0
    // (Interactor), built in".
    text += QString("<br>%1 %2 (%3), %4")
                .arg(escaped(name), escaped(description->release), escaped(description->category),
                     description->library.empty()
                         ? QString("built in")
                         : "from " + escaped(description->library));
  }
  text += "</p>";
  return text;
}

} // namespace omx::viewer
