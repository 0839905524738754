// Pop-ups and new windows that the page opens, by script and by real clicks whose default
// action no plug-in script takes: no second window appears, so no page gets a bridge there.
#include <string>
#include <thread>
#include <vector>

#include "hostile_fixture.hpp"

namespace pexo::e2e_hostile {
namespace {

using namespace std::chrono_literals;

class PopupEndToEnd : public HostileEndToEnd {
 protected:
  // A real click with the main button in the middle of the element with this id.
  void click(unsigned long window, const std::string& id) {
    const json box = script("const r = document.getElementById(" + json(id).dump() +
                            ").getBoundingClientRect();"
                            "return {x: r.x + r.width / 2, y: r.y + r.height / 2,"
                            "        innerHeight: window.innerHeight};");
    ASSERT_EQ(box.value("ok", false), true) << box;
    const auto geometry = display_->geometry(window);
    ASSERT_TRUE(geometry);
    // The webview lies below the menu bar, at the bottom of the window.
    const int top = geometry->height - box["value"]["innerHeight"].get<int>();
    const int x = static_cast<int>(box["value"]["x"].get<double>());
    const int y = top + static_cast<int>(box["value"]["y"].get<double>());
    press(window, {"mousemove", "--window", std::to_string(window), std::to_string(x),
                   std::to_string(y), "sleep", "0.2", "click", "1"});
  }
};

// Every way in to a new window; the links' clicks stop at the link, so
// neither plug-in's script sees them and the webview's default action runs.
constexpr std::string_view popup_controls = R"(
const style = 'display:block;width:240px;height:40px;margin:4px';
document.body.insertAdjacentHTML('afterbegin',
  '<div style="position:fixed;left:0;top:0;z-index:9;background:#fff">' +
  '<button id="open" style="' + style + '">window.open</button>' +
  '<a id="blank" href="/popup-blank/dashboard" target="_blank" style="' + style + '">_blank</a>' +
  '<a id="named" href="/popup-named/dashboard" target="other" style="' + style + '">named</a>' +
  '<form action="/popup-form/dashboard" target="_blank">' +
  '<button id="submit" style="' + style + '">submit</button></form></div>');
window.clicks = [];
window.opened = [];
addEventListener('click', (e) => window.clicks.push(e.target.id), true);
document.getElementById('open').addEventListener('click', () => {
  window.opened.push(String(window.open('/popup-open/dashboard', '_blank')));
});
for (const id of ['blank', 'named']) {
  document.getElementById(id).addEventListener('click', (e) => e.stopPropagation());
}
return String(window.open('/popup-script/dashboard'));
)";

TEST_F(PopupEndToEnd, APopUpOpensNoWindowAndGetsNoBridge) {
  auto started = start_on_dashboard();
  ASSERT_TRUE(started);
  auto& program = *started->process;
  const std::size_t loads = server_->report_count();

  // Without a click: the page is given no window.
  EXPECT_EQ(script(std::string(popup_controls)), (json{{"ok", true}, {"value", "null"}}));
  const std::vector<std::string> ids = {"open", "blank", "named", "submit"};
  for (const std::string& id : ids) {
    click(started->window, id);
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(300ms);
  }
  // Each click reached its element; window.open answered null even for the
  // user's own click.
  const json seen = script(
      "return {clicks: window.clicks, opened: window.opened,"
      "        href: location.href};");
  EXPECT_EQ(seen["value"]["clicks"], json(ids)) << seen;
  EXPECT_EQ(seen["value"]["opened"], json::array({"null"})) << seen;
  EXPECT_EQ(seen["value"]["href"], std::string(e2e_commands::development_page)) << seen;

  // No page loaded anywhere else, and the program still has its one window.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(server_->report_count(), loads);
  EXPECT_EQ(display_->windows_of(program.pid()), std::vector<unsigned long>{started->window});
  EXPECT_EQ(outcome(call("set_window_title", {{"title", "still here"}})),
            (json{{"ok", true}, {"value", nullptr}}));
  close_and_expect_exit_zero(program, started->window);
  expect_no_log_line(program.output());
}

}  // namespace
}  // namespace pexo::e2e_hostile
