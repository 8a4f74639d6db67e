#pragma once
// The part of JobHost that is the same for every front-end (the Qt window, the native window,
// the CLI): the job's requests read the front-end's list and switch its buttons, on the
// front-end's own thread. A front-end host supplies only the way there, and its own posts.
#include <cstddef>
#include <functional>
#include <string>

#include "converter/core/file_list.h"
#include "converter/core/job_host.h"

// What the requests act on; used on the front-end's thread only.
class JobFrontEnd {
 public:
  virtual const FileList& files() const = 0;
  // The buttons "选择文件", "转码", "删除" and "清空".
  virtual void set_buttons_enabled(bool enabled) = 0;

 protected:
  ~JobFrontEnd() = default;
};

class FrontEndJobHost : public JobHost {
 public:
  std::size_t row_count() final;
  std::wstring row_text(std::size_t row, int column) final;
  std::wstring row_directory(std::size_t row) final;
  std::wstring row_output_directory(std::size_t row) final;
  void enable_buttons(bool enabled) final;

 protected:
  // Runs `request` on the front-end's thread and returns once it has run. When the front-end is
  // gone (a window closed while its job still runs) the request is not run, and the caller's
  // neutral answer (no rows, empty texts) stands.
  virtual void run_on_front_end(const std::function<void(JobFrontEnd&)>& request) = 0;
};
