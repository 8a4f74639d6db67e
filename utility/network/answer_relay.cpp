#include "utility/network/answer_relay.h"

#include <algorithm>
#include <utility>

namespace utility {

using namespace answer_relay;

namespace {

// A receive that keeps failing (the system reports errors of earlier sends on some platforms)
// is given up rather than tried again without end.
constexpr int kMostFailuresInARow = 64;

}  // namespace

answer_relay_t::answer_relay_t(void* strand, std::string adapter, deliver_f deliver)
    : strand_(strand), adapter_(std::move(adapter)), deliver_(std::move(deliver)) {
  // The callbacks hold the relay by a plain pointer: close resets them before the relay goes.
  member_done_ = received_t::bind_on(
      strand_, [relay = this](std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                              std::int32_t port) { relay->member_received(error, bytes, sender, port); });
  hub_done_ = received_t::bind_on(
      strand_, [relay = this](std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                              std::int32_t port) { relay->hub_received(error, bytes, sender, port); });
  tick_ = nexa::callback_t<void()>::bind_on(strand_, [relay = this] { relay->refresh(); });
  member_ = udp_socket_t::create();
  if (!member_) return;
  member_.attach_strand(strand_);
  if (!member_.open_exclusive(kHubHost, 0)) {
    member_.close_and_release();
    return;
  }
  member_port_ = member_.local_port();
  member_.receive_from(member_buffer_.data(), static_cast<std::int32_t>(member_buffer_.size()),
                       member_done_.get());
  timer_ = nexa::timer_holder_t::create();
}

answer_relay_t::~answer_relay_t() { close(); }

void answer_relay_t::refresh() {
  if (closed_ || !member_) return;
  take_hub();
  drop_silent_members();
  member_.send_to(kHubHost, kHubPort, encode_join(adapter_));
  if (timer_) timer_.wait(kRefreshMilliseconds, tick_.get());
}

void answer_relay_t::take_hub() {
  if (hub_) return;
  udp_socket_t hub = udp_socket_t::create();
  if (!hub) return;
  hub.attach_strand(strand_);
  // Fails while another search of the machine holds the hub.
  if (!hub.open_exclusive(kHubHost, kHubPort)) {
    hub.close_and_release();
    return;
  }
  hub_ = std::move(hub);
  hub_failures_ = 0;
  members_.clear();
  hub_.receive_from(hub_buffer_.data(), static_cast<std::int32_t>(hub_buffer_.size()),
                    hub_done_.get());
}

void answer_relay_t::send_to_hub(const std::string& datagram) {
  // The hub's own members' datagrams are handled straight away (no loopback round).
  if (hub_) {
    hub_handle(datagram.data(), datagram.size(), member_port_);
  } else {
    member_.send_to(kHubHost, kHubPort, datagram);
  }
}

bool answer_relay_t::pass_on(const char* data, std::int32_t bytes, const char* sender) {
  if (closed_ || !member_ || !data || bytes <= 0 || !sender) return true;
  const std::string_view answer(data, static_cast<std::size_t>(bytes));
  forget_old();
  const std::size_t key = key_of(sender, answer);
  const bool fresh = !delivered_lately(key, kEchoWindowMilliseconds, true);
  if (fresh) note_delivered(key, false);
  // The hub alone on its adapter has nobody to pass it to (the usual case: one search); the
  // answer is kept all the same, for a search that joins in a moment.
  const bool alone = hub_ && !has_other_members();
  direct_.push_back({std::chrono::steady_clock::now(),
                     std::to_string(member_port_) + "." + std::to_string(++passed_), sender,
                     std::string(answer)});
  if (direct_.size() > kMostRememberedAnswers) direct_.pop_front();
  if (!alone) {
    const direct_t& d = direct_.back();
    send_to_hub(encode_answer(kind_t::forward, adapter_, d.sender, d.id, d.answer));
  }
  return fresh;
}

bool answer_relay_t::has_other_members() const {
  for (const member_t& m : members_) {
    if (m.port != member_port_ && m.adapter == adapter_) return true;
  }
  return false;
}

std::size_t answer_relay_t::key_of(std::string_view sender, std::string_view answer) {
  const std::size_t a = std::hash<std::string_view>{}(sender);
  const std::size_t b = std::hash<std::string_view>{}(answer);
  constexpr std::size_t kSpread = static_cast<std::size_t>(0x9e3779b97f4a7c15ULL);
  return a ^ (b + kSpread + (a << 6) + (a >> 2));
}

bool answer_relay_t::delivered_lately(std::size_t key, std::int32_t milliseconds,
                                      bool relayed_only) const {
  const auto oldest = std::chrono::steady_clock::now() - std::chrono::milliseconds(milliseconds);
  return delivered_.seen_since(key, oldest, relayed_only);
}

void answer_relay_t::note_delivered(std::size_t key, bool relayed) {
  delivered_.note(key, relayed, std::chrono::steady_clock::now());
}

void answer_relay_t::forget_old() {
  const auto oldest =
      std::chrono::steady_clock::now() - std::chrono::milliseconds(kRepeatWindowMilliseconds);
  while (!direct_.empty() && direct_.front().when < oldest) direct_.pop_front();
  delivered_.forget_before(oldest);
  relayed_ids_.forget_before(oldest);
}

void answer_relay_t::repeat_recent() {
  forget_old();
  for (const direct_t& d : direct_) {
    send_to_hub(encode_answer(kind_t::repeat, adapter_, d.sender, d.id, d.answer));
  }
}

void answer_relay_t::member_received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                                     std::int32_t port) {
  if (closed_ || !member_) return;
  if (error != 0) {
    if (++member_failures_ > kMostFailuresInARow) return;
  } else {
    member_failures_ = 0;
    // Only the hub speaks to members.
    if (sender == kHubAddress && port == kHubPort) {
      const auto message = decode(member_buffer_.data(), static_cast<std::size_t>(bytes));
      if (message && message->adapter == adapter_) {
        if (message->kind == kind_t::ask_repeat) {
          repeat_recent();
        } else if (message->kind == kind_t::forward || message->kind == kind_t::repeat) {
          forget_old();
          // A forward that this search's own socket heard a moment ago (a broadcast answer
          // every socket got), or a repeat of anything delivered lately, is no new answer.
          const std::size_t key = key_of(message->sender, message->answer);
          const std::size_t id = key_of(message->id, {});
          const bool echo = message->kind == kind_t::forward &&
                            delivered_lately(key, kEchoWindowMilliseconds, false);
          if (!echo && !relayed_ids_.contains(id)) {
            note_delivered(key, true);
            relayed_ids_.note(id, true, std::chrono::steady_clock::now());
            const std::string from(message->sender);
            deliver_(message->answer.data(), static_cast<std::int32_t>(message->answer.size()),
                     from.c_str());
          }
        }
      }
    }
  }
  if (closed_ || !member_) return;  // the delivery may have closed the search
  member_.receive_from(member_buffer_.data(), static_cast<std::int32_t>(member_buffer_.size()),
                       member_done_.get());
}

