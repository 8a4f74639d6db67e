#include "utility/network/push_session.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nexa/ref.h>
#include <nexa/type_tables.h>

#include "utility/formats/push_text.h"
#include "utility/components.h"
#include "utility/push_service.h"

namespace utility {

namespace {

// The socket's local address: the loopback host name, which the socket type reads as every
// local address, with port 0: the system picks a free port, so the client's port is not the
// server's (easy to guess) but whatever the system gives.
constexpr const char* kLocalHost = "localhost";
constexpr std::uint16_t kAnyPort = 0;

// One reference on the session, carried by a pending completion or expiry.
using session_ref_t = nexa::ref_t<push_session_t>;

using socket_done_t = nexa::callback_t<void(std::int32_t, std::int32_t)>;
using received_t =
    nexa::callback_t<void(std::int32_t, std::int32_t, std::uint32_t, std::int32_t)>;

// Seconds of a clock that only moves forward: the time of day may be set back or forward at
// any moment (by hand, by a time service), and an interval measured with it would make a
// timeout out of nothing, or hide one. Never 0, which stands for "not heard yet".
std::uint64_t monotonic_seconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count()) +
         1;
}

}  // namespace

push_session_t::push_session_t(const push_timing_t& timing) : timing_(timing) {
  timer_ = nexa::timer_holder_t::create();
  if (!timer_) throw std::runtime_error("no timer");
  // The socket type comes with an outside library; a session made before it has registered
  // creates its socket at start.
  if (udp_socket_type.get()) socket_ = udp_socket_t::create();
}

push_session_t::~push_session_t() = default;

std::int32_t push_session_t::init(const char* host, std::uint32_t port, const char* sn) {
  // A port beyond 16 bits would silently become another port.
  if (!host || !sn || port == 0 || port > 0xFFFF) return status::bad_argument;
  std::lock_guard lock(mutex_);
  host_ = host;
  port_ = static_cast<std::uint16_t>(port);
  sn_ = sn;
  resolved_ = false;
  return status::ok;
}

std::int32_t push_session_t::start() {
  std::string host;
  bool resolve = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || port_ == 0) return status::not_ready;
    if (started_) return status::started_twice;
    resolve = !resolved_;
    host = host_;
  }
  // Outside the lock: a name may take a while (bounded) and completions take the lock.
  std::optional<server_address_t> server;
  if (resolve) {
    server = resolve_server(host);
    if (!*server) return status::bad_argument;
  }
  {
    std::lock_guard lock(mutex_);
    if (closed_) return status::not_ready;
    if (started_) return status::started_twice;
    if (server) {
      server_ = *server;
      resolved_ = true;
    }
    if (!socket_) socket_ = udp_socket_t::create();
    if (!socket_) return status::not_ready;
    started_ = true;
    // The socket is opened once and stays open across stop and start: opening it again would
    // abort the receive still queued on it.
    if (!socket_open_) {
      socket_.open_socket(kLocalHost, kAnyPort);
      socket_open_ = true;
    }
    if (!receiving_) queue_receive();
  }
  heartbeat_step();
  return status::ok;
}

std::int32_t push_session_t::stop() {
  std::lock_guard lock(mutex_);
  started_ = false;
  last_heard_ = 0;
  if (timer_) timer_.cancel();
  return status::ok;
}

void push_session_t::set_callback(callback_m* callback) {
  std::lock_guard lock(mutex_);
  client_ = push_callback_t(keep_callback<push_service::set_callback.handover>(callback));
}

std::int32_t push_session_t::close() {
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    closed_ = true;
    if (timer_) {
      timer_.cancel();
      timer_.reset();
    }
  }
  // No client call starts from now on; one under way on another thread ends before close
  // returns, so the client may free what its callback uses.
  wait_for_deliveries();
  // Ends the socket's events: the completions still queued are dropped with their references.
  // Outside the lock, since shutdown waits for a completion that is running, and completions
  // take the lock; once closed_ is set nothing else touches the socket.
  if (socket_) socket_.shutdown();
  return status::ok;
}

void push_session_t::heartbeat_step() {
  bool timed_out = false;
  {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    const std::uint64_t now_seconds = now();
    if (last_heard_ == 0) last_heard_ = now_seconds;
    timed_out = now_seconds - last_heard_ > timing_.timeout_seconds;
  }
  if (timed_out) deliver(status::no_heartbeat, nullptr);
  std::lock_guard lock(mutex_);
  if (!started_) return;  // the client stopped or closed the service from its callback
  send(kPushHeartbeat, sequence_.load());
  arm_timer();
}

void push_session_t::arm_timer() {
  if (!timer_) return;
  auto expiry = nexa::callback_t<void()>::bind(
      [self = session_ref_t::retain(this)]() { self->heartbeat_step(); });
  timer_.wait(static_cast<std::int32_t>(timing_.heartbeat_ms), expiry.get());
}

