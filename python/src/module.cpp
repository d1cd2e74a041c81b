// The Python module ormel._ormel: graphs handed over from Python as typed
// values, and their render through the viewer's export, on the module's Qt
// thread with the GIL released. The package ormel (ormel/__init__.py) wraps
// it for NetworkX and igraph graphs.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include <dlfcn.h>
#include <unistd.h>

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

#include "GraphData.h"
#include "GraphFileFormat.h"
#include "QtRuntime.h"
#include "Render.h"
#include "ViewerOptions.h"

namespace py = pybind11;

namespace omx::python {
namespace {

using Type = viewer::TypedGraphBuilder::Type;

// Integers a double holds exactly; larger ones are kept as their text.
constexpr long long ExactIntegers = 1LL << 53;

// Goes through Python's str(), so it needs the GIL and runs the object's own __str__; an exception
// raised there passes on to the caller.
QString textOf(py::handle value) {
  return QString::fromStdString(py::str(value).cast<std::string>());
}

// Values of other types than int, float, bool and str, counted per
// attribute and type for one note each.
using OtherTypes = std::map<std::tuple<bool, std::string, std::string>, unsigned>;

// One attribute value into the builder's column, typed as Python has it.
void setValue(viewer::TypedGraphBuilder& builder, bool forNodes, int column, const std::string& name,
              unsigned index, py::handle value, OtherTypes* others) {
  PyObject* object = value.ptr();
  // None stores nothing, so the element has no value in this column, and columns() gives None back
  // for an absent value.
  if (value.is_none())
    return;
  // Must come before the integer test: Python's bool is a subclass of int, so True would otherwise
  // be stored as the number 1.
  if (PyBool_Check(object)) {
    builder.setText(column, index, object == Py_True ? "true" : "false", Type::Boolean);
    return;
  }
  // NumPy's booleans, integers and floating-point numbers are those too.
  std::string kind;
  // The dtype is asked for after the plain types are ruled out, which spares most values an
  // attribute lookup. NumPy's float64 and str_ derive from Python's float and str, so they are
  // handled by the branches for those, with kind left empty.
  if (!PyLong_Check(object) && !PyFloat_Check(object) && !PyUnicode_Check(object) && py::hasattr(value, "dtype"))
    kind = py::str(value.attr("dtype").attr("kind"));
  if (kind == "b") {
    builder.setText(column, index, PyObject_IsTrue(object) ? "true" : "false", Type::Boolean);
    return;
  }
  if (kind == "f") {
    builder.setNumber(column, index, value.cast<double>(), Type::Double);
    return;
  }
  // Python integers and NumPy's signed and unsigned ones meet here and become one Python int
  // through __index__, so the range test below is the same for both.
  if (PyLong_Check(object) || ((kind == "i" || kind == "u") && PyIndex_Check(object))) {
    const py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(object));
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    // overflow has to be tested as well as v, because on overflow v is -1, which looks like a
    // valid number. Both bounds are included: 9007199254740992 is stored as a number, while
    // 9007199254740993, which a double would round, is kept as text.
    if (overflow == 0 && v >= -ExactIntegers && v <= ExactIntegers) {
      builder.setNumber(column, index, static_cast<double>(v), Type::Long);
    } else {
      builder.setText(column, index, textOf(whole), Type::String);
      ++(*others)[{forNodes, name, "int beyond 2**53"}];
    }
    return;
  }
  if (PyFloat_Check(object)) {
    builder.setNumber(column, index, PyFloat_AS_DOUBLE(object), Type::Double);
    return;
  }
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    // A string with a lone surrogate has no UTF-8 form. Python has then already set its error, and
    // this passes it on.
    if (!utf8)
      throw py::error_already_set();
    builder.setText(column, index, QString::fromUtf8(utf8, static_cast<int>(size)), Type::String);
    return;
  }
  // The last resort for a date, a list or another object: its text is stored and the type's name
  // counted, so the user learns that the value comes back as a string.
  builder.setText(column, index, textOf(value), Type::String);
  ++(*others)[{forNodes, name, py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>()}];
}

