// "uid.impl.nexa.net.udp_socket": IPv4 UDP sockets on nexa's shared I/O pool, registered while
// the library loads.
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include <nexa/nexa.h>
#include <nexa/strand.h>
#include <nexa/types/strand.h>

#include "companions/wirekit/deliver.h"
#include "companions/wirekit/include/wirekit/udp_socket.h"

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

using nexa::strand_holder_t;

// The sockets' I/O runs on an I/O service of this library with a thread of its own; events are
// handed to the attached strand of nexa's shared pool from there. Asio's socket code keeps
// per-thread bookkeeping in statics of each module that holds it, so it must run on threads that
// this library's own Asio code runs: on a thread of nexa's pool it finds no record of the running
// service and fails. Made on first use and kept for the life of the process.
struct io_runner_t {
  asio::io_context service;
  asio::executor_work_guard<asio::io_context::executor_type> guard{service.get_executor()};
  std::thread thread{[this] { service.run(); }};
};

io_runner_t*& io_runner() {
  static io_runner_t* runner = nullptr;
  return runner;
}

asio::io_context& io_service() {
  static io_runner_t* const runner = io_runner() = new io_runner_t();
  return runner->service;
}

#ifndef _WIN32
// At exit the thread is stopped and joined (the service itself is kept: sockets still alive may
// touch it), so no thread of this library runs while the process tears down. Windows ends the
// threads itself before it unloads the library.
struct io_runner_stop_t {
  ~io_runner_stop_t() {
    if (io_runner_t* runner = io_runner()) {
      runner->service.stop();
      if (runner->thread.joinable()) runner->thread.join();
    }
  }
} io_runner_stop;
#endif

// The threads asked of nexa's shared pool once a socket runs its events on a strand of its own
// (the pool's most).
constexpr std::int32_t kPoolThreads = 2;

// How long a close waits for the sends the socket still holds.
constexpr std::chrono::seconds kSendLinger{1};

bool names_any_address(const char* local) {
  return !local || !*local || std::strcmp(local, "0.0.0.0") == 0 ||
         std::strcmp(local, "localhost") == 0;
}

// The address a host text names; false when it names none.
bool resolve(const char* host, asio::ip::address_v4& address) {
  if (!host || !*host) return false;
  if (std::strcmp(host, "localhost") == 0) {
    address = asio::ip::address_v4::loopback();
    return true;
  }
  boost::system::error_code error;
  address = asio::ip::make_address_v4(host, error);
  if (!error) return true;
  asio::io_context scratch;
  udp::resolver resolver(scratch);
  const auto results = resolver.resolve(udp::v4(), host, "0", error);
  if (error || results.empty()) return false;
  address = results.begin()->endpoint().address().to_v4();
  return true;
}

// The socket and what its completions need. Completions hold it by shared_ptr, so it outlives the
// object's last release until the operations it had queued have ended.
class socket_state_t : public std::enable_shared_from_this<socket_state_t> {
  // (Defined first: the operations below use their deduced types.)
  // Completions run on the attached strand when there is one. They are handed to it through
  // nexa's strand object rather than run by Asio's strand code in this library: nexa then knows
  // that its strand is running them (Asio keeps that knowledge per module on Windows).
  template <class H>
  auto bound(H&& handler) {
    return [self = shared_from_this(), handler = std::forward<H>(handler)](
               const boost::system::error_code& error, std::size_t bytes) mutable {
      self->run_on_strand([handler = std::move(handler), error, bytes]() mutable {
        handler(error, bytes);
      });
    };
  }

  template <class H>
  void post_completion(H&& handler) {
    asio::post(socket_.get_executor(), [self = shared_from_this(),
                                        handler = std::forward<H>(handler)]() mutable {
      self->run_on_strand(std::move(handler));
    });
  }

  // Without an attached strand the socket's own one runs them: the I/O thread serves every
  // socket of the process, so no client code may run (and hold the others up) on it.
  template <class F>
  void run_on_strand(F&& work) {
    strand_holder_t strand;
    {
      std::lock_guard<std::mutex> hold(lock_);
      strand = strand_ ? strand_ : own_strand_;  // kept alive while the work is handed over
    }
    if (strand) {
      nexa::post_to_strand(strand.get(), std::forward<F>(work));
    } else {
      // Shut down (the work calls nobody) or the strand type is missing.
      work();
    }
  }

