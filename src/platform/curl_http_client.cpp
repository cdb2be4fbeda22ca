// The libcurl HTTP client. Each session owns one serial queue; a transfer runs
// there from start to end (curl multi, so the idle time-out can be watched
// with sub-second precision) and its outcome is posted to the main run loop.
// The curl handles belong to the queue: no other thread touches them.

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <strings.h>

#include "ardenlume/platform/http.hpp"
#include "platform/http_default_headers.hpp"

namespace ardenlume::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string clientToken() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return std::string("libcurl/") + (info != nullptr && info->version != nullptr ? info->version : "0");
}

// The curl handles of one session and the transfer they run.
class Transport {
 public:
  Transport(double timeoutSeconds, std::filesystem::path caFile, HttpHeaders defaults)
      : timeout_(std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(std::max(timeoutSeconds, 0.001)))),
        caFile_(std::move(caFile)),
        defaults_(std::move(defaults)) {}
  ~Transport() {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  HttpOutcome perform(const HttpRequest& request) {
    if (multi_ == nullptr) multi_ = curl_multi_init();
    if (easy_ == nullptr) {
      easy_ = curl_easy_init();
    } else {
      curl_easy_reset(easy_);  // keeps the live connections
    }
    if (multi_ == nullptr || easy_ == nullptr) return failure("Out of memory");

    body_.clear();
    error_[0] = '\0';
    lastActivity_ = SteadyClock::now();
    uploaded_ = downloaded_ = 0;

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(makeHeaderList(request.headers),
                                                                          curl_slist_free_all);
    configure(request, headers.get());

    curl_multi_add_handle(multi_, easy_);
    CURLcode result = CURLE_OK;
    bool timedOut = false;
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) result = message->data.result;
        }
        break;
      }
      const auto idle = SteadyClock::now() - lastActivity_;
      if (idle >= timeout_) {
        timedOut = true;
        break;
      }
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_ - idle).count() + 1;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(remaining, 1000)), nullptr);
    }
    curl_multi_remove_handle(multi_, easy_);

    if (timedOut) return failure(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    if (result != CURLE_OK) return failure(error_[0] != '\0' ? error_ : curl_easy_strerror(result));

    HttpResponse response;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.statusCode);
    char* contentType = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr) {
      response.contentType = contentType;
    }
    response.body = std::move(body_);
    body_.clear();
    return HttpOutcome{std::move(response), {}};
  }

 private:
  static HttpOutcome failure(std::string text) { return HttpOutcome{std::nullopt, std::move(text)}; }

  // The session's defaults, then the request's own headers replacing same-named ones.
  curl_slist* makeHeaderList(const HttpHeaders& own) const {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
    for (const auto& [name, value] : defaults_) {
      const bool replaced = std::any_of(own.begin(), own.end(), [&defaultName = name](const auto& header) {
        return strcasecmp(header.first.c_str(), defaultName.c_str()) == 0;
      });
      if (!replaced) add(name + ": " + value);
    }
    for (const auto& [name, value] : own) add(name + ": " + value);
    add("Expect:");  // no 100-continue round trip before a large body
    return list;
  }

  void configure(const HttpRequest& request, curl_slist* headers) {
    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout_).count()) + 1);
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");  // decode what the server compressed
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transport::onData);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transport::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    if (request.method == "GET") {
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      if (request.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

  static size_t onData(char* data, size_t size, size_t count, void* self) {
    auto* transport = static_cast<Transport*>(self);
    transport->body_.append(data, size * count);
    transport->lastActivity_ = SteadyClock::now();
    return size * count;
  }

  // Any bytes moved either way count as activity for the idle time-out.
  static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transport = static_cast<Transport*>(self);
    if (downloaded != transport->downloaded_ || uploaded != transport->uploaded_) {
      transport->downloaded_ = downloaded;
      transport->uploaded_ = uploaded;
      transport->lastActivity_ = SteadyClock::now();
    }
    return 0;
  }

  const SteadyClock::duration timeout_;
  const std::filesystem::path caFile_;
  const HttpHeaders defaults_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  std::string body_;
  char error_[CURL_ERROR_SIZE] = {};
  SteadyClock::time_point lastActivity_;
  curl_off_t uploaded_ = 0;
  curl_off_t downloaded_ = 0;
};

class CurlHttpSession final : public HttpSession {
 public:
  CurlHttpSession(std::shared_ptr<Dispatcher> dispatcher, const HttpSessionSettings& settings,
                  std::filesystem::path caFile, HttpHeaders defaults)
      : dispatcher_(std::move(dispatcher)),
        defaults_(defaults),
        transport_(std::make_shared<Transport>(settings.timeoutSeconds, std::move(caFile), std::move(defaults))),
        queue_(dispatcher_->makeSerialQueue("ardenlume.http")) {}

  void send(HttpRequest request, HttpCompletion completion) override {
    // The task holds the transport and dispatcher, not the session, so the
    // session (and its queue) may go away while a transfer is under way.
    queue_->async([transport = transport_, dispatcher = dispatcher_, request = std::move(request),
                   completion = std::move(completion)]() mutable {
      auto outcome = transport->perform(request);
      dispatcher->post([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
        completion(std::move(outcome));
      });
    });
  }

  const HttpHeaders& defaultHeaders() const override { return defaults_; }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  HttpHeaders defaults_;
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<SerialQueue> queue_;
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::shared_ptr<Dispatcher> dispatcher, DeviceInfo device, CurlHttpClientOptions options)
      : dispatcher_(std::move(dispatcher)), options_(std::move(options)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (options_.languages.empty()) options_.languages = preferredLanguages();
    defaults_ = defaultHttpHeaders(options_.app, options_.languages, device, clientToken());
  }

  std::shared_ptr<HttpSession> makeSession(const HttpSessionSettings& settings) override {
    return std::make_shared<CurlHttpSession>(dispatcher_, settings, options_.caFile, defaults_);
  }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  CurlHttpClientOptions options_;
  HttpHeaders defaults_;
};

}  // namespace

std::shared_ptr<HttpClient> makeCurlHttpClient(std::shared_ptr<Dispatcher> dispatcher, DeviceInfo device,
                                               CurlHttpClientOptions options) {
  return std::make_shared<CurlHttpClient>(std::move(dispatcher), std::move(device), std::move(options));
}

}  // namespace ardenlume::platform