void noteOthers(const OtherTypes& others, QStringList* notes) {
  // The map is sorted, so the notes come in a fixed order, by attribute name and then type. Three
  // dates under 'when' give one note: node attribute 'when': 3 values of type date kept as their
  // text.
  for (const auto& [what, count] : others) {
    const auto& [forNodes, name, type] = what;
    notes->append(QString("%1 attribute '%2': %3 %4 of type %5 kept as %6 text")
                      .arg(forNodes ? "node" : "edge", QString::fromStdString(name))
                      .arg(count)
                      .arg(count == 1 ? "value" : "values", QString::fromStdString(type),
                           count == 1 ? "its" : "their"));
  }
}

// The attributes of one element (a dict) into the builder's columns.
void setValues(GraphData& data, bool forNodes, unsigned index, py::handle attributes, const char* positionKey,
               OtherTypes* others) {
  if (attributes.is_none())
    return;
  viewer::TypedGraphBuilder& builder = data.builder();
  for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(attributes)) {
    const std::string name = py::str(key);
    // The position attribute is left out of the columns because addNodes() hands it to
    // setPosition(). Edges pass a null key, so an edge attribute of the same name is kept as an
    // ordinary value.
    if (forNodes && positionKey && name == positionKey && !value.is_none())
      continue;
    // The column is looked up by the key's text, so the keys 1 and '1' of a dict share a column.
    setValue(builder, forNodes, builder.column(forNodes, QString::fromStdString(name)), name, index, value, others);
  }
}

// A position given as a sequence of two or three numbers.
void setPosition(GraphData& data, unsigned index, py::handle position, py::handle node) {
  // str and bytes are sequences too for Python, so they are excluded by name to get this message
  // instead of one about their characters.
  if (!PySequence_Check(position.ptr()) || PyUnicode_Check(position.ptr()) || PyBytes_Check(position.ptr()))
    throw py::value_error("the position of node " + std::string(py::repr(node)) + " is " +
                          std::string(py::repr(position)) + ", not a sequence of two or three numbers");
  const py::sequence coordinates = py::reinterpret_borrow<py::sequence>(position);
  const std::size_t count = py::len(coordinates);
  // The count is limited before the loop fills values, which has room for three.
  if (count < 2 || count > 3)
    throw py::value_error("the position of node " + std::string(py::repr(node)) + " has " + std::to_string(count) +
                          " coordinates; a position has two (x, y) or three (x, y, z)");
  double values[3] = {0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < count; ++i) {
    const py::object coordinate = coordinates[i];
    // Python counts True and False as numbers; as a coordinate they are more likely a mistake, so
    // they are refused.
    if (!PyNumber_Check(coordinate.ptr()) || PyBool_Check(coordinate.ptr()))
      throw py::value_error("the position of node " + std::string(py::repr(node)) + " holds " +
                            std::string(py::repr(coordinate)) + ", which is no number");
    values[i] = coordinate.cast<double>();
    // The view holds positions in single precision, whose largest value is about 3.4028e38. A
    // larger coordinate would become infinite there, and NaN and infinities are caught by
    // isfinite().
    if (!std::isfinite(values[i]) || std::fabs(values[i]) > 3.4e38)
      throw py::value_error("the position of node " + std::string(py::repr(node)) +
                            " is beyond what a position can be: " + std::string(py::repr(position)));
  }
  // Reached after every coordinate has passed, so a refused position leaves the node's earlier one
  // as it was.
  data.setPosition(index, values, static_cast<int>(count));
}