  // Made on the client's thread when it queues an operation without a strand attached: on the
  // I/O thread it could meet the pool being torn down at exit.
  void ensure_own_strand_locked() {
    if (strand_ || own_strand_ || shut_down_) return;
    own_strand_ = strand_holder_t::create();
    // A client may block its callback until another of its callbacks (a timer's) has run:
    // with one pool thread taken by it, the other runs the rest.
    if (own_strand_) strand_holder_t::set_threads_count(kPoolThreads);
  }

 public:
  socket_state_t() : socket_(io_service()) {}
  ~socket_state_t() { drop_handlers(); }
  socket_state_t(const socket_state_t&) = delete;
  socket_state_t& operator=(const socket_state_t&) = delete;

  void send_to(const char* host, std::uint16_t port, const void* data, std::int32_t length,
               callback_m* done) {
    auto callback = nexa::callback_t<void()>::retained(done);
    asio::ip::address_v4 address;
    const bool resolved = resolve(host, address);
    auto payload = std::make_shared<std::vector<char>>();
    if (data && length > 0) {
      payload->assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) return;
    ensure_own_strand_locked();
    boost::system::error_code error;
    if (!socket_.is_open()) socket_.open(udp::v4(), error);
    if (!error && !resolved) error = asio::error::host_not_found;
    if (error) {
      post_completion([self = shared_from_this(), callback, error]() {
        self->finish_send(callback.get(), error, 0);
      });
      return;
    }
    ++outstanding_sends_;
    socket_.async_send_to(
        asio::buffer(*payload), udp::endpoint(address, port),
        [self = shared_from_this(),
         done = bound([self = shared_from_this(), callback, payload](
                          const boost::system::error_code& ec, std::size_t bytes) {
           self->finish_send(callback.get(), ec, bytes);
         })](const boost::system::error_code& ec, std::size_t bytes) mutable {
          self->send_ended();
          done(ec, bytes);
        });
  }

