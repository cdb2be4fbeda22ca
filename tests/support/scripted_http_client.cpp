/*
 * Records requests sent through its sessions and holds their completions until a test's answer, a
 * queued reply or the virtual time-out ends them. A session's send merges the headers and hands
 * the request to the client's record, which arms the time-out, stores the request and may answer
 * it from the queue. Answers given through respond and fail meet in finish, which marks the shared
 * State answered and posts the completion, so the caller hears nothing until the loop runs. Timer
 * and handle see that State weakly; the stored request owns it.
 */
#include "support/scripted_http_client.hpp"

#include <gtest/gtest.h>
#include <strings.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "devkit/url_path.hpp"

namespace ardenlume::testing {

using platform::HttpOutcome;
using PendingOutcome = platform::PendingCompletion<HttpOutcome>;

// Shared by all copies of a request, so an answer given through one copy shows in the others.
struct ScriptedRequest::State {
  std::shared_ptr<PendingOutcome> completion;
  platform::CancelablePtr timeout;
  bool answered = false;
};

namespace {

// Comparing sizes first keeps a name from matching a mere prefix: "Accept" is not
// "Accept-Language". It also bounds the comparison, as a string_view need not end in a null.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string> ScriptedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

// Parsing runs with exceptions off: a malformed body becomes a discarded value, which is no
// object, and so gives an empty list. ordered_json keeps the sending order where the plain json
// type would sort the keys: {"b":1,"a":"x"} gives ("b","1"), then ("a","x").
std::vector<std::pair<std::string, std::string>> ScriptedRequest::fields() const {
  std::vector<std::pair<std::string, std::string>> out;
  const auto json = nlohmann::ordered_json::parse(body, nullptr, false);
  if (!json.is_object()) return out;
  for (const auto& [key, value] : json.items()) {
    out.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  return out;
}

// An answer outranks a cancel: a request cancelled after its answer still counts as answered. The
// placeholder has no state and is neither.
bool ScriptedRequest::isCancelled() const { return state && state->completion->isCancelled() && !state->answered; }

bool ScriptedRequest::isAnswered() const { return state && state->answered; }

class ScriptedHttpSession final : public platform::HttpSession {
 public:
  ScriptedHttpSession(ScriptedHttpClient& client, std::weak_ptr<void> clientAlive, platform::HttpSessionSettings settings,
                      platform::HttpHeaders defaults)
      : client_(client), clientAlive_(std::move(clientAlive)), settings_(settings), defaults_(std::move(defaults)) {}

  // Cancels through weak pointers, because the client's requests own the completions and may be
  // gone already.
  ~ScriptedHttpSession() override {
    for (auto& weak : sent_) {
      if (auto pending = weak.lock()) pending->cancel();
    }
  }

  platform::CancelablePtr send(platform::HttpRequest request, platform::HttpCompletion completion) override {
    // Must come before any use of client_, which dangles once the client is destroyed. The
    // completion is then dropped without being called.
    if (clientAlive_.expired()) return platform::makeCancelable();
    ScriptedRequest recorded;
    recorded.method = request.method;
    recorded.url = request.url;
    recorded.path = devkit::urlPath(request.url);
    for (const auto& header : defaults_) {
      // A default gives way to the request's own header of the same name in any case: default
      // "Accept: a" with own "accept: b" records only "accept: b". This lets header() return the
      // first match.
      const bool replaced = std::any_of(request.headers.begin(), request.headers.end(),
                                        [&](const auto& own) { return sameName(own.first, header.first); });
      if (!replaced) recorded.headers.push_back(header);
    }
    recorded.headers.insert(recorded.headers.end(), request.headers.begin(), request.headers.end());
    recorded.body = std::move(request.body);
    recorded.followRedirects = request.followRedirects;
    recorded.settings = settings_;
    auto handle = client_.record(std::move(recorded), std::move(completion));
    // The last stored request is the one just recorded: a queued reply is only posted by record,
    // so no callback can have sent another request in between.
    sent_.push_back(client_.requests_.back().state->completion);
    return handle;
  }

  const platform::HttpHeaders& defaultHeaders() const override { return defaults_; }

 private:
  ScriptedHttpClient& client_;
  std::weak_ptr<void> clientAlive_;
  platform::HttpSessionSettings settings_;
  platform::HttpHeaders defaults_;
  std::vector<std::weak_ptr<PendingOutcome>> sent_;
};

ScriptedHttpClient::ScriptedHttpClient(std::shared_ptr<platform::VirtualDispatcher> loop, platform::HttpHeaders defaults)
    : loop_(std::move(loop)), defaults_(std::move(defaults)) {}

std::shared_ptr<platform::HttpSession> ScriptedHttpClient::makeSession(const platform::HttpSessionSettings& settings) {
  return std::make_shared<ScriptedHttpSession>(*this, alive_, settings, defaults_);
}

platform::CancelablePtr ScriptedHttpClient::record(ScriptedRequest request, platform::HttpCompletion completion) {
  auto state = std::make_shared<ScriptedRequest::State>();
  state->completion = std::make_shared<PendingOutcome>(std::move(completion));
  request.state = state;
  // The state holds the timer's handle, so a strong capture in the timer could keep both alive in
  // a cycle.
  std::weak_ptr<ScriptedRequest::State> weak = state;
  // The idle time-out, on the virtual clock.
  state->timeout = loop_->postAfter(request.settings.timeoutSeconds, [weak] {
    auto s = weak.lock();
    if (!s || s->answered) return;
    // Set before completing, so that code run by the completion already sees the request as
    // answered. The timer runs on the loop itself, hence no further post.
    s->answered = true;
    s->completion->complete(HttpOutcome{std::nullopt, "Timeout was reached"});
  });
  requests_.push_back(std::move(request));
  // The request is stored first because respond needs the lasting element, not the parameter. A
  // path's queue stays in the map after its last reply is taken, so it can be found and yet be
  // empty.
  if (auto queued = queuedReplies_.find(requests_.back().path);
      queued != queuedReplies_.end() && !queued->second.empty()) {
    auto [status, body] = std::move(queued->second.front());
    queued->second.pop_front();
    respond(requests_.back(), status, std::move(body));
  }
  return platform::makeCancelable([weak] {
    if (auto s = weak.lock()) {
      s->completion->cancel();
      s->timeout.reset();
    }
  });
}

ScriptedRequest& ScriptedHttpClient::next() {
  for (auto& request : requests_) {
    if (!request.isAnswered() && !request.isCancelled()) return request;
  }
  // ADD_FAILURE does not stop the test, so the caller still needs a valid reference. The
  // placeholder is reset each time and has no state, which makes finish ignore it.
  ADD_FAILURE() << "no request is waiting for an answer";
  placeholder_ = ScriptedRequest{};
  return placeholder_;
}

std::size_t ScriptedHttpClient::pendingCount() const {
  return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), [](const ScriptedRequest& r) {
    return !r.isAnswered() && !r.isCancelled();
  }));
}

