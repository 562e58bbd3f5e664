// The results store of the browser: each result the course shows, with its judged
// keys, is handed to the page (page.js), which adds it to the browser's IndexedDB
// and redraws the progress panel under the screen. The page defers its work to a task of its own,
// so the result row is drawn before anything is stored.
#pragma once

#include "machine/results.hpp"

namespace dk::web {

class BrowserResultStore : public ResultStore {
 public:
  // Never throws: a page without storage, or storage that refuses the write, keeps
  // nothing and the course does not know.
  void Record(const Result& result) override;
};

}  // namespace dk::web