  // with_sender: done also gets the sender's address and port (receive_from).
  void receive(void* buffer, std::int32_t capacity, callback_m* done, bool with_sender = false) {
    auto callback = nexa::callback_t<void()>::retained(done);
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) return;
    ensure_own_strand_locked();
    if (!socket_.is_open() || !buffer || capacity <= 0) {
      if (callback) {
        const auto error = !socket_.is_open() ? asio::error::bad_descriptor
                                              : asio::error::invalid_argument;
        post_completion([self = shared_from_this(), callback, error, with_sender]() {
          self->finish_receive(callback.get(), nullptr, error, 0, with_sender);
        });
      }
      return;
    }
    ++outstanding_receives_;
    auto sender = std::make_shared<udp::endpoint>();
    // Called on the strand that runs the completions (a client queuing its next receive from
    // the handler of the last one) while a datagram is waiting already, as in a burst of
    // answers: read it now and hand the completion to the strand, instead of a round through
    // the I/O thread for every datagram.
    if (outstanding_receives_ == 1) {
      const strand_holder_t& strand = strand_ ? strand_ : own_strand_;
      if (strand && strand_running_in_this_thread(strand.get())) {
        boost::system::error_code error;
        const std::size_t bytes = read_waiting_locked(buffer, capacity, *sender, error);
        if (error != asio::error::would_block) {
          nexa::post_to_strand(strand.get(), [self = shared_from_this(), callback, sender, error,
                                              bytes, with_sender]() {
            self->finish_receive(callback.get(), sender.get(), error, bytes, with_sender);
          });
          return;
        }
      }
    }
    socket_.async_receive_from(
        asio::buffer(buffer, static_cast<std::size_t>(capacity)), *sender,
        bound([self = shared_from_this(), callback, sender, with_sender](
                  const boost::system::error_code& ec, std::size_t bytes) {
          self->finish_receive(callback.get(), sender.get(), ec, bytes, with_sender);
        }));
  }

  bool open_broadcast(const char* local, std::uint16_t port) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!bind_locked(local, port)) return false;
    boost::system::error_code error;
    socket_.set_option(asio::socket_base::broadcast(true), error);
    return !error;
  }

  bool open_multicast(const char* local, std::uint16_t port, const char* group) {
    asio::ip::address_v4 group_address;
    boost::system::error_code error;
    group_address = asio::ip::make_address_v4(group ? group : "", error);
    if (error || !group_address.is_multicast()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    // Bound to every address: datagrams for the group arrive with the group as destination,
    // which a socket bound to one adapter's address would not accept.
    if (!bind_locked(nullptr, port)) return false;
    const asio::ip::address_v4 adapter = adapter_of(local);
    socket_.set_option(asio::ip::multicast::join_group(group_address, adapter), error);
    if (error) {
      close_locked();
      return false;
    }
#if defined(IP_MULTICAST_ALL)
    // Linux hands a socket bound to every address the datagrams of every group any socket of
    // the machine joined, on any adapter: a socket joined on one adapter hears that adapter's
    // group only, so that one server per adapter does not hear each answer once per adapter.
    if (!adapter.is_unspecified()) {
      const int off = 0;
      ::setsockopt(socket_.native_handle(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    }
#endif
    return true;
  }

  bool open_socket(const char* local, std::uint16_t port) {
    std::lock_guard<std::mutex> hold(lock_);
    if (local && std::strcmp(local, "localhost") == 0) return bind_own_port_locked(port);
    if (!bind_locked(local, port)) return false;
    const asio::ip::address_v4 adapter = adapter_of(local);
    if (!adapter.is_unspecified()) {
      boost::system::error_code ignored;
      socket_.set_option(asio::ip::multicast::outbound_interface(adapter), ignored);
    }
    return true;
  }

  bool open_exclusive(const char* local, std::uint16_t port) {
    boost::system::error_code error;
    asio::ip::address_v4 address;
    if (!names_any_address(local)) {
      address = asio::ip::make_address_v4(local, error);
      if (error) return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    close_locked();
    socket_.open(udp::v4(), error);
    if (error) return false;
#ifdef _WIN32
    // Without it Windows lets a later socket that asks for address reuse take the port over.
    const BOOL on = TRUE;
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&on), sizeof on);
#endif
    boost::system::error_code ignored;
    socket_.set_option(asio::socket_base::receive_buffer_size(WIREKIT_RECEIVE_BUFFER_BYTES),
                       ignored);
    socket_.bind(udp::endpoint(address, port), error);
    if (error) {
      close_locked();
      return false;
    }
    return true;
  }

  bool set_receive_buffer(std::int32_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!socket_.is_open() || bytes <= 0) return false;
    boost::system::error_code error;
    socket_.set_option(asio::socket_base::receive_buffer_size(bytes), error);
    return !error;
  }

  void close_socket() {
    std::unique_lock<std::mutex> hold(lock_);
    let_sends_finish(hold);
    close_locked();
  }

  void set_sent_handler(callback_m* handler) {
    auto held = nexa::callback_t<void()>::retained(handler);
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) return;
    std::swap(sent_handler_, held);
  }

  void set_received_handler(callback_m* handler) {
    auto held = nexa::callback_t<void()>::retained(handler);
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) return;
    std::swap(received_handler_, held);
  }

  std::uint16_t local_port() {
    std::lock_guard<std::mutex> hold(lock_);
    boost::system::error_code error;
    const udp::endpoint local = socket_.is_open() ? socket_.local_endpoint(error) : udp::endpoint();
    return error ? 0 : local.port();
  }

  std::int32_t outstanding_receives() {
    std::lock_guard<std::mutex> hold(lock_);
    return outstanding_receives_;
  }

  void attach_strand(void* strand) {
    strand_holder_t held = strand_holder_t::retained(strand);
    std::lock_guard<std::mutex> hold(lock_);
    if (shut_down_) return;
    std::swap(strand_, held);
    if (!strand_ && (outstanding_receives_ > 0 || outstanding_sends_ > 0)) {
      ensure_own_strand_locked();
    }
  }

  void shutdown() {
    nexa::callback_t<void()> sent;
    nexa::callback_t<void()> received;
    strand_holder_t strand;
    strand_holder_t own_strand;
    {
      std::unique_lock<std::mutex> hold(lock_);
      shut_down_ = true;
      let_sends_finish(hold);
      close_locked();
      std::swap(sent, sent_handler_);
      std::swap(received, received_handler_);
      std::swap(strand, strand_);
      std::swap(own_strand, own_strand_);
      // A callback already being called may still use what its owner frees after this call
      // returns: wait for it, unless this call comes from inside it.
      const std::thread::id self_thread = std::this_thread::get_id();
      idle_.wait(hold, [this, self_thread] {
        for (const std::thread::id& id : delivering_threads_) {
          if (id != self_thread) return false;
        }
        return true;
      });
    }
    // Released outside the lock: a handler's clean-up may call back into the socket.
  }

 private:
  bool bind_locked(const char* local, std::uint16_t port) {
    boost::system::error_code error;
    asio::ip::address_v4 address;
    if (!names_any_address(local)) {
      address = asio::ip::make_address_v4(local, error);
      if (error) return false;
    }
    close_locked();
    socket_.open(udp::v4(), error);
    if (error) return false;
    // Several servers (one per search, one per adapter) share the well-known ports.
    socket_.set_option(asio::socket_base::reuse_address(true), error);
    boost::system::error_code ignored;
    socket_.set_option(asio::socket_base::receive_buffer_size(WIREKIT_RECEIVE_BUFFER_BYTES),
                       ignored);
    if (!error) socket_.bind(udp::endpoint(address, port), error);
    if (error) {
      close_locked();
      return false;
    }
    return true;
  }

  // The loopback host name as the local address of a plain socket: every local address, on the
  // port asked for while it is free, else on a port the system picks. The port is never shared,
  // so a server on this machine that owns it keeps its datagrams, and answers to this socket's
  // port reach this socket.
  bool bind_own_port_locked(std::uint16_t port) {
    close_locked();
    for (const std::uint16_t candidate : {port, std::uint16_t{0}}) {
      boost::system::error_code error;
      socket_.open(udp::v4(), error);
      if (error) return false;
      boost::system::error_code ignored;
      socket_.set_option(asio::socket_base::receive_buffer_size(WIREKIT_RECEIVE_BUFFER_BYTES),
                         ignored);
      socket_.bind(udp::endpoint(asio::ip::address_v4::any(), candidate), error);
      if (!error) return true;
      close_locked();
      if (candidate == 0) break;
    }
    return false;
  }

  // A datagram already waiting in the socket, without blocking: would_block when there is none.
  std::size_t read_waiting_locked(void* buffer, std::int32_t capacity, udp::endpoint& sender,
                                  boost::system::error_code& error) {
    if (!socket_.non_blocking()) {
      socket_.non_blocking(true, error);
      if (error) {
        error = asio::error::would_block;  // then the queued receive reads it
        return 0;
      }
    }
    return socket_.receive_from(asio::buffer(buffer, static_cast<std::size_t>(capacity)), sender,
                                0, error);
  }

  // Closing cancels the sends still queued in the socket: one that waited behind another (the
  // system's send buffer was full) would never leave, although its sender was told it was
  // handed over. They take microseconds, so the close waits for them, for a bounded time; not
  // on the I/O thread, which is what completes them.
  void let_sends_finish(std::unique_lock<std::mutex>& hold) {
    const io_runner_t* runner = io_runner();
    if (runner && runner->thread.get_id() == std::this_thread::get_id()) return;
    sends_ended_.wait_for(hold, kSendLinger, [this] { return outstanding_sends_ == 0; });
  }

  void send_ended() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      --outstanding_sends_;
    }
    sends_ended_.notify_all();
  }

  void close_locked() {
    boost::system::error_code ignored;
    if (socket_.is_open()) socket_.close(ignored);
  }

  static asio::ip::address_v4 adapter_of(const char* local) {
    if (names_any_address(local)) return {};
    boost::system::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(local, error);
    return error || address.is_loopback() ? asio::ip::address_v4() : address;
  }

  static std::int32_t error_value(const boost::system::error_code& error) {
    // A datagram cut to the buffer is still a datagram (Windows reports the cut as an error).
    if (!error || error == asio::error::message_size) return 0;
    return error.value() != 0 ? error.value() : -1;
  }

  // A callback call in progress (registered under the lock by its caller), so that shutdown
  // can wait for it to end; the thread is noted so that a call from inside it does not wait
  // for itself.
  class delivery_t {
   public:
    explicit delivery_t(socket_state_t& state) : state_(state) {}
    ~delivery_t() {
      std::lock_guard<std::mutex> hold(state_.lock_);
      auto& threads = state_.delivering_threads_;
      const auto found = std::find(threads.begin(), threads.end(), std::this_thread::get_id());
      if (found != threads.end()) threads.erase(found);
      state_.idle_.notify_all();
    }
    delivery_t(const delivery_t&) = delete;
    delivery_t& operator=(const delivery_t&) = delete;

   private:
    socket_state_t& state_;
  };

  void finish_send(callback_m* done, const boost::system::error_code& error, std::size_t bytes) {
    nexa::callback_t<void()> target;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (shut_down_) return;
      target = done ? nexa::callback_t<void()>::retained(done) : sent_handler_;
      delivering_threads_.push_back(std::this_thread::get_id());
    }
    delivery_t delivery(*this);
    wirekit::deliver(target.get(), error_value(error), static_cast<std::int32_t>(bytes));
  }

  // sender is null for a receive that failed before it was queued.
  void finish_receive(callback_m* done, const udp::endpoint* sender,
                      const boost::system::error_code& error, std::size_t bytes,
                      bool with_sender) {
    nexa::callback_t<void()> target;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (sender) --outstanding_receives_;
      if (shut_down_) return;
      target = done ? nexa::callback_t<void()>::retained(done) : received_handler_;
      delivering_threads_.push_back(std::this_thread::get_id());
    }
    delivery_t delivery(*this);
    const std::int32_t failure = error_value(error);
    if (done && with_sender) {
      const bool known = !failure && sender && sender->address().is_v4();
      wirekit::deliver(target.get(), failure, failure ? 0 : static_cast<std::int32_t>(bytes),
                       known ? sender->address().to_v4().to_uint() : std::uint32_t{0},
                       known ? static_cast<std::int32_t>(sender->port()) : std::int32_t{0});
      return;
    }
    if (done) {
      wirekit::deliver(target.get(), failure, failure ? 0 : static_cast<std::int32_t>(bytes));
      return;
    }
    if (failure || !target || !sender) return;
    char* text = mem_strdup(sender->address().to_string().c_str());
    if (!text) return;
    // The handler owns the block it gets: a posted call carries the block itself, not a copy
    // of its characters, and gives it back if the handler never gets it.
    wirekit::deliver_text(target.get(), text, static_cast<std::intptr_t>(sender->port()),
                          static_cast<std::int32_t>(bytes));
  }

  std::mutex lock_;
  udp::socket socket_;
  strand_holder_t strand_;
  strand_holder_t own_strand_;  // made when an event comes and no strand is attached
  nexa::callback_t<void()> sent_handler_;
  nexa::callback_t<void()> received_handler_;
  std::int32_t outstanding_receives_ = 0;
  std::int32_t outstanding_sends_ = 0;  // handed to the socket, not yet completed by it
  std::condition_variable sends_ended_;
  std::vector<std::thread::id> delivering_threads_;
  std::condition_variable idle_;
  bool shut_down_ = false;

  void drop_handlers() {
    sent_handler_.reset();
    received_handler_.reset();
    strand_.reset();
    own_strand_.reset();
  }
};