// Nodes as (node, attributes) pairs; positionKey names the attribute that
// holds positions (None: no such attribute). Each node is known by its text.
void addNodes(GraphData& data, const py::iterable& nodes, const py::object& positionKey) {
  const std::string key = positionKey.is_none() ? std::string() : positionKey.cast<std::string>();
  OtherTypes others;
  // Holds at most one entry, the first node found without a position, which is all the error
  // message needs.
  std::map<unsigned, py::object> unplaced;
  for (const py::handle item : nodes) {
    // The items are taken as tuples without a check; the caller has to pass real (node,
    // attributes) tuples, not lists.
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    const py::handle node = pair[0];
    bool added = false;
    const unsigned index = data.builder().node(py::str(node).cast<std::string>(), &added);
    // The nodes 1 and '1' both have the text 1. Merging them would silently join two nodes and
    // their edges, so the second one is an error.
    if (!added)
      throw py::value_error("two nodes have the text " + std::string(py::repr(py::str(node))) +
                            ", and the viewer knows nodes by their text; rename one");
    const py::handle attributes = pair[1];
    setValues(data, true, index, attributes, key.empty() ? nullptr : key.c_str(), &others);
    if (!key.empty()) {
      const py::dict dict = py::reinterpret_borrow<py::dict>(attributes);
      const py::str name(key);
      if (dict.contains(name) && !dict[name].is_none())
        setPosition(data, index, dict[name], node);
      else if (unplaced.size() < 1)
        unplaced.emplace(index, py::reinterpret_borrow<py::object>(node));
    }
  }
  // Decided after the loop, because the first node with a position may come after one without.
  // hasPositions() covers the whole GraphData, so positions set before this call count too.
  if (data.hasPositions() && !unplaced.empty())
    throw py::value_error("node " + std::string(py::repr(unplaced.begin()->second)) + " has no '" + key +
                          "' while others have one: give every node a position, or none");
  noteOthers(others, &data.notes());
}

// Positions from a sequence, one per node in their order (None: none).
void setPositions(GraphData& data, const py::sequence& positions, const py::sequence& nodes) {
  // Equal lengths make index i mean the same node in positions, nodes and the builder, provided
  // nodes comes in the order given to addNodes().
  if (py::len(positions) != data.nodeCount())
    throw py::value_error("pos gives " + std::to_string(py::len(positions)) + " positions for " +
                          std::to_string(data.nodeCount()) + " nodes");
  for (unsigned i = 0; i < data.nodeCount(); ++i) {
    // Here a missing position is an error at once: a given pos has to cover all the nodes, whereas
    // in addNodes() all of them may go without.
    if (positions[i].is_none())
      throw py::value_error("pos has no position for node " + std::string(py::repr(nodes[i])));
    setPosition(data, i, positions[i], nodes[i]);
  }
}

// Edges as (source, target, attributes) or, with keys, (source, target,
// key, attributes); the ends named as addNodes() named the nodes.
void addEdges(GraphData& data, const py::iterable& edges, bool keys) {
  viewer::TypedGraphBuilder& builder = data.builder();
  OtherTypes others;
  for (const py::handle item : edges) {
    const py::tuple edge = py::reinterpret_borrow<py::tuple>(item);
    unsigned ends[2];
    for (int i = 0; i < 2; ++i) {
      bool added = false;
      // node() adds a name it does not know, so the added flag shows an end that addNodes() was
      // never given. The nodes therefore have to be added before the edges.
      ends[i] = builder.node(py::str(edge[i]).cast<std::string>(), &added);
      if (added)
        throw py::value_error("edge " + std::string(py::repr(edge)) + " names the node " +
                              std::string(py::repr(edge[i])) + ", which is not among the nodes");
    }
    const unsigned index = builder.addEdge(ends[0], ends[1]);
    // With keys, the tuple's third item becomes the edge's id as text, and the attributes move
    // from place 2 to place 3.
    if (keys)
      builder.setEdgeId(index, textOf(edge[2]));
    setValues(data, false, index, edge[keys ? 3 : 2], nullptr, &others);
  }
  noteOthers(others, &data.notes());
}

// A value read back as the type it was given with.
py::object typed(const QString& type, bool isNumber, double number, const QString& text) {
  // The cast to an integer is exact, since setValue() stores a whole number as a double up to
  // 2**53 at most. The text branch serves a column that keeps its values as strings, as one with
  // values of several types may.
  if (type == "long")
    return py::int_(isNumber ? static_cast<long long>(number) : text.toLongLong());
  if (type == "double")
    return py::float_(isNumber ? number : text.toDouble());
  if (type == "boolean")
    return py::bool_(text == "true");
  // Types without a branch above come back as strings, including the large integers and other
  // objects that setValue() kept as text.
  return py::str(text.toStdString());
}

