// The libcurl HTTP client. One worker thread per client drives every transfer
// of every session on one curl multi handle, so requests run side by side.
// The worker owns the curl handles and the transfers; the threads that send
// or cancel only hand it work and flip flags, so nobody ever waits for it.
// Outcomes are posted to the main run loop.

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ardenlume/platform/http.hpp"
#include "platform/curl_workers.hpp"
#include "platform/http_default_headers.hpp"

namespace ardenlume::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using PendingOutcome = PendingCompletion<HttpOutcome>;

// Raised before a worker thread starts and lowered as that thread's last step, so a count of zero
// means no worker is still tearing down curl or OpenSSL state.
std::atomic<int> runningWorkers{0};

std::string clientToken() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return std::string("libcurl/") + (info != nullptr && info->version != nullptr ? info->version : "0");
}

// At least a millisecond, at most about thirty years (an infinite wait).
SteadyClock::duration toDuration(double seconds) {
  // The negated test also catches NaN, which fails every comparison: 0, -5 and NaN all become
  // 0.001. The upper limit keeps the cast in range: 1e9 seconds is 1e18 nanoseconds, and a signed
  // 64-bit count ends near 9.2e18.
  if (!(seconds > 0.001)) seconds = 0.001;
  if (seconds > 1e9) seconds = 1e9;
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

HttpOutcome failure(std::string text) { return HttpOutcome{std::nullopt, std::move(text)}; }

// One request in flight. Created by `send`, owned by the worker from then on.
struct Transfer {
  HttpRequest request;  // the body and URL curl reads from
  std::shared_ptr<PendingOutcome> completion;
  std::shared_ptr<Dispatcher> dispatcher;
  SteadyClock::duration timeout{};
  std::size_t maximumBytes = 0;
  // Null until the worker takes the transfer up. Once the handle has joined the multi handle, it
  // must be removed from it before this object is destroyed.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  // Start of the current idle period, set when the worker starts the transfer and moved on by the
  // two callbacks below; serve() measures the time-out from it.
  SteadyClock::time_point lastActivity;
  curl_off_t uploaded = 0;
  curl_off_t downloaded = 0;
  bool tooLarge = false;

  Transfer() = default;
  // curl holds raw pointers to this object and its error buffer, so it must stay at one address:
  // the unique_ptr moves between queue and map, the Transfer itself does not.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    // The easy handle goes first because it still refers to the header list, which libcurl does
    // not copy.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headers != nullptr) curl_slist_free_all(headers);
  }

  [[nodiscard]] bool abandoned() const { return completion->isCancelled(); }

  void deliver(HttpOutcome outcome) {
    // The closure shares the completion, not the transfer, so the worker can destroy the transfer
    // straight after posting. Until the closure has run, the session's weak pointer still finds
    // the completion and can cancel it.
    dispatcher->post([completion = completion, outcome = std::move(outcome)]() mutable {
      completion->complete(std::move(outcome));
    });
  }

  static size_t onData(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    // With a limit of 1000 and 900 bytes held, a block of 200 is refused, while one of 100 still
    // fits. Returning fewer bytes than were given makes curl end the transfer with a write error,
    // so the flag keeps the real reason for outcomeOf().
    if (transfer->body.size() + bytes > transfer->maximumBytes) {
      transfer->tooLarge = true;
      return 0;  // ends the transfer; the reply is never held whole
    }
    transfer->body.append(data, bytes);
    transfer->lastActivity = SteadyClock::now();
    return bytes;
  }

  // Bytes moved either way count as activity; a cancelled transfer stops here.
  static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(self);
    // A non-zero return makes curl abort. The error that results is not reported, because finish()
    // skips the outcome of an abandoned transfer.
    if (transfer->abandoned()) return 1;
    // curl calls this even when nothing has moved, so only a changed count may renew the activity
    // time; otherwise a stalled request would never time out.
    if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
      transfer->downloaded = downloaded;
      transfer->uploaded = uploaded;
      transfer->lastActivity = SteadyClock::now();
    }
    return 0;
  }
};

