/*
 * Sets up and drives a flow without a real screen. The environment's user interface and HTTP
 * client are wrapped in decorators that report to standard error and forward to the wrapped
 * object; `runFlow` then turns the main loop until the flow yields a code or its time is up.
 * Scratch folders share one root per process, made on first request and emptied by
 * `ScratchCleanup`, so that object has to outlive the last use of those folders.
 */
#include "demo_host.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <typeinfo>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/log_sink.hpp"
#include "devkit/url_path.hpp"
#include "platform/headless_user_interface.hpp"

namespace ardenlume::demo {
namespace {

class StandardErrorSink final : public LogSink {
 public:
  void write(LogLevel /*level*/, const std::string& line) override { std::cerr << line << "\n"; }
};

// Gives the dynamic type's name without its namespaces, so `a::b::Screen` becomes `Screen`. If
// demangling fails, the raw type name is used.
std::string typeName(const platform::ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  // `__cxa_demangle` allocates its result with malloc, so it is released with free, after the copy
  // into `name`; free accepts null.
  std::free(demangled);
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Lays a screen and everything it contains out over the whole window, as a
// toolkit would before showing it.
void layOut(const platform::ViewControllerPtr& controller, const Rect& bounds) {
  if (!controller) return;
  controller->view()->setFrame(bounds);
  controller->layoutView();
  // Children get the same bounds as their parent, not a share of them.
  for (const auto& child : controller->children()) layOut(child, bounds);
}

class ProgressUserInterface final : public platform::UserInterface {
 public:
  ProgressUserInterface(std::shared_ptr<platform::HeadlessUserInterface> inner,
                        std::shared_ptr<platform::Dispatcher> dispatcher)
      : inner_(std::move(inner)), dispatcher_(std::move(dispatcher)) {}

  [[nodiscard]] platform::TraitCollection traitCollection() const override { return inner_->traitCollection(); }
  [[nodiscard]] Rect screenBounds() const override { return inner_->screenBounds(); }
  [[nodiscard]] bool canOpenURL(const std::string& url) const override { return inner_->canOpenURL(url); }
  void openURL(const std::string& url) override { inner_->openURL(url); }
  void setIdleTimerDisabled(bool disabled) override { inner_->setIdleTimerDisabled(disabled); }

  void transition(platform::TransitionKind kind, const platform::ViewControllerPtr& from,
                  const platform::ViewControllerPtr& to, bool animated, platform::Task finished) override {
    // Indexed by the numeric value of `TransitionKind`, so the order here must match the order of
    // the enumerators.
    static constexpr const char* kNames[] = {"present", "dismiss", "push", "pop"};
    const auto shown = kind == platform::TransitionKind::present || kind == platform::TransitionKind::push;
    // Names the arriving screen, or the leaving one when there is no `to`.
    const auto& subject = to ? to : from;
    progress(std::string("screen: ") + kNames[static_cast<int>(kind)] + " " +
             (subject ? typeName(*subject) : std::string("nothing")));
    // Done before the transition is forwarded, so the screen has its size by the time it is shown.
    if (shown) layOut(to, screenBounds());
    auto alert = shown ? std::dynamic_pointer_cast<platform::AlertController>(to) : nullptr;
    // Only an alert with this exact title is answered here. Other alerts pass through and wait for
    // someone else to press them, as the `idcard` subcommand does for "Attention".
    if (!alert || alert->title != std::optional<std::string>("Guidelines")) {
      return inner_->transition(kind, from, to, animated, std::move(finished));
    }
    // The user reads the guidance and presses "OK".
    std::weak_ptr<platform::AlertController> weakAlert = alert;
    // The press is posted rather than made inside the completion, so `finished` has returned
    // before the alert's action runs. The weak pointer keeps these callbacks from extending the
    // alert's life: if it is gone by then, nothing is pressed. `this` is captured raw, so this
    // object must outlive the transition.
    inner_->transition(kind, from, to, animated, [weakAlert, finished = std::move(finished), this] {
      finished();
      dispatcher_->post([weakAlert] {
        if (auto shownAlert = weakAlert.lock()) {
          progress("screen: pressed \"OK\" on \"Guidelines\"");
          shownAlert->pressAction("OK");
        }
      });
    });
  }

 private:
  std::shared_ptr<platform::HeadlessUserInterface> inner_;
  std::shared_ptr<platform::Dispatcher> dispatcher_;
};

class ProgressHttpSession final : public platform::HttpSession {
 public:
  explicit ProgressHttpSession(std::shared_ptr<platform::HttpSession> inner) : inner_(std::move(inner)) {}
  platform::CancelablePtr send(platform::HttpRequest request, platform::HttpCompletion completion) override {
    // Built before `request` is moved away, and copied into the completion so that the answer is
    // logged under the same method and path as the call.
    const std::string call = request.method + " " + devkit::urlPath(request.url);
    progress("server: " + call);
    return inner_->send(std::move(request), [call, completion = std::move(completion)](platform::HttpOutcome outcome) {
      // Logged before the outcome is moved on to the caller's completion. Without a response, the
      // error text takes the place of the status code.
      progress("server: " + call + " -> " +
               (outcome.response ? std::to_string(outcome.response->statusCode) : "failed: " + outcome.error));
      completion(std::move(outcome));
    });
  }
  [[nodiscard]] const platform::HttpHeaders& defaultHeaders() const override { return inner_->defaultHeaders(); }

 private:
  std::shared_ptr<platform::HttpSession> inner_;
};

class ProgressHttpClient final : public platform::HttpClient {
 public:
  explicit ProgressHttpClient(std::shared_ptr<platform::HttpClient> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<platform::HttpSession> makeSession(const platform::HttpSessionSettings& settings) override {
    return std::make_shared<ProgressHttpSession>(inner_->makeSession(settings));
  }

 private:
  std::shared_ptr<platform::HttpClient> inner_;
};

}  // namespace

void progress(const std::string& line) { std::cerr << "ardenlume-demo: " << line << "\n"; }

void routeLogToStandardError(bool verbose) {
  setLogSink(std::make_shared<StandardErrorSink>());
  ArdenlumeConfiguration().setLogLevel(verbose ? LogLevel::verbose : LogLevel::warning);
}

DemoEnvironment makeDemoEnvironment(std::optional<std::string> caFile) {
  DemoEnvironment demo;
  demo.env = platform::makeDefaultEnvironment();
  // An unchecked cast: it relies on the default environment's dispatcher being a `MainRunLoop`.
  demo.loop = std::static_pointer_cast<platform::MainRunLoop>(demo.env->dispatcher);
  // A CA file replaces the whole client, so this must come before the wrapping below, or the calls
  // would no longer be reported.
  if (caFile) {
    platform::CurlHttpClientOptions options;
    options.caFile = *caFile;
    demo.env->http = platform::makeCurlHttpClient(demo.loop, demo.env->device, options);
  }
  demo.env->http = std::make_shared<ProgressHttpClient>(demo.env->http);
  demo.screens = std::make_shared<platform::HeadlessUserInterface>(demo.loop);
  demo.env->ui = std::make_shared<ProgressUserInterface>(demo.screens, demo.loop);
  // Created after the HTTP client and user interface are in place, so the host screen starts with
  // the decorated environment.
  demo.host = std::make_shared<platform::ViewController>(demo.env);
  layOut(demo.host, demo.screens->screenBounds());
  demo.screens->setRootViewController(demo.host);
  return demo;
}

int runFlow(DemoEnvironment& host, const FlowRun& run) {
  // Null when the environment uses another kind of photo library; the flow then runs without
  // picture picking.
  auto library = std::dynamic_pointer_cast<platform::HeadlessPhotoLibrary>(host.env->photoLibrary);
  const auto deadline = std::chrono::steady_clock::now() + run.limit;
  while (!run.code() && std::chrono::steady_clock::now() < deadline) {
    // Wakes early for a code or a picture request, otherwise after 100 ms, so `eachTurn` is still
    // called about ten times a second while nothing happens. The deadline is tested between turns,
    // so a run can pass it by a turn.
    host.loop->runUntil([&] { return run.code().has_value() || (library && library->isAsking()); },
                        std::chrono::milliseconds(100));
    run.eachTurn();
    if (library && library->isAsking()) {
      const auto picture = run.picture();
      progress("photo library: picked " + picture);
      library->pickImageFile(picture);
    }
  }
  run.stop();
  // The condition is never true, so the loop runs for the full 50 ms and work queued by `stop`
  // gets a chance to finish.
  host.loop->runUntil([] { return false; }, std::chrono::milliseconds(50));
  if (!run.code()) {
    progress("the flow did not finish");
    return 1;
  }
  // A code of 1 exits with 0; a code of 0 or 7, say, exits with 1.
  return *run.code() == 1 ? 0 : 1;
}

namespace {

// Shared by `outDirectory` and `ScratchCleanup`, which must agree on the folder that may be kept.
constexpr const char* kOutName = "out";

// Made on first use with mkdtemp, so that no other process can have put
// something (a link, say) where the run writes, and runs never share it.
std::filesystem::path& scratchRoot() {
  // One path for the whole process; empty means that no root has been made yet.
  static std::filesystem::path root;
  return root;
}

std::filesystem::path makeScratchRoot() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string pattern = (temp / "ardenlume-demo-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

std::filesystem::path scratchDirectory(const std::string& name) {
  auto& root = scratchRoot();
  // After a failure the root stays empty, so the next call tries again.
  if (root.empty()) root = makeScratchRoot();
  // Without a temporary folder, writing under this path fails and the caller
  // says so, rather than writing wherever the demo was started.
  if (root.empty()) return std::filesystem::path("/nonexistent/ardenlume-demo") / name;
  auto dir = root / name;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// With `camera`, `resources` and an `out` holding `front.png`, the first two are deleted while
// `out` and the root stay. A run that asked for no scratch folder leaves here at once, since the
// root is read without being created.
ScratchCleanup::~ScratchCleanup() {
  const auto& root = scratchRoot();
  if (root.empty()) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    std::error_code ignored;
    // "out" goes only when nothing was saved there.
    if (entry.path().filename() == kOutName) std::filesystem::remove(entry.path(), ignored);
    else std::filesystem::remove_all(entry.path(), ignored);
  }
  std::filesystem::remove(root, ec);  // only when nothing was kept
}

std::filesystem::path outDirectory(const HostOptions& options) {
  // A folder given with --out is returned as it is, neither created here nor touched by the
  // cleanup.
  return options.out.empty() ? scratchDirectory(kOutName) : std::filesystem::path(options.out);
}

std::optional<std::filesystem::path> useResourcesWithMasterList(platform::Environment& env,
                                                               const std::string& masterListPem) {
  const auto dir = scratchDirectory("resources");
  std::error_code ec;
  std::filesystem::copy(env.files->resourceDirectory(), dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        ec);
  if (ec) return std::nullopt;
  // The temporary stream closes at the end of this statement, so the list is written out before
  // the new file system is installed.
  std::ofstream(dir / "masterList.pem", std::ios::trunc) << masterListPem;
  // Only the resources move to the copy; the documents folder is carried over from the file system
  // being replaced.
  env.files = std::make_shared<platform::LocalFileSystem>(dir, env.files->documentsDirectory());
  return dir;
}

}  // namespace ardenlume::demo
