// The bridge page to page against WebKit's bare message handler with reply, in one run:
// a small call, 1,000 calls in flight, and a 70 MB record (a 50 MB file as Base64).
//
// Both pages come from the same loopback server. The floor answers a small call
// with null and the large one with the 70 MB string; ours serves the program's
// take_pending_file and read_local_file shapes through the whole bridge (key,
// document, a remote origin's grant, dispatcher, reply from the record's JSON
// text). The floor runs before and after ours; its figures are the mean of both.
#include <gtk/gtk.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "framework/acl/remote_origin.hpp"
#include "framework/backends/gtk/make_backend.hpp"
#include "framework/core/builder.hpp"
#include "framework/core/webview_window.hpp"
#include "glob/glob.hpp"
#include "manifest/permissions/permission_tables.hpp"

namespace {

using nlohmann::json;
using namespace pexo;

// 52,428,800 bytes make 17,476,267 groups of 3 (the last one padded), and 4 characters each give
// 69,905,068.
constexpr std::size_t base64_size = 69'905'068;  // 52,428,800 bytes in Base64

// The file named by PEXO_BENCH_PAGE, read once; the server answers every path with it.
std::string page_text() {
  std::ifstream file(PEXO_BENCH_PAGE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A bare webview with a handler that answers at once: the least WebKit does for a call.
class FloorPage {
 public:
  // base64 is kept by reference and later handed to WebKit without a copy, so the caller's string
  // must outlive the page.
  FloorPage(const std::string& url, const std::string& base64, std::function<void(json)> done)
      : base64_(base64), done_(std::move(done)) {
    manager_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, "floor",
                                                                           nullptr);
    // The detail after "::" matches the handler name registered above, so only "floor" messages
    // reach on_message.
    g_signal_connect(manager_, "script-message-with-reply-received::floor",
                     G_CALLBACK(&FloorPage::on_message), this);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager_,
                                    "web-context", webkit_web_context_new_ephemeral(), nullptr));
    gtk_container_add(GTK_CONTAINER(window_), view_);
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
  }
  ~FloorPage() {
    gtk_widget_destroy(window_);
    g_object_unref(manager_);
  }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self) {
    auto* page = static_cast<FloorPage*>(self);
    char* raw = jsc_value_to_string(value);
    const std::string text = raw;
    g_free(raw);
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* answer = nullptr;
    // "big" gets the whole Base64 string; every other message, including "done:", gets null.
    if (text == "big") {
      // Static bytes point into base64_ rather than copying 70 MB, so only WebKit's own conversion
      // is measured.
      GBytes* bytes = g_bytes_new_static(page->base64_.data(), page->base64_.size());
      answer = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
    } else {
      answer = jsc_value_new_null(context);
    }
    // The reply goes out before the "done:" report is handled, so the page never waits on the
    // report's work.
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    if (text.starts_with("done:")) {
      // Calls a copy, so the callback does not depend on the page that holds done_ staying alive.
      auto done = page->done_;
      // Drops the five characters of "done:"; the rest is the page's figures as JSON.
      done(json::parse(text.substr(5)));
    }
    return TRUE;
  }

  const std::string& base64_;
  std::function<void(json)> done_;
  WebKitUserContentManager* manager_;
  GtkWidget* window_;
  GtkWidget* view_;
};

void print_row(const char* metric, double ours, double floor, const char* unit) {
  // The ratio is ours over floor: 30 us against 20 us prints 1.500.
  std::printf("%-34s %12.1f %12.1f %8.3f  %s\n", metric, ours, floor, ours / floor, unit);
}

}  // namespace