// What the worker thread shares with the client and its sessions.
struct Engine {
  // Guards `incoming` and `closing`. The multi handle is left to the worker, apart from wake(),
  // since curl_multi_wakeup may be called from any thread.
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;
  bool closing = false;
  CURLM* multi = nullptr;

  Engine() : multi(curl_multi_init()) {}
  ~Engine() {
    if (multi != nullptr) curl_multi_cleanup(multi);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void wake() {
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
};

std::string schemeOf(const std::string& url) {
  const auto colon = url.find("://");
  return colon == std::string::npos ? std::string("https") : url.substr(0, colon);
}

void configure(Transfer& t, const std::filesystem::path& caFile) {
  CURL* easy = t.easy;
  const HttpRequest& request = t.request;
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  if (request.followRedirects) {
    // Never from https down to http.
    const std::string scheme = schemeOf(request.url) == "http" ? "http,https" : "https";
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  // Keeps libcurl from using signals for its time-outs, which would not be sound in a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host being contacted, on top of the chain
  // check above.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  // The cast drops any fraction, and the added millisecond keeps the value above zero, which
  // libcurl would read as its own default. A time-out of 1.5 seconds gives 1501.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(t.timeout).count()) + 1);
  // Refuses early when the server announces a larger size. Replies without an announced size, or
  // that grow when decompressed, are caught by the count in onData().
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maximumBytes));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // decode what the server compressed
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  // Progress calls are off by default; without this line onProgress() would not run, and cancels
  // and upload activity would go unseen during a transfer.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // libcurl keeps this pointer without copying, so the body must stay untouched in the transfer
    // until it ends. The explicit size lets a body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // Replaces only the method word: a PUT is sent as a POST would be, body included, under the
    // name PUT.
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

HttpOutcome outcomeOf(Transfer& t, CURLcode result) {
  // Checked first, because a reply cut off by onData() arrives here as a plain write error whose
  // text would hide the cause.
  if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return failure(kResponseTooLargeText);
  if (result != CURLE_OK) return failure(t.error[0] != '\0' ? t.error : curl_easy_strerror(result));
  HttpResponse response;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
  char* location = nullptr;
  // A redirect status without a target, such as 304, has no redirect URL and passes as an ordinary
  // response. So do 4xx and 5xx replies: a failure here means that no usable reply was obtained.
  if (!t.request.followRedirects && response.statusCode >= 300 && response.statusCode < 400 &&
      curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    return failure(std::string(kRedirectRefusedText) + " (HTTP " + std::to_string(response.statusCode) + ")");
  }
  char* contentType = nullptr;
  if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr) {
    // Copied, since the string belongs to the easy handle and goes when that is cleaned up.
    response.contentType = contentType;
  }
  response.body = std::move(t.body);
  return HttpOutcome{std::move(response), {}};
}

// The worker: runs until the engine closes, then lets every transfer go.
void serve(const std::shared_ptr<Engine>& engine, const std::filesystem::path& caFile) {
  std::map<CURL*, std::unique_ptr<Transfer>> active;
  // Ends one transfer and returns the next iterator, so that loops can go on while erasing. The
  // handle leaves the multi handle before erase() destroys the transfer and cleans it up. Without
  // an outcome, nothing is posted.
  auto finish = [&](std::map<CURL*, std::unique_ptr<Transfer>>::iterator it, std::optional<HttpOutcome> outcome) {
    curl_multi_remove_handle(engine->multi, it->first);  // an unfinished transfer's connection is closed
    if (outcome && !it->second->abandoned()) it->second->deliver(std::move(*outcome));
    return active.erase(it);
  };
  for (;;) {
    std::vector<std::unique_ptr<Transfer>> arrived;
    bool closing = false;
    {
      // Held just for the swap, so a sending thread is never blocked while curl works.
      std::lock_guard lock(engine->mutex);
      arrived.swap(engine->incoming);
      closing = engine->closing;
    }
    for (auto& transfer : arrived) {
      if (transfer->abandoned()) continue;
      transfer->easy = curl_easy_init();
      if (transfer->easy == nullptr) {
        transfer->deliver(failure("Out of memory"));
        continue;
      }
      configure(*transfer, caFile);
      transfer->lastActivity = SteadyClock::now();
      // On failure the handle never joined the multi handle, so the transfer can simply be
      // destroyed with `arrived`.
      if (curl_multi_add_handle(engine->multi, transfer->easy) != CURLM_OK) {
        transfer->deliver(failure("Could not start the transfer"));
        continue;
      }
      CURL* easy = transfer->easy;
      active.emplace(easy, std::move(transfer));
    }
    for (auto it = active.begin(); it != active.end();) {
      // On closing, transfers that arrived in this same round are dropped here too, without an
      // outcome.
      it = closing || it->second->abandoned() ? finish(it, std::nullopt) : std::next(it);
    }
    if (closing) return;

    int running = 0;
    curl_multi_perform(engine->multi, &running);
    int queued = 0;
    // One perform call can finish several transfers, so the queue is drained. The outcome is built
    // before finish() runs, as removing the handle invalidates the message and erasing frees the
    // transfer.
    while (CURLMsg* message = curl_multi_info_read(engine->multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      finish(it, outcomeOf(*it->second, message->data.result));
    }

    // The idle time-out: the longest wait for data on one request.
    auto wait = std::chrono::milliseconds(1000);
    const auto now = SteadyClock::now();
    for (auto it = active.begin(); it != active.end();) {
      const auto idle = now - it->second->lastActivity;
      if (idle >= it->second->timeout) {
        it = finish(it, failure(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
        continue;
      }
      // Sleeps no longer than the nearest deadline, and a second at most: with a 30-second
      // time-out and 29.7 seconds idle, the wait is 301 ms. The extra millisecond makes up for the
      // truncating cast, which could otherwise wake the loop just short of the deadline.
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(it->second->timeout - idle) +
                                std::chrono::milliseconds(1));
      ++it;
    }
    // Returns early on socket activity or a wake-up. A wake-up sent before this call is
    // remembered, so work queued since the swap above is not left waiting.
    curl_multi_poll(engine->multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

// The client's worker thread; released by the client and its sessions.
class EngineOwner {
 public:
  explicit EngineOwner(std::filesystem::path caFile) : engine_(std::make_shared<Engine>()) {
    runningWorkers.fetch_add(1);
    // The detached thread holds its own share of the engine, so the owner can go away without
    // joining it.
    std::thread([engine = engine_, caFile = std::move(caFile)]() mutable {
      serve(engine, caFile);
      engine.reset();  // the last owner cleans the multi handle up here
      // Comes after the reset, since closing the last connections may use OpenSSL on this thread
      // and set up its per-thread state again.
      OPENSSL_thread_stop();
      runningWorkers.fetch_sub(1);
    }).detach();
  }
  ~EngineOwner() {
    {
      // Flag first, wake second, so the woken worker is sure to see it. The owner's share keeps
      // the multi handle alive through the wake().
      std::lock_guard lock(engine_->mutex);
      engine_->closing = true;
    }
    engine_->wake();
  }
  EngineOwner(const EngineOwner&) = delete;
  EngineOwner& operator=(const EngineOwner&) = delete;

  void start(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(engine_->mutex);
      engine_->incoming.push_back(std::move(transfer));
    }
    engine_->wake();
  }
  void wake() { engine_->wake(); }

 private:
  std::shared_ptr<Engine> engine_;
};

// The session's defaults, then the request's own headers replacing same-named ones.
curl_slist* makeHeaderList(const HttpHeaders& defaults, const HttpHeaders& own) {
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
  for (const auto& [name, value] : defaults) {
    // Header names are compared without regard to case: an own "user-agent" drops the default
    // "User-Agent", so the two are not both sent.
    const bool replaced = std::any_of(own.begin(), own.end(), [&defaultName = name](const auto& header) {
      return strcasecmp(header.first.c_str(), defaultName.c_str()) == 0;
    });
    if (!replaced) add(name + ": " + value);
  }
  for (const auto& [name, value] : own) add(name + ": " + value);
  add("Expect:");  // no 100-continue round trip before a large body
  return list;
}

class CurlHttpSession final : public HttpSession {
 public:
  CurlHttpSession(std::shared_ptr<EngineOwner> engine, std::shared_ptr<Dispatcher> dispatcher,
                  const HttpSessionSettings& settings, HttpHeaders defaults)
      : engine_(std::move(engine)),
        dispatcher_(std::move(dispatcher)),
        settings_(settings),
        defaults_(std::move(defaults)) {}

  // Cancels what is still in flight here, on the releasing thread, and lets
  // the worker drop the transfers.
  ~CurlHttpSession() override {
    std::vector<std::weak_ptr<PendingOutcome>> live;
    {
      std::lock_guard lock(mutex_);
      // Taken out under the lock but cancelled outside it, so cancel() does not run with the mutex
      // held.
      live.swap(live_);
    }
    for (auto& weak : live) {
      if (auto pending = weak.lock()) pending->cancel();
    }
    engine_->wake();
  }

  CancelablePtr send(HttpRequest request, HttpCompletion completion) override {
    auto transfer = std::make_unique<Transfer>();
    // Must precede the move of the request, whose headers it reads.
    transfer->headers = makeHeaderList(defaults_, request.headers);
    transfer->request = std::move(request);
    transfer->completion = std::make_shared<PendingOutcome>(std::move(completion));
    transfer->dispatcher = dispatcher_;
    transfer->timeout = toDuration(settings_.timeoutSeconds);
    transfer->maximumBytes = settings_.maximumResponseBytes;
    std::weak_ptr<PendingOutcome> pending = transfer->completion;
    {
      std::lock_guard lock(mutex_);
      // Drops entries whose outcome has been delivered and freed, so a long-lived session's list
      // does not keep growing.
      std::erase_if(live_, [](const auto& weak) { return weak.expired(); });
      // Recorded before the worker gets the transfer, so the destructor can find every request
      // that was started.
      live_.push_back(pending);
    }
    engine_->start(std::move(transfer));
    // Weak, so a caller who keeps the cancel handle does not keep the worker thread running.
    std::weak_ptr<EngineOwner> engine = engine_;
    return makeCancelable([pending, engine] {
      // The flag is set before the wake, so the worker finds it on its next round instead of after
      // up to a second of polling.
      if (auto p = pending.lock()) p->cancel();
      if (auto e = engine.lock()) e->wake();
    });
  }

  const HttpHeaders& defaultHeaders() const override { return defaults_; }

 private:
  std::shared_ptr<EngineOwner> engine_;
  std::shared_ptr<Dispatcher> dispatcher_;
  // Constant after construction, so sends on several threads read it and the defaults without the
  // lock.
  const HttpSessionSettings settings_;
  const HttpHeaders defaults_;
  std::mutex mutex_;  // sends and the release may come from different threads
  std::vector<std::weak_ptr<PendingOutcome>> live_;
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::shared_ptr<Dispatcher> dispatcher, DeviceInfo device, CurlHttpClientOptions options)
      : dispatcher_(std::move(dispatcher)), options_(std::move(options)) {
    static std::once_flag once;
    // Once per process, and ahead of the multi handle that the EngineOwner creates below.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (options_.languages.empty()) options_.languages = preferredLanguages();
    defaults_ = defaultHttpHeaders(options_.app, options_.languages, device, clientToken());
    engine_ = std::make_shared<EngineOwner>(options_.caFile);
  }

  std::shared_ptr<HttpSession> makeSession(const HttpSessionSettings& settings) override {
    // Each session shares the engine owner, so it keeps working after the client is released; the
    // worker closes when the last holder lets go.
    return std::make_shared<CurlHttpSession>(engine_, dispatcher_, settings, defaults_);
  }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  CurlHttpClientOptions options_;
  HttpHeaders defaults_;
  std::shared_ptr<EngineOwner> engine_;
};

}  // namespace

int runningCurlWorkers() { return runningWorkers.load(); }

std::shared_ptr<HttpClient> makeCurlHttpClient(std::shared_ptr<Dispatcher> dispatcher, DeviceInfo device,
                                               CurlHttpClientOptions options) {
  return std::make_shared<CurlHttpClient>(std::move(dispatcher), std::move(device), std::move(options));
}

}  // namespace ardenlume::platform
