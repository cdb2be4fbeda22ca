#pragma once
// A scripted HTTP client on the virtual clock. Every request sent through any
// of its sessions is recorded; the test answers it when it chooses:
//
//   auto& req = http.next();
//   EXPECT_EQ(req.path, "/GetKey");
//   http.respond(req, 200, body);
//   dispatcher.runUntilIdle();
//
// or, in one step, `http.answer("/GetKey", body)`; or ahead of time, for
// requests whose order does not matter, `http.queueReply("/GetKey", body)`.
//
// Completions go through the virtual dispatcher's main loop. A request that is
// not answered within its session's time-out (virtual seconds) fails with
// "Timeout was reached"; a released handle or session cancels its requests.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::testing {

struct ScriptedRequest {
  std::string method;
  std::string url;
  std::string path;  // the URL's path without the query
  platform::HttpHeaders headers;  // the session's defaults, then the request's own
  std::string body;
  bool followRedirects = false;
  platform::HttpSessionSettings settings;  // of the session that sent it

  // The first header of that name, in any letter case.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // The members of a JSON object body in sending order (a signed request's
  // "var1", "var2", ...), values that are not strings as JSON text; none
  // when the body is not a JSON object.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> fields() const;
  [[nodiscard]] bool isCancelled() const;
  [[nodiscard]] bool isAnswered() const;

  struct State;
  std::shared_ptr<State> state;
};

class ScriptedHttpClient final : public platform::HttpClient {
 public:
  explicit ScriptedHttpClient(std::shared_ptr<platform::VirtualDispatcher> loop, platform::HttpHeaders defaults = {});

  [[nodiscard]] std::shared_ptr<platform::HttpSession> makeSession(
      const platform::HttpSessionSettings& settings) override;

  // The oldest request neither answered nor cancelled; fails the test (and
  // returns a placeholder) when there is none.
  [[nodiscard]] ScriptedRequest& next();
  // Requests neither answered nor cancelled.
  [[nodiscard]] std::size_t pendingCount() const;
  // Every request sent so far, answered or not, in sending order.
  [[nodiscard]] const std::deque<ScriptedRequest>& requests() const { return requests_; }
  // The path of every request sent so far, in sending order.
  [[nodiscard]] std::vector<std::string> paths() const;

  // Answers `request` with a reply of type "text/html" (or `contentType`; nothing: no Content-Type).
  void respond(ScriptedRequest& request, long status, std::string body,
               std::optional<std::string> contentType = std::string("text/html"));
  // Ends `request` as a transport failure described by `error`.
  void fail(ScriptedRequest& request, std::string error);
  // Answers the oldest waiting request, which the test expects to be sent to
  // `path`, with `status` and `body` ("text/html"), and runs the loop until idle.
  void answer(std::string_view path, std::string body, long status = 200);
  // Answers the requests to `path`, as they come, with the replies queued for
  // it in queuing order ("text/html"); a request already waiting takes one at once.
  void queueReply(const std::string& path, std::string body, long status = 200);

  [[nodiscard]] const std::shared_ptr<platform::VirtualDispatcher>& loop() const { return loop_; }

 private:
  friend class ScriptedHttpSession;
  platform::CancelablePtr record(ScriptedRequest request, platform::HttpCompletion completion);
  void finish(ScriptedRequest& request, platform::HttpOutcome outcome);

  std::shared_ptr<platform::VirtualDispatcher> loop_;
  platform::HttpHeaders defaults_;
  std::deque<ScriptedRequest> requests_;  // a deque: references stay valid as it grows
  std::map<std::string, std::deque<std::pair<long, std::string>>, std::less<>> queuedReplies_;
  ScriptedRequest placeholder_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // sessions may outlive the client
};

}  // namespace ardenlume::testing