int main() {
  httplib::Server server;
  const std::string page = page_text();
  // Both "/floor" and "/ours" get the same page text, so the two sides run the same script.
  server.Get("/.*", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(page, "text/html; charset=utf-8");
  });
  // A free loopback port chosen by the system; the origin and the remote grants below are built
  // from it.
  const int port = server.bind_to_any_port("127.0.0.1");
  // The server listens on its own thread, leaving the main thread to the GTK loop; it is stopped
  // and joined after run returns.
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  // Its length is checked against the page's reported "length" to set the exit code.
  const std::string base64(base64_size, 'Q');
  const std::string record = R"({"name":"50mb","size":52428800,"base64":")" + base64 + "\"}";

  fw::AppManifest manifest;
  manifest.settings.product_name = "Bridge Bench";
  manifest.settings.identifier = "com.example.bridge-bench";
  manifest::fill_permission_authority(manifest.authority);
  // The benchmark's server stands where the development origin would: the
  // same kind of remote grant, checked in full.
  for (const char* command : {"take_pending_file", "read_local_file", "bench_report"}) {
    auto remote = fw::acl::compile_remote_origin(origin);
    fw::acl::CommandGrant grant{std::move(*remote), {}, {}, std::nullopt};
    // The label pattern "main" matches the window that step 2 creates, so ours is granted only
    // there.
    grant.window_patterns.push_back(*glob::Pattern::compile("main", glob::Flavor::label));
    manifest.authority.allowed[command].push_back(std::move(grant));
  }

  auto backend = fw::gtk::make_backend();
  if (!backend) {
    std::fprintf(stderr, "%s\n", backend.error().message.c_str());
    return 1;
  }
  json floor_runs = json::array();
  json ours;
  std::unique_ptr<FloorPage> floor_page;
  std::function<void()> next;

  fw::Builder builder;
  builder.backend(std::move(*backend))
      .invoke_handler([&](fw::Invoke& call) {
        if (call.command == "take_pending_file") {
          call.reply.resolve(nullptr);
        } else if (call.command == "read_local_file") {
          call.reply.resolve_json_text(record);
        } else if (call.command == "bench_report") {
          // The page's figures are stored, then the next step is posted so that it runs after this
          // reply has gone out.
          ours = call.args;
          call.reply.resolve(nullptr);
          const auto app = call.webview.app();
          (void)app.post([&] { next(); });
        } else {
          return false;
        }
        return true;
      })
      .setup([&](const fw::AppHandle& app) -> std::expected<void, std::string> {
        int step = 0;
        // step is a copy held inside the mutable lambda, so it counts across calls: 1 floor, 2
        // ours, 3 floor again, 4 exit with 0.
        next = [&, app, step]() mutable {
          ++step;
          if (step == 1 || step == 3) {
            floor_page = std::make_unique<FloorPage>(origin + "/floor", base64, [&](json r) {
              floor_runs.push_back(std::move(r));
              (void)app.post([&] {
                floor_page.reset();
                next();
              });
            });
          } else if (step == 2) {
            fw::WindowSettings settings;
            settings.label = "main";
            settings.url = origin + "/ours";
            if (!fw::WebviewWindow::create(app, settings)) app.exit(1);
          } else {
            app.exit(0);
          }
        };
        // Starts step 1 once setup runs.
        next();
        return {};
      });
  auto app = builder.build(std::move(manifest));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().message().c_str());
    return 1;
  }
  const int code = app->run();
  server.stop();
  serving.join();
  // A complete run has exit code 0, a floor result from before and after ours, and a report from
  // ours.
  if (code != 0 || floor_runs.size() != 2 || ours.is_null()) {
    std::fprintf(stderr, "the benchmark did not complete\n");
    return 1;
  }
  const auto floor_of = [&](const char* key) {
    // The mean of the runs before and after ours: 20 and 24 give 22.
    return (floor_runs[0][key].get<double>() + floor_runs[1][key].get<double>()) / 2;
  };
  std::printf("%u cores; floor: bare handler with reply; page to page\n",
              std::thread::hardware_concurrency());
  std::printf("%-34s %12s %12s %8s\n", "metric", "ours", "floor", "ratio");
  print_row("small call, mean", ours["mean_us"].get<double>(), floor_of("mean_us"), "us");
  print_row("small call, median of 50-call means", ours["median_us"].get<double>(),
            floor_of("median_us"), "us");
  print_row("small call, p99 of 50-call means", ours["p99_us"].get<double>(), floor_of("p99_us"),
            "us");
  print_row("1,000 calls in flight", ours["per_second"].get<double>(), floor_of("per_second"),
            "calls/s (higher is better)");
  print_row("70 MB record / string, median of 3", ours["big_ms"].get<double>(), floor_of("big_ms"),
            "ms");
  std::printf("floor runs before/after ours: small mean %.1f / %.1f us, 70 MB %.0f / %.0f ms\n",
              floor_runs[0]["mean_us"].get<double>(), floor_runs[1]["mean_us"].get<double>(),
              floor_runs[0]["big_ms"].get<double>(), floor_runs[1]["big_ms"].get<double>());
  // Fails if the 70 MB string reached ours at any other length than base64_size.
  return ours["length"].get<std::size_t>() == base64_size ? 0 : 1;
}
