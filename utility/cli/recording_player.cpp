/*
 * Opens a recording in the playback component after checking the path on disk, so folders, missing
 * files and other non-regular entries get their own message before the component sees them. The
 * component fills file_ with the header's fields, and close calls the component only after a
 * successful open.
 */
#include "utility/cli/recording_player.h"

#include <filesystem>
#include <system_error>

#include "utility/cli/output.h"
#include "utility/components.h"

namespace cli {

std::int32_t recording_player_t::open(const std::string& path, std::int32_t mode) {
  if (!player_) {
    fail("the playback component could not be created");
    return utility::status::not_ready;
  }
  std::error_code error;
  const std::filesystem::path file(path);
  // A folder is tested first, since exists alone would accept it; an error from any of these
  // checks counts as false.
  if (std::filesystem::is_directory(file, error)) {
    fail(path + ": is a folder, not a recording file");
    return utility::status::cannot_open;
  }
  if (!std::filesystem::exists(file, error)) {
    fail(path + ": no such file");
    return utility::status::cannot_open;
  }
  if (!std::filesystem::is_regular_file(file, error)) {
    fail(path + ": not a regular file");
    return utility::status::cannot_open;
  }
  opened_recording_t& f = file_;
  const std::int32_t status =
      player_.call(playback::open, path.c_str(), &f.version, &f.reserved, &f.duration_ms,
                   &f.values[0], &f.values[1], &f.values[2], &f.values[3], &f.values[4],
                   &f.values[5], &f.values[6], f.first_text, f.second_text, mode);
  if (status != utility::status::ok) {
    fail(path + ": the player cannot open it: " + status_text(status));
    return status;
  }
  // Set only on success, so close, and the destructor through it, calls playback::close only for a
  // recording the component opened.
  open_ = true;
  return status;
}

void recording_player_t::close() {
  if (open_) player_.call(playback::close);
  open_ = false;
}

}  // namespace cli