// The object handed to clients; its last release shuts the socket down, and the state goes when
// the last queued completion has run.
class udp_socket_t : public nexa::bio_base_t<udp_socket_t> {
 public:
  udp_socket_t() : state(std::make_shared<socket_state_t>()) {}
  ~udp_socket_t() { state->shutdown(); }
  udp_socket_t(const udp_socket_t&) = delete;
  udp_socket_t& operator=(const udp_socket_t&) = delete;

  std::shared_ptr<socket_state_t> state;
};

socket_state_t& state_of(void* object) { return *static_cast<udp_socket_t*>(object)->state; }

// Slots: no exception leaves them (nexa::no_throw gives each its failure value).
void send_to(void* s, const char* host, std::uint16_t port, const void* data, std::int32_t length,
             callback_m* done) {
  nexa::no_throw(0, [&] {
    state_of(s).send_to(host, port, data, length, done);
    return 0;
  });
}

void receive(void* s, void* buffer, std::int32_t capacity, callback_m* done) {
  nexa::no_throw(0, [&] {
    state_of(s).receive(buffer, capacity, done);
    return 0;
  });
}

std::uint8_t open_broadcast(void* s, const char* local, std::uint16_t port) {
  return nexa::no_throw<std::uint8_t>(0, [&] { return state_of(s).open_broadcast(local, port) ? 1 : 0; });
}