void push_session_t::queue_receive() {
  std::lock_guard lock(mutex_);
  if (!socket_ || closed_) return;
  std::fill_n(buffer_.begin(), kPushReceiveBuffer, 0);
  auto done = received_t::bind([self = session_ref_t::retain(this)](std::int32_t error, std::int32_t bytes,
                                                            std::uint32_t sender,
                                                            std::int32_t sender_port) {
    self->received(error, bytes, sender, sender_port);
  });
  receiving_ = true;
  socket_.receive_from(buffer_.data(), static_cast<std::int32_t>(buffer_.size()), done.get());
}

void push_session_t::received(std::int32_t error, std::int32_t bytes, std::uint32_t sender,
                              std::int32_t sender_port) {
  std::optional<push_message_t> message;
  std::uint32_t word = 0;
  {
    std::lock_guard lock(mutex_);
    receiving_ = false;
    if (closed_) return;
    // Only the server speaks for the server: a datagram from any other address or port is
    // neither delivered nor acknowledged, and an answer from it proves nothing.
    const bool from_server = sender == server_.ipv4 && sender_port == port_;
    if (error == 0 && from_server) {
      const std::size_t size = std::min<std::size_t>(
          static_cast<std::size_t>(std::max(bytes, 0)), kPushReceiveBuffer);
      // A datagram shorter than a header is dropped whole: it changes neither the peer word
      // nor the last-heard time.
      if (const auto header = decode_push_header(buffer_.data(), size)) {
        last_header_ = *header;
        peer_word_ = word = header->word;
        const bool ours = push_serial_matches(push_header_serial(*header), sn_);
        switch (header->type & 0xFF) {
          case kPushHeartbeat:
            if (ours) last_heard_ = now();
            break;
          case kPushMessage:
            if (ours && header->length != 0) message = read_push_message(size);
            break;
          default:
            break;
        }
      }
    }
  }
  if (error != 0) {
    // Receiving ends here until the next start.
    deliver(error, nullptr);
    return;
  }
  if (message) {
    deliver(status::ok, &*message);
    std::lock_guard lock(mutex_);
    send(kPushAcknowledgement, word);
  }
  std::lock_guard lock(mutex_);
  if (started_) queue_receive();
}

std::optional<push_message_t> push_session_t::read_push_message(std::size_t size) const {
  const auto* text = reinterpret_cast<const char*>(buffer_.data()) + kPushHeaderSize;
  return read_push_text(text, size - kPushHeaderSize);
}

void push_session_t::send(std::uint32_t type, std::uint32_t word) {
  std::lock_guard lock(mutex_);
  if (!socket_ || closed_) return;
  const push_wire_header_t wire = encode_push_header(make_push_header(type, word, sn_));
  auto done = socket_done_t::bind([self = session_ref_t::retain(this)](std::int32_t, std::int32_t) {
    std::lock_guard sent(self->mutex_);
  });
  socket_.send_to(server_.text.c_str(), port_, wire.data(), static_cast<std::int32_t>(wire.size()),
                  done.get());
  sequence_.fetch_add(1);
}

void push_session_t::deliver(std::int32_t status_value, const push_message_t* message) {
  push_callback_t client;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    client = client_;
    if (!client) return;
    // Registered while closed_ is known clear, so close either sees this call or stops it.
    std::lock_guard registering(delivery_lock_);
    delivering_.push_back(std::this_thread::get_id());
  }
  struct delivered_t {
    push_session_t& session;
    ~delivered_t() {
      {
        std::lock_guard lock(session.delivery_lock_);
        auto& threads = session.delivering_;
        const auto found = std::find(threads.begin(), threads.end(), std::this_thread::get_id());
        if (found != threads.end()) threads.erase(found);
      }
      session.deliveries_ended_.notify_all();
    }
  } delivered{*this};
  if (!message) {
    client.invoke(status_value, nullptr);
    return;
  }
  if (void* strand = client.strand()) {
    // The call runs later on the strand, with a copy of the record that lives until it has run.
    nexa::post_to_strand(strand, [client, status_value, record = *message]() mutable {
      client(status_value, &record);
    });
    return;
  }
  client(status_value, const_cast<push_message_t*>(message));
}

void push_session_t::wait_for_deliveries() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(delivery_lock_);
  // A close from inside a callback does not wait: two callbacks closing at once would each wait
  // for the other.
  if (std::find(delivering_.begin(), delivering_.end(), self) != delivering_.end()) return;
  deliveries_ended_.wait(lock, [&] {
    return std::all_of(delivering_.begin(), delivering_.end(),
                       [&](const std::thread::id& id) { return id == self; });
  });
}

std::uint64_t push_session_t::now() {
  return timing_.now ? timing_.now(timing_.context) : monotonic_seconds();
}

}  // namespace utility
