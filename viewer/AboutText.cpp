/*
 * Builds the HTML of the about box: versions first, then the plug-in folders, then a table with
 * one row per plug-in that PluginLister can describe. Folder names and plug-in texts are escaped
 * before they enter the markup, so a "<" shows as itself.
 */
#include "AboutText.h"

#include <string>

#include <QCoreApplication>
#include <QtGlobal>

#include <ormel/Plugin.h>
#include <ormel/PluginDescription.h>
#include <ormel/PluginLister.h>

namespace omx::viewer {
namespace {

QString escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

QString AboutText::html(const QStringList& pluginFolders) {
  QString text = QString("<h3>Ormel viewer %1</h3>"
                         "<p>Shows a graph in a node-link diagram view and hosts the interactor "
                         "plug-ins that work on it.</p>"
                         "<p>Framework layer %2; Qt %3 (built with %4).</p>")
                     .arg(QCoreApplication::applicationVersion().toHtmlEscaped(), ORMEL_RELEASE,
                          qVersion(), QT_VERSION_STR);
  text += "<p><b>Plug-in folders</b><br>";
  QStringList folders;
  for (const QString& folder : pluginFolders)
    folders << folder.toHtmlEscaped();
  // With no folders the section reads "none" instead of staying blank.
  text += folders.isEmpty() ? QString("none") : folders.join("<br>");
  text += "</p><p><b>Plug-ins</b></p><table cellspacing='4'>";
  for (const std::string& name : PluginLister::availablePlugins()) {
    const PluginDescription* description = PluginLister::pluginInformation(name);
    // A listed name without a description gets no row.
    if (!description)
      continue;
    // One arg() call fills all four places in a single pass, so a "%2" inside a name is not
    // replaced by the next value.
    text += QString("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                .arg(escaped(name), escaped(description->category), escaped(description->release),
                     description->library.empty() ? QString("built in")
                                                  : escaped(description->library));
  }
  text += "</table>";
  return text;
}

} // namespace omx::viewer
