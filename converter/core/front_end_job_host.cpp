/*
 * Answers each JobHost request by running a small read or switch on the front-end through
 * run_on_front_end. Each read starts from a neutral value, which is returned unchanged when the
 * request never runs.
 */
#include "converter/core/front_end_job_host.h"

std::size_t FrontEndJobHost::row_count() {
  std::size_t rows = 0;
  // Capturing by reference works because run_on_front_end returns only after the request has run.
  run_on_front_end([&](JobFrontEnd& front_end) { rows = front_end.files().size(); });
  return rows;
}

std::wstring FrontEndJobHost::row_text(std::size_t row, int column) {
  std::wstring text;
  run_on_front_end([&](JobFrontEnd& front_end) { text = front_end.files().column_text(row, column); });
  return text;
}

std::wstring FrontEndJobHost::row_directory(std::size_t row) {
  std::wstring directory;
  run_on_front_end([&](JobFrontEnd& front_end) { directory = front_end.files().directory_of(row); });
  return directory;
}

std::wstring FrontEndJobHost::row_output_directory(std::size_t row) {
  std::wstring directory;
  run_on_front_end([&](JobFrontEnd& front_end) { directory = front_end.files().output_directory_of(row); });
  return directory;
}

void FrontEndJobHost::enable_buttons(bool enabled) {
  run_on_front_end([&](JobFrontEnd& front_end) { front_end.set_buttons_enabled(enabled); });
}