// Every attribute of the nodes (the edges) of content: name to a list of
// values by element, None where it has none.
py::dict columns(const viewer::GraphFileContent& content, bool forNodes) {
  // The element indices below are used directly as node and edge ids, which relies on the newly
  // built graph numbering both from 0 without gaps.
  const unsigned count = forNodes ? content.graph->numberOfNodes() : content.graph->numberOfEdges();
  py::dict result;
  for (const viewer::GraphMLSchema::Column& column : content.schema.columns) {
    if (column.forNodes != forNodes)
      continue;
    const PropertyInterface* property = content.graph->getProperty(column.name.toStdString());
    // At most one of the two casts succeeds; which one tells how the graph stores the column,
    // while the variant tells the type the single value was given with.
    const auto* numbers = dynamic_cast<const DoubleProperty*>(property);
    const auto* texts = dynamic_cast<const StringProperty*>(property);
    py::list values(count);
    for (unsigned i = 0; i < count; ++i) {
      const std::uint16_t variant = column.variant(i);
      // Absent is tested before the variant is used as an index into column.variants, where it has
      // no entry.
      if (variant == viewer::GraphMLSchema::Absent) {
        values[i] = py::none();
        continue;
      }
      const QString& type = column.variants[variant].type;
      // A drawing column is read from the values kept in the schema, ahead of any property of the
      // same name.
      if (column.drawing)
        values[i] = typed(type, true, column.values[i], QString());
      else if (numbers)
        values[i] = typed(type, true, forNodes ? numbers->getNodeValue(node(i)) : numbers->getEdgeValue(edge(i)),
                          QString());
      else if (texts)
        values[i] = typed(type, false, 0.0,
                          QString::fromStdString(forNodes ? texts->getNodeValue(node(i)) : texts->getEdgeValue(edge(i))));
    }
    result[py::str(column.name.toStdString())] = values;
  }
  return result;
}

// The graph as the viewer builds it from data: its node attributes, its
// edge attributes and its edges as pairs of node indices.
py::tuple read(GraphData& data) {
  viewer::GraphFileContent content;
  QString error;
  bool built = false;
  {
    // The build may have to wait for another thread's build of the same data and uses no Python
    // object, so other Python threads can run meanwhile. The error is raised after this block,
    // when the GIL is held again.
    py::gil_scoped_release release;
    built = data.build(&content, &error);
  }
  if (!built)
    throw py::value_error(error.toStdString());
  py::list ends(content.graph->numberOfEdges());
  for (unsigned i = 0; i < content.graph->numberOfEdges(); ++i) {
    const auto& [source, target] = content.graph->getEnds(edge(i));
    ends[i] = py::make_tuple(source.id, target.id);
  }
  return py::make_tuple(columns(content, true), columns(content, false), ends);
}

// The tqdm-style line on standard error while a render runs, when that is a terminal.
class ProgressLine {
public:
  explicit ProgressLine(QString name) : name_(std::move(name)), shown_(isatty(fileno(stderr)) != 0) {
    clock_.start();
  }
  ~ProgressLine() {
    // Returns to the start of the line and erases it, so that the next output does not mix with
    // the remains of the bar. Nothing is sent when no bar was drawn.
    if (shown_ && drawn_) {
      std::fprintf(stderr, "\r\033[K");
      std::fflush(stderr);
    }
  }
  void show(int done, int total) {
    // Redraws are at least 100 ms apart, except that the last step is drawn in any case. lastMs_
    // starts at -1000 so that the first step shows at once, and a total of 0 is turned away before
    // the division.
    if (!shown_ || total <= 0 || (done < total && clock_.elapsed() - lastMs_ < 100))
      return;
    lastMs_ = clock_.elapsed();
    drawn_ = true;
    constexpr int Width = 20;
    const double share = static_cast<double>(done) / total;
    const int filled = static_cast<int>(share * Width);
    std::string bar;
    for (int i = 0; i < Width; ++i)
      bar += i < filled ? "\u2588" : " ";
    const double seconds = clock_.elapsed() / 1000.0;
    // With 50 of 100 frames done after 5 seconds the rate is 10 frames a second, 50 / 10 = 5
    // seconds are left, and the line shows 50%, ten filled cells and 00:05<00:05.
    const double rate = seconds > 0 ? done / seconds : 0.0;
    const int left = rate > 0 ? static_cast<int>((total - done) / rate) : 0;
    std::fprintf(stderr, "\r%s: %3d%%|%s| %d/%d [%02d:%02d<%02d:%02d, %.1f frames/s]", qPrintable(name_),
                 static_cast<int>(share * 100), bar.c_str(), done, total, static_cast<int>(seconds) / 60,
                 static_cast<int>(seconds) % 60, left / 60, left % 60, rate);
    std::fflush(stderr);
  }

private:
  QString name_;
  bool shown_;
  bool drawn_ = false;
  QElapsedTimer clock_;
  qint64 lastMs_ = -1000;
};

