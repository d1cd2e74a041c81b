/*
 * Turns time options from typed text into a timeline and numbers, in two passes. build() chooses
 * where the times come from and so fixes the axis; resolve() then reads the remaining texts on
 * that axis, filling gaps from the timeline's first and last moments. Both stop at the first
 * option that does not fit and leave the reason in *error.
 */
#include "TimeRequest.h"

#include <cmath>

#include <QFileInfo>

#include <ormel/Graph.h>

#include "GraphMLSchema.h"

namespace omx::viewer {
namespace {

// An example of the axis' text, for messages.
QString example(const TimeAxis& axis) {
  switch (axis.kind()) {
  case TimeAxis::Date:
    return "a date such as 2024-03-01";
  case TimeAxis::DateTime:
    return "a date-time such as 2024-03-01T12:00:00Z";
  case TimeAxis::Number:
    break;
  }
  return "a number";
}

// A finite number, above 0 when positive, else at least 0.
bool readAmount(const QString& text, bool positive, double* value) {
  // The finite test also stops "nan", which passes both comparisons with 0. *value is written only
  // on success, so callers can set a default first.
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (!ok || !std::isfinite(number) || number < 0 || (positive && number == 0))
    return false;
  *value = number;
  return true;
}

} // namespace

bool TimeRequest::isTableFile(const QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  return suffix == "csv" || suffix == "tsv" || suffix == "txt" || suffix == "tab";
}

// label is left out: hiding the label asks nothing of the graph, so it is no error on one without
// times.
bool TimeRequest::any() const {
  return givesColumns() || !duration.isEmpty() || !valuesFile.isEmpty() || !at.isEmpty() || !window.isEmpty() || !ageing.isEmpty() ||
         !rate.isEmpty() || !from.isEmpty() || !to.isEmpty() || play;
}

std::unique_ptr<Timeline> TimeRequest::build(Graph* graph, const GraphMLSchema& schema, bool isTable,
                                             QString* error) const {
  error->clear();
  if (!graph)
    return nullptr;
  std::unique_ptr<Timeline> timeline;
  if (givesColumns()) {
    // A copy, since build() is const and the parsed duration has to go in with the column names.
    TimeColumns given = columns;
    const std::pair<const char*, QString> named[] = {
        {"time-start", columns.start}, {"time-end", columns.end}, {"time-at", columns.at}};
    for (const auto& [option, column] : named) {
      if (!column.isEmpty() && !graph->existProperty(column.toStdString())) {
        *error = QString("--%1 '%2': the graph has no column of that name").arg(option, column);
        return nullptr;
      }
    }
    if (!duration.isEmpty() && !readAmount(duration, false, &given.duration)) {
      *error = QString("--time-duration '%1': expected a number of time units, 0 or more").arg(duration);
      return nullptr;
    }
    timeline = Timeline::fromColumns(graph, schema, given, error);
  } else {
    if (!duration.isEmpty()) {
      *error = "--time-duration goes with --time-at";
      return nullptr;
    }
    timeline = Timeline::fromGexf(graph, schema, error);
    // Guessing waits until the file's own times are absent without an error; a malformed time must
    // be reported, not hidden behind a guessed column.
    TimeColumns guessed;
    if (!timeline && error->isEmpty() && isTable && Timeline::guessColumns(graph, &guessed))
      timeline = Timeline::fromColumns(graph, schema, guessed, error);
  }
  if (!error->isEmpty())
    return nullptr;
  // Value times can widen the timeline's first and last moments, so this comes before resolve()
  // takes its defaults from them.
  if (timeline && !valuesFile.isEmpty() && !timeline->addValueTable(valuesFile, valuesName, error)) {
    *error = "--time-values: " + *error;
    return nullptr;
  }
  if (!timeline && any())
    *error = "the graph has no times: it gives no intervals or timestamps, and no --time-start, --time-end "
             "or --time-at column names them";
  return timeline;
}

bool TimeRequest::resolve(const Timeline* timeline, Resolved* resolved, QString* error) const {
  if (!timeline) {
    if (any()) {
      *error = "the graph has no times, so the time options do not apply";
      return false;
    }
    // *resolved keeps the values it came with.
    return true;
  }
  const TimeAxis& axis = timeline->axis();
  const auto moment = [&](const char* option, const QString& text, double fallback, double* value) {
    if (text.isEmpty()) {
      *value = fallback;
      return true;
    }
    if (!axis.parse(text, value) || !std::isfinite(*value)) {
      *error = QString("--%1 '%2': expected %3, the kind of time the graph has").arg(option, text, example(axis));
      return false;
    }
    return true;
  };
  // The order matters: an omitted start of the range falls back to the moment just read for
  // --time. On times 0 to 10, --time 4 alone gives the range 4 to 10. Equal ends pass the check
  // below, as a range of one moment.
  if (!moment("time", at, timeline->first(), &resolved->at) ||
      !moment("time-from", from, at.isEmpty() ? timeline->first() : resolved->at, &resolved->from) ||
      !moment("time-to", to, timeline->last(), &resolved->to))
    return false;
  if (resolved->from > resolved->to) {
    *error = QString("--time-from %1 is after --time-to %2").arg(axis.format(resolved->from), axis.format(resolved->to));
    return false;
  }
  // Zero first, as an option not given skips readAmount() and must not leave an old value.
  resolved->window = 0;
  if (!window.isEmpty() && !readAmount(window, false, &resolved->window)) {
    *error = QString("--time-window '%1': expected a width of 0 or more time units").arg(window);
    return false;
  }
  // Here 0 stands for no ageing, so a typed 0 is refused rather than taken as that.
  resolved->ageing = 0;
  if (!ageing.isEmpty() && !readAmount(ageing, true, &resolved->ageing)) {
    *error = QString("--time-ageing '%1': expected a fade time above 0 time units").arg(ageing);
    return false;
  }
  resolved->rate = 0;
  if (!rate.isEmpty() && !readAmount(rate, true, &resolved->rate)) {
    *error = QString("--time-rate '%1': expected time units a second, above 0").arg(rate);
    return false;
  }
  return true;
}

} // namespace omx::viewer
