#pragma once
// Boost.Asio for nexa and its users. Boost 1.74's awaitable.hpp uses std::exchange without
// including <utility>, which C++20 library headers no longer pull in for it.
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

namespace nexa {

// The executor strand keeps its state in the object itself. io_context::strand keeps
// per-library statics that misjudge which strand runs once Asio is compiled into several
// libraries that drive the same strands.
using asio_strand_t = boost::asio::strand<boost::asio::io_context::executor_type>;

}  // namespace nexa