void answer_relay_t::hub_received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                                  std::int32_t port) {
  if (closed_ || !hub_) return;
  if (error != 0) {
    if (++hub_failures_ > kMostFailuresInARow) return;
  } else {
    hub_failures_ = 0;
    // The hub is bound to loopback; a member is a search on this machine.
    if (sender == kHubAddress && port > 0 && port <= 0xFFFF) {
      hub_handle(hub_buffer_.data(), static_cast<std::size_t>(bytes),
                 static_cast<std::uint16_t>(port));
    }
  }
  hub_.receive_from(hub_buffer_.data(), static_cast<std::int32_t>(hub_buffer_.size()),
                    hub_done_.get());
}

void answer_relay_t::hub_handle(const char* data, std::size_t size, std::uint16_t port) {
  const auto message = decode(data, size);
  if (!message) return;
  const auto same = [&](const member_t& m) { return m.port == port; };
  switch (message->kind) {
    case kind_t::join: {
      const auto now = std::chrono::steady_clock::now();
      const auto found = std::find_if(members_.begin(), members_.end(), same);
      if (found != members_.end() && found->adapter == message->adapter) {
        found->seen = now;
        break;
      }
      if (found != members_.end()) members_.erase(found);
      members_.push_back({std::string(message->adapter), port, now});
      // A new member may have missed answers (passed on to a hub that was going, or before it
      // joined): every member of the adapter passes its recent ones on again.
      const std::string ask = encode_ask_repeat(message->adapter);
      for (const member_t& m : members_) {
        if (m.adapter == message->adapter) hub_.send_to(kHubHost, m.port, ask);
      }
      break;
    }
    case kind_t::ask_repeat:
      break;  // the hub's own word
    case kind_t::leave:
      members_.erase(std::remove_if(members_.begin(), members_.end(), same), members_.end());
      break;
    case kind_t::forward:
    case kind_t::repeat: {
      const std::string_view datagram(data, size);
      for (const member_t& m : members_) {
        if (m.port == port || m.adapter != message->adapter) continue;
        hub_.send_to(kHubHost, m.port, std::string(datagram));
      }
      break;
    }
  }
}

void answer_relay_t::drop_silent_members() {
  const auto oldest =
      std::chrono::steady_clock::now() - std::chrono::milliseconds(kMemberLifetimeMilliseconds);
  members_.erase(std::remove_if(members_.begin(), members_.end(),
                                [&](const member_t& m) { return m.seen < oldest; }),
                 members_.end());
}

void answer_relay_t::close() {
  if (closed_) return;
  closed_ = true;
  for (auto* callback : {&member_done_, &hub_done_}) {
    if (*callback) callback_reset(callback->get());
  }
  if (tick_) callback_reset(tick_.get());
  if (timer_) {
    timer_.cancel();
    timer_.reset();
  }
  if (member_ && !hub_) member_.send_to(kHubHost, kHubPort, encode_leave(adapter_));
  member_.close_and_release();
  hub_.close_and_release();
}

}  // namespace utility
