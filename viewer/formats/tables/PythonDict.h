#pragma once

#include <string_view>
#include <vector>

#include <QString>

#include "TypedGraphBuilder.h"

namespace omx::viewer {

// Reads a Python dictionary literal as NetworkX's write_edgelist writes an
// edge's attributes ("{'weight': 3, 'kind': 'a'}") and its read_edgelist
// reads them back (ast.literal_eval): keys and values are strings in single
// or double quotes with Python's escapes, integers, floats, True and False.
// A nested value (a list, a tuple, a dictionary) and None are kept as their
// Python text, as strings.
class PythonDict {
public:
  struct Item {
    QString key;
    TypedGraphBuilder::Type type;
    double number = 0.0; // Long and Double
    QString text;        // Boolean ("true", "false") and String
  };

  // Whether text, blanks around it aside, starts with '{' and ends with '}':
  // a column of such cells is one of attributes.
  static bool looksLikeOne(std::string_view text);
  // The items of text, in its order (a key given twice: the later value).
  // False, with what is wrong and where in *error, when text is not a
  // dictionary literal.
  static bool parse(std::string_view text, std::vector<Item>* items, QString* error);
};

} // namespace omx::viewer