std::uint8_t open_multicast(void* s, const char* local, std::uint16_t port, const char* group) {
  return nexa::no_throw<std::uint8_t>(
      0, [&] { return state_of(s).open_multicast(local, port, group) ? 1 : 0; });
}

std::uint8_t set_receive_buffer(void* s, std::int32_t bytes) {
  return nexa::no_throw<std::uint8_t>(0, [&] { return state_of(s).set_receive_buffer(bytes) ? 1 : 0; });
}

std::uint8_t open_socket(void* s, const char* local, std::uint16_t port) {
  return nexa::no_throw<std::uint8_t>(0, [&] { return state_of(s).open_socket(local, port) ? 1 : 0; });
}

void close_socket(void* s) {
  nexa::no_throw(0, [&] {
    state_of(s).close_socket();
    return 0;
  });
}

void set_sent_handler(void* s, callback_m* handler) {
  nexa::no_throw(0, [&] {
    state_of(s).set_sent_handler(handler);
    return 0;
  });
}

void set_received_handler(void* s, callback_m* handler) {
  nexa::no_throw(0, [&] {
    state_of(s).set_received_handler(handler);
    return 0;
  });
}

std::uint16_t local_port(void* s) {
  return nexa::no_throw<std::uint16_t>(0, [&] { return state_of(s).local_port(); });
}

