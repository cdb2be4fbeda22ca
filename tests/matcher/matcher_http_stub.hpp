/*
 * Keeps each sent request with its completion, in sending order, instead of using a network. A
 * test takes the oldest open one from next(), passes it to respond() or fail(), and runs the loop,
 * which then calls the completion. The request counts as answered at once, even before its
 * completion has run.
 */
#pragma once
// Requests of the matcher's flow, answered when the test chooses, through the
// virtual run loop.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::testing {

struct StubRequest {
  platform::HttpRequest request;
  platform::HttpCompletion completion;
  bool answered = false;
  std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);  // the sender released its handle
  [[nodiscard]] std::string path() const {
    const auto scheme = request.url.find("://");
    const auto slash = request.url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : request.url.substr(slash);
  }
  // Names are compared exactly, including case, and the first match wins.
  [[nodiscard]] std::optional<std::string> header(const std::string& name) const {
    for (const auto& [key, value] : request.headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};

// The stub must be owned by a shared_ptr before makeSession() is called: otherwise
// weak_from_this() is empty and its sessions record nothing.
class MatcherHttpStub final : public platform::HttpClient, public std::enable_shared_from_this<MatcherHttpStub> {
 public:
  explicit MatcherHttpStub(std::shared_ptr<platform::VirtualDispatcher> loop) : loop_(std::move(loop)) {}

  std::shared_ptr<platform::HttpSession> makeSession(const platform::HttpSessionSettings&) override {
    struct Session final : platform::HttpSession {
      // Weak, so that a session does not keep the stub alive. Once the stub is gone, send() drops
      // the request and its completion.
      std::weak_ptr<MatcherHttpStub> owner;
      platform::HttpHeaders defaults;
      platform::CancelablePtr send(platform::HttpRequest request, platform::HttpCompletion completion) override {
        auto o = owner.lock();
        if (!o) return platform::makeCancelable();
        auto& sent = o->requests_.emplace_back(StubRequest{std::move(request), std::move(completion)});
        return platform::makeCancelable([cancelled = sent.cancelled] { *cancelled = true; });
      }
      const platform::HttpHeaders& defaultHeaders() const override { return defaults; }
    };
    auto session = std::make_shared<Session>();
    session->owner = weak_from_this();
    return session;
  }

  [[nodiscard]] std::size_t pendingCount() const {
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.answered ? 0 : 1;
    return n;
  }
  // Returns the same request until it is answered. With none waiting, the test is marked as failed
  // and gets a blank request, whose empty completion is skipped later.
  [[nodiscard]] StubRequest& next() {
    for (auto& r : requests_) {
      if (!r.answered) return r;
    }
    ADD_FAILURE() << "no request is waiting";
    placeholder_ = {};
    return placeholder_;
  }
  [[nodiscard]] const std::deque<StubRequest>& requests() const { return requests_; }

  void respond(StubRequest& request, long status, std::string body) {
    request.answered = true;
    platform::HttpOutcome outcome;
    outcome.response = platform::HttpResponse{status, std::string("text/html"), std::move(body)};
    // The task holds copies, and the flag is read when it runs, so a cancel between respond() and
    // the loop still suppresses the completion.
    loop_->post([completion = request.completion, cancelled = request.cancelled, outcome] {
      if (completion && !*cancelled) completion(outcome);
    });
  }
  void fail(StubRequest& request, std::string error) {
    request.answered = true;
    platform::HttpOutcome outcome;
    outcome.error = std::move(error);
    loop_->post([completion = request.completion, cancelled = request.cancelled, outcome] {
      if (completion && !*cancelled) completion(outcome);
    });
  }

 private:
  std::shared_ptr<platform::VirtualDispatcher> loop_;
  // Adding at the end of a deque leaves references to its elements valid, so a request from next()
  // survives later sends.
  std::deque<StubRequest> requests_;
  StubRequest placeholder_;
};

}  // namespace ardenlume::testing