// Runs the render on the Qt thread and waits for it with the GIL released,
// looking at Python's signals every tenth of a second: Ctrl+C cancels the
// render (the exporter then removes what it wrote) and raises
// KeyboardInterrupt. An exception raised by the progress callback cancels
// it the same way and is raised here.
py::dict render(std::shared_ptr<GraphData> data, const RenderSettings& settings, const py::object& callback) {
  // cancel is atomic because both threads use it without a lock. raised needs none either: it is
  // read and written with the GIL held.
  std::atomic<bool> cancel{false};
  std::unique_ptr<py::error_already_set> raised;
  ProgressLine line(QFileInfo(settings.path).fileName());
  const RenderProgress progress = [&](int done, int total) {
    line.show(done, total);
    // This runs on the Qt thread without the GIL, which is taken just for the callback. A render
    // without a callback never has to wait for Python here.
    if (callback.is_none() || cancel.load())
      return !cancel.load();
    py::gil_scoped_acquire acquire;
    try {
      // The callback's return value is ignored; raising an exception is its way to cancel.
      callback(done, total);
    } catch (py::error_already_set& error) {
      // The exception is carried to the waiting thread instead of unwinding through the exporter
      // and Qt's event loop.
      raised = std::make_unique<py::error_already_set>(std::move(error));
      cancel = true;
    }
    return !cancel.load();
  };

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  RenderOutcome outcome;
  {
    // Without this the two threads would block each other: this one waiting for the render with
    // the GIL held, the Qt thread waiting for the GIL to call the callback.
    py::gil_scoped_release release;
    // The job refers to locals of this function, so the function must not return before done is
    // set. This is why a cancelled render is waited for as well.
    QtRuntime::instance().post([&] {
      RenderOutcome result;
      try {
        result = renderGraph(*data, settings, progress, cancel);
      } catch (const std::exception& error) {
        // Out of memory, most likely: said, and the Qt thread goes on.
        result.status = RenderOutcome::Status::Failed;
        result.message = QString("the render stopped: %1").arg(error.what());
      }
      // The notification is sent with the mutex still held: the waiting thread cannot wake, return
      // and destroy the mutex and the condition variable while they are in use here.
      const std::lock_guard<std::mutex> lock(mutex);
      outcome = std::move(result);
      done = true;
      finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
      // The mutex is given up before waiting for the GIL, so the Qt thread can store its outcome
      // even while another Python thread holds the GIL or a signal handler runs.
      lock.unlock();
      {
        py::gil_scoped_acquire acquire;
        // Python runs signal handlers on its main thread alone, so a render called from another
        // thread does not see Ctrl+C here. An exception already caught is kept, and no further
        // signal is looked for.
        if (!raised && PyErr_CheckSignals() != 0) {
          raised = std::make_unique<py::error_already_set>();
          cancel = true;
        }
      }
      lock.lock();
    }
  }
  // Comes before the outcome is looked at: the Python exception wins over the cancelled status it
  // caused, and also over a render that finished just before it was noticed.
  if (raised)
    throw py::error_already_set(*raised);
  const std::string message = outcome.message.toStdString();
  switch (outcome.status) {
  case RenderOutcome::Status::Written:
    break;
  case RenderOutcome::Status::BadArgument:
    throw py::value_error(message);
  case RenderOutcome::Status::NotWritten:
    // OSError is set through Python's C interface and then thrown, so callers can catch a failed
    // write as they would one from open().
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
  case RenderOutcome::Status::Failed:
  case RenderOutcome::Status::Cancelled:
    // pybind11 turns this into Python's RuntimeError. A cancellation by the callback or by Ctrl+C
    // has already left through the exception above.
    throw std::runtime_error(message);
  }
  py::dict result;
  py::list files;
  for (const QString& file : outcome.files)
    files.append(file.toStdString());
  py::list notes;
  for (const QString& note : outcome.notes)
    notes.append(note.toStdString());
  result["files"] = files;
  result["notes"] = notes;
  return result;
}

// The folder of this module's file.
QString moduleFolder() {
  // dladdr() names the shared library that contains this function, which is the module itself,
  // wherever Python imported it from.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname)
    return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// The build tree's folder when the module runs from there, else the
// installed one; both relative to the module's folder.
QString locate(const QString& buildRelative, const QString& installRelative) {
  const QDir folder(moduleFolder());
  const QString build = QDir::cleanPath(folder.absoluteFilePath(buildRelative));
  // The build folder is preferred if it exists. The installed path is returned without a look at
  // the disk, so the result may name a folder that is not there.
  if (QFileInfo(build).isDir())
    return build;
  return QDir::cleanPath(folder.absoluteFilePath(installRelative));
}

RenderSettings::Layout layoutOf(const std::string& name) {
  if (name == "auto")
    return RenderSettings::Layout::Auto;
  if (name == "given")
    return RenderSettings::Layout::Given;
  if (name == "compute")
    return RenderSettings::Layout::Compute;
  // The match is exact, including case, and anything else is refused before a render is queued.
  throw py::value_error("layout '" + name + "' is none of 'auto', 'given', 'compute'");
}

} // namespace
} // namespace omx::python

