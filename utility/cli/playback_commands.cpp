// info, play and recover: what the player reports and hands out, through its table.
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include <nexa/callback_holder.h>
#include <nexa/memory.h>

#include "rkv/format.h"
#include "utility/cli/commands.h"
#include "utility/cli/recording_player.h"
#include "utility/cli/video_sink.h"
#include "utility/components.h"

namespace cli {
namespace {

// The playback thread keeps the payloads of types 0 and 1; the others pass to the client.
bool payload_passes_to_client(std::int32_t type) { return type != 0 && type != 1; }

std::string frame_line(const output_t& output, const playback_frame_info_& frame) {
  if (output.json) {
    // Each field is made an int64_t to pick the integer add overload, not the double one that
    // prints three decimals.
    return json_object_t()
        .add("type", std::int64_t{frame.type})
        .add("time_ms", static_cast<std::int64_t>(frame.time))
        .add("length", std::int64_t{frame.length})
        .add("display", std::int64_t{frame.display})
        .text();
  }
  return "type " + std::to_string(frame.type) + "  time " + std::to_string(frame.time) +
         " ms  length " + std::to_string(frame.length) + "  display " +
         std::to_string(frame.display);
}

// A picture's payload goes to the video file, any other is freed; pulled payloads are ours.
void take_payload(video_sink_t& video, std::int32_t version, const playback_frame_info_& frame) {
  // With no payload there is nothing to hand over or free.
  if (!frame.data) return;
  // Only a non-empty payload that rkv::is_reported_picture counts as a picture for this version
  // goes to the sink. Everything else is freed here, including a data pointer with length 0.
  if (frame.length > 0 && rkv::is_reported_picture(version, frame.type)) {
    video.hand_over(frame.data, static_cast<std::size_t>(frame.length));
  } else {
    mem_free(frame.data);
  }
}

int pull_frames(const output_t& live_output, const recording_player_t& player, video_sink_t& video) {
  // A copy, so switching off per-line flushing leaves the caller's output_t as it was.
  output_t output = live_output;
  output.flush_each_line = false;  // pulled frames come as fast as they are read
  // read_frame returns 0 when the recording ends. The record is reset on each turn so that a stale
  // data pointer is never freed or handed over twice.
  for (playback_frame_info_ frame{}; player.player().call(playback::read_frame, &frame) != 0;
       frame = {}) {
    print_line(output, frame_line(output, frame));
    take_payload(video, player.file().version, frame);
  }
  // One flush at the end, because every line here went to the buffer.
  std::fflush(output.out);
  return kExitOk;
}

// The playback thread's frames, until the all-zero record that ends the recording.
struct paced_state_t {
  const output_t* output = nullptr;
  video_sink_t* video = nullptr;
  std::int32_t version = 0;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  // Written only by the playback thread before it sets done under the lock, so reading it after
  // the wait gives the final count.
  std::int64_t delivered = 0;
};

// The playback thread hands out frames of types 0 to 8 only: the frames of other types (the
// H.265 codes 32 to 34 of versions 1 and 2, say) are counted by type with a pulling player.
std::map<std::int32_t, std::int64_t> left_out_by_paced(const std::string& path, double seek) {
  std::map<std::int32_t, std::int64_t> left_out;
  recording_player_t player;
  // If the recording fails to open, the map comes back empty, which run_play takes to mean nothing
  // was left out.
  if (player.open(path, playback::pull_mode) != utility::status::ok) return left_out;
  // The same seek as the paced run, so the counts cover the same stretch of the recording.
  if (seek > 0) player.player().call(playback::seek, seek);
  for (playback_frame_info_ frame{}; player.player().call(playback::read_frame, &frame) != 0;
       frame = {}) {
    // The counted types are those outside the range from reported_type::picture to
    // reported_type::last_handed_over.
    if (frame.type < rkv::reported_type::picture ||
        frame.type > rkv::reported_type::last_handed_over) {
      ++left_out[frame.type];
    }
    // Nothing keeps these payloads, so each one is freed.
    if (frame.data) mem_free(frame.data);
  }
  return left_out;
}

int paced_frames(const output_t& output, const recording_player_t& recording, video_sink_t& video,
                 std::int32_t speed, std::int64_t& delivered) {
  const playback::holder_t& player = recording.player();
  paced_state_t state;
  state.output = &output;
  state.video = &video;
  state.version = recording.file().version;
  // No strand: the thread calls at once, and the record (with the payload of a video frame)
  // is valid during the call only.
  auto callback = nexa::callback_t<void(playback_frame_info_*)>::bind([s = &state](playback_frame_info_* frame) {
    // The end record is the one with type 0, length 0 and no data; a real type 0 frame carries a
    // length.
    if (frame->type == 0 && frame->length == 0 && frame->data == nullptr) {
      // done is set under the lock, so the waiting thread cannot test it and fall asleep just as
      // the notification is sent.
      std::lock_guard<std::mutex> hold(s->lock);
      s->done = true;
      s->ended.notify_all();
      return;
    }
    print_line(*s->output, frame_line(*s->output, *frame));
    ++s->delivered;
    // Types 0 and 1 stay owned by the playback thread; every other payload becomes ours and goes
    // through take_payload.
    if (payload_passes_to_client(frame->type)) {
      take_payload(*s->video, s->version, *frame);
    } else if (frame->data && frame->length > 0 && rkv::is_reported_picture(s->version, frame->type)) {
      // write instead of hand_over, because this buffer belongs to the playback thread and is
      // valid only during the call.
      s->video->write(frame->data, static_cast<std::size_t>(frame->length));
    }
  });
  // Speed and callback are set before play, so the first frame already reaches the callback at the
  // chosen speed.
  player.call(playback::set_speed, speed);
  player.call(playback::set_callback, utility::pass_callback(playback::set_callback, callback.get()));
  player.call(playback::play);
  std::unique_lock<std::mutex> hold(state.lock);
  // The predicate covers spurious wakeups, and also an end that came before the wait began.
  state.ended.wait(hold, [&] { return state.done; });
  delivered = state.delivered;
  return kExitOk;
}

}  // namespace

int run_info(const output_t& output, const std::string& recording) {
  // Without the playback plugin nothing is opened.
  if (!plugin_ready(playback::binding.uid())) return kExitFailure;
  recording_player_t player;
  if (player.open(recording, playback::pull_mode) != utility::status::ok) return kExitFailure;
  const opened_recording_t& f = player.file();

  std::map<std::int32_t, std::int64_t> by_type;
  std::int64_t frames = 0;
  progress_t progress(output, "reading");
  for (playback_frame_info_ frame{}; player.player().call(playback::read_frame, &frame) != 0;
       frame = {}) {
    ++by_type[frame.type];
    ++frames;
    if (frame.data) mem_free(frame.data);
    // A progress update every 256 frames (frames 256, 512, and so on) keeps the calls to
    // get_progress few.
    if ((frames & 255) == 0) progress.show(player.player().call(playback::get_progress));
  }
  progress.done();

  // text_1 comes from second_text and text_2 from first_text; each is read up to 68 bytes or its
  // first NUL.
  const std::string text_1 = bounded_text(f.second_text, 68);
  const std::string text_2 = bounded_text(f.first_text, 68);
  if (output.json) {
    std::string values = "[";
    for (int i = 0; i < 7; ++i) values += (i ? "," : "") + std::to_string(f.values[i]);
    std::string types = "{";
    for (const auto& [type, count] : by_type) {
      // JSON object keys must be strings, so each type is quoted; std::map gives them in ascending
      // order, for example {"0":120,"1":3}.
      types += (types.size() > 1 ? "," : "") + json_quoted(std::to_string(type)) + ":" +
               std::to_string(count);
    }
    print_line(output, json_object_t()
                           .add("file", recording)
                           .add("version", std::int64_t{f.version})
                           .add("duration_ms", static_cast<std::int64_t>(f.duration_ms))
                           .add_raw("values", values + "]")
                           .add("text_1", text_1)
                           .add("text_2", text_2)
                           .add("frames", frames)
                           .add_raw("frames_by_type", types + "}")
                           .text());
    return kExitOk;
  }
  std::string values;
  for (int i = 0; i < 7; ++i) values += (i ? " " : "") + std::to_string(f.values[i]);
  std::string types;
  for (const auto& [type, count] : by_type) {
    types += (types.empty() ? "" : ", ") + std::string("type ") + std::to_string(type) + ": " +
             std::to_string(count);
  }
  print_line(output, "file: " + recording);
  print_line(output, "version: " + std::to_string(f.version));
  print_line(output, "duration: " + std::to_string(f.duration_ms) + " ms");
  print_line(output, "values: " + values);
  print_line(output, "text_1: " + text_1);
  print_line(output, "text_2: " + text_2);
  // The parenthesised list by type appears only when at least one frame was read.
  print_line(output, "frames: " + std::to_string(frames) + (types.empty() ? "" : " (" + types + ")"));
  return kExitOk;
}

int run_play(const output_t& output, const play_options_t& options) {
  if (!plugin_ready(playback::binding.uid())) return kExitFailure;
  video_sink_t video(options.video_out);
  // A video file that cannot be opened is reported before the recording is touched.
  if (!video.open_error().empty()) return fail(video.open_error());
  recording_player_t player;
  const std::int32_t mode = options.paced ? playback::thread_mode : playback::pull_mode;
  if (player.open(options.recording, mode) != utility::status::ok) return kExitFailure;
  // No seek unless a percent was given.
  if (options.seek_percent) player.player().call(playback::seek, *options.seek_percent);
  std::int64_t delivered = 0;
  int status = options.paced
                   ? paced_frames(output, player, video, options.speed.value_or(1), delivered)
                   : pull_frames(output, player, video);
  player.close();  // the playback thread has ended before the video file is closed
  if (!video.finish()) return kExitFailure;
  if (options.paced) {
    // A second pass with a pulling player counts what the paced run could not hand out.
    const auto left_out = left_out_by_paced(options.recording, options.seek_percent.value_or(0));
    if (!left_out.empty()) {
      std::string types;
      std::int64_t count = 0;
      for (const auto& [type, n] : left_out) {
        types += (types.empty() ? "" : ", ") + std::to_string(type);
        count += n;
      }
      std::fprintf(stderr,
                   "utility-cli: play: %lld frame(s) of type %s left out: the paced player hands "
                   "out types 0 to 8 only; play without --paced to get them\n",
                   static_cast<long long>(count), types.c_str());
      // Nothing played at all is no success.
      if (delivered == 0) status = kExitFailure;
    }
  }
  return status;
}

int run_recover(const output_t& output, const std::string& recording) {
  if (!plugin_ready(recover::binding.uid()) || !plugin_ready(playback::binding.uid())) {
    return kExitFailure;
  }
  {
    // Only a recording the player takes is handed on.
    recording_player_t player;
    // The player lives only in this block, so the recording is closed again before the recover
    // component is created.
    if (player.open(recording, playback::pull_mode) != utility::status::ok) {
      // The component recovers nothing; the repair writes what can be saved.
      std::fprintf(stderr,
                   "utility-cli: recover: %s is not usable as it is; `utility-cli repair %s OUT` "
                   "writes its whole frames to a new, complete recording OUT\n",
                   recording.c_str(), recording.c_str());
      return kExitFailure;
    }
  }
  const recover::holder_t recoverer = recover::holder_t::create();
  if (!recoverer) return fail("the recover component could not be created");
  // The call takes no path, so the status says nothing about this particular recording.
  const std::int32_t status = recoverer.call(recover::recover);
  if (status != utility::status::ok) return fail(recording + ": recover: " + status_text(status));
  // The component's operation works on no file: say so rather than claim a repair.
  if (output.json) {
    // changed is always false here: the file was only read, never written.
    print_line(output, json_object_t()
                           .add("file", recording)
                           .add("status", std::int64_t{status})
                           .add_bool("changed", false)
                           .text());
  } else {
    print_line(output, recording + ": recover reports " + status_text(status) +
                           "; the recording was readable and is unchanged");
  }
  return kExitOk;
}

}  // namespace cli