std::vector<std::string> ScriptedHttpClient::paths() const {
  std::vector<std::string> out;
  for (const auto& request : requests_) out.push_back(request.path);
  return out;
}

// A wrong path fails the test but the request is answered all the same. Running the loop delivers
// the completion, and whatever it posts in turn, before this returns.
void ScriptedHttpClient::answer(std::string_view path, std::string body, long status) {
  auto& request = next();
  EXPECT_EQ(request.path, path);
  respond(request, status, std::move(body));
  loop_->runUntilIdle();
}

// Serves the oldest waiting request to that path, else keeps the reply for record to find. It does
// not run the loop.
void ScriptedHttpClient::queueReply(const std::string& path, std::string body, long status) {
  for (auto& request : requests_) {
    if (request.path == path && !request.isAnswered() && !request.isCancelled()) {
      respond(request, status, std::move(body));
      return;
    }
  }
  queuedReplies_[path].emplace_back(status, std::move(body));
}

void ScriptedHttpClient::respond(ScriptedRequest& request, long status, std::string body,
                                 std::optional<std::string> contentType) {
  platform::HttpResponse response;
  response.statusCode = status;
  response.contentType = std::move(contentType);
  response.body = std::move(body);
  finish(request, HttpOutcome{std::move(response), {}});
}

void ScriptedHttpClient::fail(ScriptedRequest& request, std::string error) {
  finish(request, HttpOutcome{std::nullopt, std::move(error)});
}

// A second answer fails the test and leaves the first in force. The posted closure owns the
// completion, not the State, so delivery does not depend on the stored request.
void ScriptedHttpClient::finish(ScriptedRequest& request, HttpOutcome outcome) {
  if (!request.state) return;  // the placeholder
  if (request.state->answered) {
    ADD_FAILURE() << "the request to " << request.url << " was answered before";
    return;
  }
  // Set at once, not on delivery, so two calls of respond(next(), ...) in a row reach two
  // different requests even if the loop has not run.
  request.state->answered = true;
  request.state->timeout.reset();
  // Delivered as a real session does: later, on the main loop.
  loop_->post([completion = request.state->completion, outcome = std::move(outcome)]() mutable {
    completion->complete(std::move(outcome));
  });
}

}  // namespace ardenlume::testing