PYBIND11_MODULE(_ormel, module) {
  using namespace omx::python;
  module.doc() = "The viewer's graph and export, for the ormel package.";

  // Set at import, before any render can start the Qt thread, because the thread reads both
  // folders once at its start.
  QtRuntime::instance().setFolders(locate(ORMEL_PYTHON_BUILD_PLUGINS, ORMEL_PYTHON_INSTALLED_PLUGINS),
                                   locate(ORMEL_PYTHON_BUILD_TEXTURES, ORMEL_PYTHON_INSTALLED_TEXTURES));
  module.def("plugin_folder", [] { return locate(ORMEL_PYTHON_BUILD_PLUGINS, ORMEL_PYTHON_INSTALLED_PLUGINS).toStdString(); },
             "The folder of plug-in libraries the module loads.");
  module.def("texture_folder", [] { return locate(ORMEL_PYTHON_BUILD_TEXTURES, ORMEL_PYTHON_INSTALLED_TEXTURES).toStdString(); },
             "The default texture folder.");
  module.def("_stop", [] {
    // stop() joins the Qt thread, which first finishes the jobs still queued. One of them may need
    // the GIL for its progress callback, so holding it here could wait for ever.
    py::gil_scoped_release release;
    QtRuntime::instance().stop();
  });

  // The shared_ptr holder lets a render share ownership with the Python object. From Python the
  // order is add_nodes, then set_positions if used, then add_edges: the later two check against
  // the nodes already there.
  py::class_<GraphData, std::shared_ptr<GraphData>>(module, "GraphData",
                                                   "A graph's nodes, edges and typed attributes, as the viewer holds them.")
      .def(py::init<bool>(), py::arg("directed"))
      .def_property_readonly("directed", &GraphData::directed)
      .def_property_readonly("node_count", &GraphData::nodeCount)
      .def_property_readonly("edge_count", &GraphData::edgeCount)
      .def_property_readonly("has_positions", &GraphData::hasPositions)
      .def_property_readonly("notes", [](GraphData& d) {
        // Python gets a copy as a list of strings, so changing it leaves the graph's notes as they
        // are.
        std::vector<std::string> notes;
        for (const QString& note : d.notes())
          notes.push_back(note.toStdString());
        return notes;
      })
      .def("add_nodes", &addNodes, py::arg("nodes"), py::arg("position_key"),
           "Adds (node, attributes) pairs; position_key names the attribute holding positions.")
      .def("set_positions", &setPositions, py::arg("positions"), py::arg("nodes"),
           "One (x, y) or (x, y, z) per node, in the order of the nodes.")
      .def("add_edges", &addEdges, py::arg("edges"), py::arg("keys"),
           "Adds (u, v, attributes) or, with keys, (u, v, key, attributes) tuples.")
      .def("position", [](const GraphData& d, unsigned i) { return d.position(i); }, py::arg("index"))
      .def("read", &omx::python::read,
           "The graph as the viewer holds it: (node attributes, edge attributes, edges), each attribute a name "
           "with a list of values by element (None: no value), each edge a pair of node indices.")
      .def("render", [](std::shared_ptr<GraphData> data, const std::string& path, double seconds, int fps, int width,
                        int height, const std::string& metric, bool difference, std::optional<int> speed,
                        const std::string& nodeTexture, const std::string& edgeTexture, const std::string& colourBy,
                        const std::string& colourEdgesBy, bool defaultTextures, const std::string& layout,
                        bool picture, double at, const py::object& progress) {
             using Options = omx::viewer::ViewerOptions;
             // Written as a negated comparison so that NaN is refused too: seconds <= 0.0 would be
             // false for it and let it through. The at check below does the same, but allows 0.
             // The limits are checked for a picture as well as for an animation.
             if (!(seconds > 0.0) || seconds > Options::MaximumSeconds)
               throw py::value_error(QString("seconds=%1: expected seconds above 0, up to %2")
                                         .arg(seconds).arg(Options::MaximumSeconds).toStdString());
             if (fps < 1 || fps > Options::MaximumFps)
               throw py::value_error(
                   QString("fps=%1: expected 1 to %2 frames a second").arg(fps).arg(Options::MaximumFps).toStdString());
             if (width < Options::MinimumSide || height < Options::MinimumSide || width > Options::MaximumSide ||
                 height > Options::MaximumSide)
               throw py::value_error(QString("size=(%1, %2): expected (width, height), each from %3 to %4")
                                         .arg(width).arg(height).arg(Options::MinimumSide).arg(Options::MaximumSide)
                                         .toStdString());
             if (!(at >= 0.0) || at > Options::MaximumSeconds)
               throw py::value_error(QString("at=%1: expected seconds from 0 to %2")
                                         .arg(at).arg(Options::MaximumSeconds).toStdString());
             if (path.empty())
               throw py::value_error("no file name to write to");
             RenderSettings settings;
             settings.path = QString::fromStdString(path);
             settings.seconds = seconds;
             settings.fps = fps;
             settings.size = QSize(width, height);
             settings.metric = QString::fromStdString(metric);
             settings.difference = difference;
             settings.speed = speed;
             settings.nodeTexture = QString::fromStdString(nodeTexture);
             settings.edgeTexture = QString::fromStdString(edgeTexture);
             settings.colourBy = QString::fromStdString(colourBy);
             settings.colourEdgesBy = QString::fromStdString(colourEdgesBy);
             settings.defaultTextures = defaultTextures;
             // Throws for an unknown name while still on the Python thread, before anything is
             // posted to Qt.
             settings.layout = layoutOf(layout);
             settings.picture = picture;
             settings.at = at;
             // render() receives this shared_ptr and holds it until the job has ended, so the
             // graph outlives the render even if Python drops its own reference while the GIL is
             // released.
             return render(std::move(data), settings, progress);
           },
           py::arg("path"), py::arg("seconds"), py::arg("fps"), py::arg("width"), py::arg("height"), py::arg("metric"),
           py::arg("difference"), py::arg("speed"), py::arg("node_texture"), py::arg("edge_texture"),
           py::arg("colour_by"), py::arg("colour_edges_by"), py::arg("default_textures"), py::arg("layout"),
           py::arg("picture"), py::arg("at"), py::arg("progress"),
           "Renders the graph; ormel.render() and ormel.picture() document the arguments.");
}