std::int32_t outstanding_receives(void* s) {
  return nexa::no_throw<std::int32_t>(0, [&] { return state_of(s).outstanding_receives(); });
}

void attach_strand(void* s, void* strand) {
  nexa::no_throw(0, [&] {
    state_of(s).attach_strand(strand);
    return 0;
  });
}

void receive_from(void* s, void* buffer, std::int32_t capacity, callback_m* done) {
  nexa::no_throw(0, [&] {
    state_of(s).receive(buffer, capacity, done, true);
    return 0;
  });
}

std::uint8_t open_exclusive(void* s, const char* local, std::uint16_t port) {
  return nexa::no_throw<std::uint8_t>(0, [&] { return state_of(s).open_exclusive(local, port) ? 1 : 0; });
}

void shutdown(void* s) {
  nexa::no_throw(0, [&] {
    state_of(s).shutdown();
    return 0;
  });
}

struct socket_tables_t {
  nexa::type_tables_t<WIREKIT_SLOT_COUNT> type;
  nexa::vtbl_slots_t<WIREKIT_CONTROL_SLOT_COUNT> control;  // directly after the base-object table
};

socket_tables_t tables;

[[maybe_unused]] const bool registered = [] {
  namespace u = wirekit::udp;
  vtbl_m* control = &tables.control.table;
  *control = vtbl_m{_bio_hash_uid_(WIREKIT_CONTROL_UID), nullptr, nullptr};
  tables.control.slots[WIREKIT_LOCAL_PORT] = u::local_port.fill(&local_port);
  tables.control.slots[WIREKIT_OUTSTANDING_RECEIVES] =
      u::outstanding_receives.fill(&outstanding_receives);
  tables.control.slots[WIREKIT_ATTACH_STRAND] = u::attach_strand.fill(&attach_strand);
  tables.control.slots[WIREKIT_SHUTDOWN] = u::shutdown.fill(&shutdown);
  tables.control.slots[WIREKIT_RECEIVE_FROM] = u::receive_from.fill(&receive_from);
  tables.control.slots[WIREKIT_OPEN_EXCLUSIVE] = u::open_exclusive.fill(&open_exclusive);
  nexa::register_type<udp_socket_t>(
      tables.type, WIREKIT_UDP_SOCKET_UID,
      {u::send_to.fill(&send_to), u::receive.fill(&receive),
       u::open_broadcast.fill(&open_broadcast), u::open_multicast.fill(&open_multicast),
       u::set_receive_buffer.fill(&set_receive_buffer), u::open_socket.fill(&open_socket),
       u::close_socket.fill(&close_socket), u::set_sent_handler.fill(&set_sent_handler),
       u::set_received_handler.fill(&set_received_handler)});
  _bio_append_vtbl_(&tables.type.self.table, control);
  return true;
}();

}  // namespace
