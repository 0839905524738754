/*
 * Serves a benchmark page over loopback HTTP and drives it one step at a time. The page loads its
 * HTML, script and payload, posts a hello, then long-polls "/next" for queued steps and posts each
 * result back by id. The caller calls reset to set the instance and sampler, waits for the hello,
 * then uses run_step, which queues a step and blocks until the matching result arrives or the
 * timeout passes. One mutex guards all shared state, and one condition variable wakes both sides.
 */
#include "bench_server.hpp"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

namespace pexo::bench {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How long the page's "/next" waits for a step before it asks again.
constexpr auto kLongPoll = 1s;

// Every answer is fresh, and the page is isolated from other origins, which
// gives it the engine's finest performance.now().
void no_store(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("Cross-Origin-Opener-Policy", "same-origin");
  response.set_header("Cross-Origin-Embedder-Policy", "require-corp");
}

// Parsing runs with exceptions disabled, so malformed JSON or a non-object body yields nullopt
// instead of throwing.
std::optional<json> body_of(const httplib::Request& request) {
  json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

// A body that failed to parse never matches, so every handler that needs the body checks this
// first.
bool is_instance(const std::optional<json>& body, const std::string& instance) {
  return body && body->value("instance", std::string()) == instance;
}

}  // namespace

BenchServer::BenchServer(std::uint16_t port, Content content)
    : server_(std::make_unique<httplib::Server>()), content_(std::move(content)) {
  httplib::Server& server = *server_;
  // The pattern accepts any single path segment between "/i/" and "/dashboard", so every such URL
  // gets the same page.
  server.Get(R"(/i/[^/]+/dashboard)", [this](const httplib::Request&, httplib::Response& response) {
    no_store(response);
    response.set_content(content_.page, "text/html; charset=utf-8");
  });
  server.Get("/bench.js", [this](const httplib::Request&, httplib::Response& response) {
    no_store(response);
    response.set_content(content_.script, "text/javascript; charset=utf-8");
  });
  server.Get("/payload", [this](const httplib::Request&, httplib::Response& response) {
    no_store(response);
    response.set_content(content_.payload, "text/plain; charset=us-ascii");
  });
  server.Post("/hello", [this](const httplib::Request& request, httplib::Response& response) {
    auto body = body_of(request);
    const std::lock_guard held(mutex_);
    if (is_instance(body, instance_)) {
      // Only the latest matching hello is kept, and a later one overwrites it.
      hello_ = std::move(*body);
      changed_.notify_all();
    }
    response.set_content("{}", "application/json");
  });
  server.Post("/next", [this](const httplib::Request& request, httplib::Response& response) {
    const auto body = body_of(request);
    std::unique_lock held(mutex_);
    // A step from another instance gets "stop" at once. A matching page that gets nothing within
    // kLongPoll receives "wait" and polls again.
    json step = {{"kind", "wait"}};
    if (!is_instance(body, instance_)) {
      step = {{"kind", "stop"}};
    } else if (changed_.wait_for(held, kLongPoll, [this] { return !steps_.empty(); })) {
      step = std::move(steps_.front());
      steps_.pop_front();
    }
    // The lock is released before the reply is serialized and sent.
    held.unlock();
    no_store(response);
    response.set_content(step.dump(), "application/json");
  });
  server.Post("/result", [this](const httplib::Request& request, httplib::Response& response) {
    auto body = body_of(request);
    const std::lock_guard held(mutex_);
    if (is_instance(body, instance_) && body->contains("id")) {
      // A non-numeric id makes get throw, which the exception handler turns into a 500. A repeated
      // id overwrites the earlier result.
      const int id = body->at("id").get<int>();
      results_[id] = std::move(*body);
      changed_.notify_all();
    }
    response.set_content("{}", "application/json");
  });
  server.Post("/sample", [this](const httplib::Request& request, httplib::Response& response) {
    auto body = body_of(request);
    // The sampler is copied under the lock and called outside it, so a slow sampler does not hold
    // up other requests. It stays empty for a foreign instance, so no sample is recorded then.
    Sampler sampler;
    {
      const std::lock_guard held(mutex_);
      if (is_instance(body, instance_)) sampler = sampler_;
    }
    if (body && body->contains("id") && sampler) {
      json sample = sampler();
      sample["index"] = body->value("index", 0);
      const std::lock_guard held(mutex_);
      samples_[body->at("id").get<int>()].push_back(std::move(sample));
    }
    response.set_content("{}", "application/json");
  });
  // Every exception becomes a 500. Only std::exception types are logged, and others are dropped
  // silently.
  server.set_exception_handler(
      [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& caught) {
          std::fprintf(stderr, "bench server: %s %s failed: %s\n", request.method.c_str(),
                       request.path.c_str(), caught.what());
        } catch (...) {
        }
        response.status = 500;
      });
  if (std::getenv("PEXO_BENCH_VERBOSE") != nullptr) {
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      // At most 200 characters of the request body are printed.
      std::fprintf(stderr, "bench server: %s %s %d (%zu bytes in) %.200s\n", request.method.c_str(),
                   request.path.c_str(), response.status, request.body.size(),
                   request.body.c_str());
    });
  }
  // If binding fails, no thread starts and listening_ records the failure.
  listening_ = server.bind_to_port("127.0.0.1", port);
  if (listening_) thread_ = std::thread([this] { server_->listen_after_bind(); });
}

BenchServer::~BenchServer() {
  // stop makes listen_after_bind return, so the join can finish.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

// next_id_ is not reset, so step ids keep rising across runs.
void BenchServer::reset(const std::string& instance, Sampler sampler) {
  const std::lock_guard held(mutex_);
  instance_ = instance;
  sampler_ = std::move(sampler);
  hello_.reset();
  steps_.clear();
  results_.clear();
  samples_.clear();
}

std::optional<json> BenchServer::wait_hello(std::chrono::milliseconds timeout) {
  std::unique_lock held(mutex_);
  if (!changed_.wait_for(held, timeout, [this] { return hello_.has_value(); })) return std::nullopt;
  return hello_;
}

std::optional<json> BenchServer::run_step(json step, std::chrono::milliseconds timeout) {
  std::unique_lock held(mutex_);
  const int id = next_id_++;
  step["id"] = id;
  steps_.push_back(std::move(step));
  changed_.notify_all();
  // On timeout the step may still be queued or already delivered, and its result is only cleared
  // by reset.
  if (!changed_.wait_for(held, timeout, [&] { return results_.contains(id); })) {
    return std::nullopt;
  }
  return results_.at(id);
}

std::vector<json> BenchServer::samples(int id) const {
  const std::lock_guard held(mutex_);
  const auto found = samples_.find(id);
  return found == samples_.end() ? std::vector<json>() : found->second;
}

void BenchServer::stop_page() {
  const std::lock_guard held(mutex_);
  // The stop goes behind any pending steps, so the page runs those first.
  steps_.push_back(json{{"kind", "stop"}, {"id", 0}});
  changed_.notify_all();
}

}  // namespace pexo::bench
