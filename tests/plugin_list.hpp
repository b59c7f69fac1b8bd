// The plug-ins this build lists (plugins.txt), as the build tells every test
// program, and the check that a table of cases has rows for each of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// In the order plugins.txt lists them.
inline std::vector<std::string> listed_plugins() { return words(MEXPLUGINS_PLUGINS); }
inline std::vector<std::string> threaded_plugins() { return words(MEXPLUGINS_THREADED_PLUGINS); }

// Every listed plug-in must have rows in the table, which lives in `file`,
// and every row must be of a listed plug-in: a plug-in added to the list
// fails here until its rows are written, rather than going untested.
template <class Rows, class PluginOf>
void expect_rows_for_every_plugin(const Rows& rows, PluginOf&& plugin_of, const char* file) {
  std::set<std::string> in_table;
  for (const auto& r : rows) in_table.insert(plugin_of(r));
  const std::vector<std::string> listed = listed_plugins();
  for (const std::string& p : listed)
    if (in_table.count(p) == 0) ADD_FAILURE() << "no rows for " << p << ": add them to " << file;
  for (const std::string& p : in_table)
    if (std::find(listed.begin(), listed.end(), p) == listed.end())
      ADD_FAILURE() << file << " has rows for " << p << ", which plugins.txt does not list";
}

}  // namespace testing_support
