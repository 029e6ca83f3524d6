// The shell's objects as a page makes and changes them: images, menus and
// their items, tray icons, and what closing a resource takes with it. The
// window draws them with GTK; here the objects and their answers alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fixtures/temp_home.h"
#include "platform/shell_objects.h"

namespace vt {
namespace {

using platform::ShellImage;
using platform::ShellObjects;

// A stand-in decoder: "IMG<w><h>" gives a w × h image of grey pixels.
std::expected<ShellImage, std::string> fake_decode(ByteView bytes) {
  if (bytes.size() != 5 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') {
    return std::unexpected(std::string("Die Bilddaten können nicht gelesen werden (kein bekanntes Bildformat)."));
  }
  ShellImage image{bytes[3], bytes[4], {}};
  image.rgba.assign(static_cast<std::size_t>(image.width * image.height * 4), 0x80);
  return image;
}

class ShellObjectsTest : public ::testing::Test {
 protected:
  // "ok <JSON>" or "err <text>".
  std::string call(std::string_view op, std::string_view body) {
    auto parsed = json::parse(body);
    EXPECT_TRUE(parsed) << body;
    if (!parsed || !parsed->object()) return "<bad body>";
    auto answer = objects_.run(op, *parsed->object());
    if (!answer) return "<not an object operation>";
    return *answer ? "ok " + (*answer)->dump() : "err " + answer->error();
  }
  std::int64_t rid_of(std::string_view op, std::string_view body) {
    auto parsed = json::parse(body);
    auto answer = objects_.run(op, *parsed->object());
    EXPECT_TRUE(answer && *answer) << op << " " << body << ": " << (answer && !*answer ? answer->error() : "");
    return answer && *answer ? (**answer)["rid"].get<std::int64_t>() : -1;
  }
  static std::string n(std::int64_t rid) { return std::to_string(rid); }

  ShellObjects objects_{fake_decode};
};

TEST_F(ShellObjectsTest, ImagesFromPixelsBytesAndFilesGiveBackTheirSizeAndPixels) {
  EXPECT_EQ(call("image.new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})"),
            R"(ok {"rid":1,"width":2,"height":1})");
  EXPECT_EQ(call("image.rgba", R"({"rid":1})"), "ok [1,2,3,4,5,6,7,8]");
  EXPECT_EQ(call("image.size", R"({"rid":1})"), R"(ok {"width":2,"height":1})");
  EXPECT_EQ(call("image.from_bytes", R"({"bytes":[73,77,71,3,2]})"), R"(ok {"rid":2,"width":3,"height":2})");
  testing::TempHome home;
  const auto file = home.root() / "bild.img";
  std::ofstream(file, std::ios::binary) << "IMG\x04\x01";
  EXPECT_EQ(call("image.from_path", R"({"path":")" + file.string() + "\"}"), R"(ok {"rid":3,"width":4,"height":1})");

  struct Case {
    std::string_view op, body, answer;
  } refused[] = {
      {"image.new", R"({"rgba":[1,2,3],"width":1,"height":1})",
       "err Die Bilddaten passen nicht zur Grösse: 1 × 1 Pixel brauchen 4 Bytes, nicht 3."},
      {"image.new", R"({"rgba":[],"width":0,"height":0})", "err Das Bild ist leer oder grösser als 1024 × 1024 Pixel."},
      {"image.new", R"({"rgba":[1,2,3,256],"width":1,"height":1})",
       "err Die Shell-Operation image.new erwartet `rgba` als Liste von Bytes (0 bis 255)."},
      {"image.new", R"({"rgba":[1,2,3,4],"height":1})", "err Die Shell-Operation image.new erwartet `width` als ganze Zahl."},
      {"image.from_bytes", R"({"bytes":[1,2,3]})",
       "err Die Bilddaten können nicht gelesen werden (kein bekanntes Bildformat)."},
      {"image.from_bytes", R"({"bytes":[]})", "err Die Bilddaten sind leer."},
      {"image.from_path", R"({"path":"/nirgends/bild.png"})", "err Die Bilddatei /nirgends/bild.png kann nicht gelesen werden."},
      {"image.size", R"({"rid":99})", "err Die Shell-Operation image.size kennt die Ressource 99 nicht."},
  };
  for (const Case& c : refused) EXPECT_EQ(call(c.op, c.body), c.answer) << c.op << " " << c.body;
  // Refusals made nothing: the next image is number 4.
  EXPECT_EQ(call("image.new", R"({"rgba":[0,0,0,0],"width":1,"height":1})"), R"(ok {"rid":4,"width":1,"height":1})");
  EXPECT_TRUE(objects_.close(1));
  EXPECT_FALSE(objects_.close(1));
  EXPECT_EQ(call("image.size", R"({"rid":1})"), "err Die Shell-Operation image.size kennt die Ressource 1 nicht.");
}

TEST_F(ShellObjectsTest, AMenuIsMadeFilledChangedAndEmptied) {
  const auto open = rid_of("menu.new", R"({"kind":"item","id":"oeffnen","text":"Öffnen","accelerator":"CmdOrCtrl+O"})");
  const auto check = rid_of("menu.new", R"({"kind":"check","id":"auswahl","text":"Auswahl"})");
  const auto image = rid_of("image.new", R"({"rgba":[0,0,255,255],"width":1,"height":1})");
  const auto icon = rid_of("menu.new", R"({"kind":"icon","text":"Mit Symbol","icon":)" + n(image) + "}");
  const auto file = rid_of("menu.new", R"({"kind":"submenu","id":"datei","text":"Datei","items":[)" + n(open) + "," +
                                           n(check) + "]}");
  const auto bar = rid_of("menu.new", R"({"kind":"menu","items":[)" + n(file) + "]}");
  EXPECT_EQ(objects_.menu(open)->gtk_accelerator, "<Control>o");
  EXPECT_EQ(objects_.menu(icon)->id, "icon-" + n(icon));  // an id of its own when the page gives none
  EXPECT_EQ(objects_.menu(icon)->icon->width, 1);

  EXPECT_EQ(call("menu.set_as_window_menu", R"({"rid":)" + n(bar) + "}"), "ok null");
  EXPECT_EQ(objects_.window_menu(), bar);
  EXPECT_EQ(call("menu.append", R"({"rid":)" + n(file) + R"(,"items":[)" + n(icon) + "]}"), "ok null");
  const auto separator = rid_of("menu.new", R"({"kind":"separator"})");
  EXPECT_EQ(call("menu.insert", R"({"rid":)" + n(file) + R"(,"items":[)" + n(separator) + R"(],"position":1})"), "ok null");
  EXPECT_EQ(call("menu.items", R"({"rid":)" + n(file) + "}"),
            "ok [{\"rid\":" + n(open) + R"(,"id":"oeffnen","kind":"item"},{"rid":)" + n(separator) + ",\"id\":\"separator-" +
                n(separator) + R"(","kind":"separator"},{"rid":)" + n(check) + R"(,"id":"auswahl","kind":"check"},{"rid":)" +
                n(icon) + ",\"id\":\"icon-" + n(icon) + R"(","kind":"icon"}])");
  // Found by id below the top menu.
  EXPECT_EQ(call("menu.get", R"({"rid":)" + n(bar) + R"(,"id":"auswahl"})"),
            "ok {\"rid\":" + n(check) + R"(,"id":"auswahl","kind":"check"})");
  EXPECT_EQ(call("menu.get", R"({"rid":)" + n(bar) + R"(,"id":"fehlt"})"), "ok null");

  EXPECT_EQ(call("menu.set_text", R"({"rid":)" + n(open) + R"(,"text":"Öffnen …"})"), "ok null");
  EXPECT_EQ(call("menu.text", R"({"rid":)" + n(open) + "}"), R"(ok "Öffnen …")");
  EXPECT_EQ(call("menu.set_enabled", R"({"rid":)" + n(open) + R"(,"enabled":false})"), "ok null");
  EXPECT_EQ(call("menu.is_enabled", R"({"rid":)" + n(open) + "}"), "ok false");
  EXPECT_EQ(call("menu.set_checked", R"({"rid":)" + n(check) + R"(,"checked":true})"), "ok null");
  EXPECT_EQ(call("menu.is_checked", R"({"rid":)" + n(check) + "}"), "ok true");
  EXPECT_EQ(call("menu.set_accelerator", R"({"rid":)" + n(open) + R"(,"accelerator":"Alt+Shift+F4"})"), "ok null");
  EXPECT_EQ(objects_.menu(open)->gtk_accelerator, "<Alt><Shift>F4");
  EXPECT_EQ(call("menu.set_accelerator", R"({"rid":)" + n(open) + R"(,"accelerator":null})"), "ok null");
  EXPECT_FALSE(objects_.menu(open)->accelerator);
  EXPECT_EQ(call("menu.set_icon", R"({"rid":)" + n(icon) + R"(,"icon":null})"), "ok null");
  EXPECT_FALSE(objects_.menu(icon)->icon);
  EXPECT_EQ(call("menu.set_as_help_menu", R"({"rid":)" + n(file) + "}"), "ok null");
  EXPECT_EQ(objects_.menu(file)->role, "help");

  EXPECT_EQ(call("menu.remove", R"({"rid":)" + n(file) + R"(,"item":)" + n(icon) + "}"), "ok null");
  EXPECT_EQ(call("menu.remove_at", R"({"rid":)" + n(file) + R"(,"position":1})"),
            "ok {\"rid\":" + n(separator) + ",\"id\":\"separator-" + n(separator) + R"(","kind":"separator"})");
  EXPECT_EQ(call("menu.remove_at", R"({"rid":)" + n(file) + R"(,"position":9})"), "ok null");
  EXPECT_EQ(objects_.menu(file)->items, (std::vector<std::int64_t>{open, check}));

  // A closed item leaves its menus; a closed menu leaves the window.
  EXPECT_TRUE(objects_.close(check));
  EXPECT_EQ(objects_.menu(file)->items, (std::vector<std::int64_t>{open}));
  const auto other = rid_of("menu.create_default", "{}");
  EXPECT_EQ(call("menu.set_as_app_menu", R"({"rid":)" + n(other) + "}"),
            "ok {\"rid\":" + n(bar) + ",\"id\":\"menu-" + n(bar) + R"(","kind":"menu"})");
  EXPECT_EQ(objects_.menu(other)->items.size(), 3u);
  EXPECT_TRUE(objects_.close(other));
  EXPECT_FALSE(objects_.window_menu());
}

TEST_F(ShellObjectsTest, MenuCallsThatCannotWorkAreRefusedAndChangeNothing) {
  const auto item = rid_of("menu.new", R"({"kind":"item","text":"Eins"})");
  const auto sub = rid_of("menu.new", R"({"kind":"submenu","text":"Unter"})");
  const auto inner = rid_of("menu.new", R"({"kind":"submenu","text":"Innen","items":[)" + n(sub) + "]}");
  const auto top = rid_of("menu.new", R"({"kind":"menu"})");
  const auto image = rid_of("image.new", R"({"rgba":[0,0,0,0],"width":1,"height":1})");
  struct Case {
    std::string op, body, answer;
  } refused[] = {
      {"menu.new", R"({"kind":"knopf","text":"x"})", "err Die Menüart knopf ist nicht bekannt."},
      {"menu.new", R"({"kind":"item"})", "err Die Shell-Operation menu.new erwartet `text` als Text."},
      {"menu.new", R"({"kind":"item","text":"x","accelerator":"Strg+Hyper+Q"})",
       "err Die Tastenkombination Strg+Hyper+Q ist nicht gültig."},
      {"menu.new", R"({"kind":"predefined","item":"drucken"})", "err Der vorgegebene Menüeintrag drucken ist nicht bekannt."},
      {"menu.append", R"({"rid":)" + n(item) + R"(,"items":[)" + n(sub) + "]}", "err Die Ressource " + n(item) + " ist kein Menü."},
      {"menu.append", R"({"rid":)" + n(sub) + R"(,"items":[)" + n(inner) + "]}", "err Ein Menü kann sich nicht selbst enthalten."},
      {"menu.append", R"({"rid":)" + n(sub) + R"(,"items":[)" + n(top) + "]}",
       "err Ein Menü kann nur als Untermenü in ein anderes Menü gestellt werden."},
      {"menu.append", R"({"rid":)" + n(sub) + R"(,"items":[)" + n(image) + "]}",
       "err Die Ressource " + n(image) + " ist kein Menüeintrag."},
      {"menu.append", R"({"rid":)" + n(sub) + R"(,"items":[)" + n(item) + ",77]}",
       "err Die Shell-Operation menu.append kennt die Ressource 77 nicht."},
      {"menu.insert", R"({"rid":)" + n(sub) + R"(,"items":[)" + n(item) + R"(],"position":2})",
       "err Die Position 2 liegt ausserhalb des Menüs (0 bis 0)."},
      {"menu.remove", R"({"rid":)" + n(sub) + R"(,"item":)" + n(item) + "}",
       "err Der Menüeintrag " + n(item) + " steht nicht in diesem Menü."},
      {"menu.set_as_window_menu", R"({"rid":)" + n(sub) + "}",
       "err Nur ein Menü, kein Untermenü, kann die Menüleiste des Fensters sein."},
      {"menu.is_checked", R"({"rid":)" + n(item) + "}", "err Dieser Menüeintrag ist kein Auswahleintrag."},
      {"menu.set_icon", R"({"rid":)" + n(item) + R"(,"icon":)" + n(image) + "}",
       "err Dieser Menüeintrag ist kein Eintrag mit Symbol."},
      {"menu.set_enabled", R"({"rid":)" + n(item) + R"(,"enabled":"ja"})",
       "err Die Shell-Operation menu.set_enabled erwartet `enabled` als Wahrheitswert."},
      {"menu.popup", R"({"rid":)" + n(sub) + R"(,"at":{"x":1}})",
       "err Die Shell-Operation menu.popup erwartet `at` als Punkt {x, y} aus ganzen Zahlen."},
  };
  for (const Case& c : refused) EXPECT_EQ(call(c.op, c.body), c.answer) << c.op << " " << c.body;
  EXPECT_TRUE(objects_.menu(sub)->items.empty());
  EXPECT_FALSE(objects_.window_menu());
  EXPECT_FALSE(objects_.take_popup());
  EXPECT_EQ(call("menu.popup", R"({"rid":)" + n(sub) + R"(,"at":{"x":5,"y":6}})"), "ok null");
  auto popup = objects_.take_popup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->menu, sub);
  EXPECT_EQ(popup->at, (std::pair<int, int>{5, 6}));
  EXPECT_FALSE(objects_.take_popup());
}

TEST_F(ShellObjectsTest, ATrayIconIsMadeFoundChangedAndRemoved) {
  const auto image = rid_of("image.new", R"({"rgba":[9,9,9,9],"width":1,"height":1})");
  const auto menu = rid_of("menu.new", R"({"kind":"menu"})");
  const auto tray = rid_of("tray.new", R"({"id":"haupt","icon":)" + n(image) + R"(,"tooltip":"Vantorine","menu":)" +
                                           n(menu) + "}");
  EXPECT_EQ(call("tray.new", R"({"id":"haupt"})"), "err Ein Symbol im Infobereich mit der Kennung haupt besteht schon.");
  EXPECT_EQ(call("tray.get_by_id", R"({"id":"haupt"})"), "ok {\"rid\":" + n(tray) + R"(,"id":"haupt"})");
  const platform::TrayIcon& t = *objects_.tray(tray);
  EXPECT_EQ(t.tooltip, "Vantorine");
  EXPECT_EQ(t.menu, menu);
  EXPECT_TRUE(t.menu_on_left_click);
  // The icon is the image as it was: closing the image later changes nothing.
  EXPECT_TRUE(objects_.close(image));
  ASSERT_TRUE(t.icon);
  EXPECT_EQ(t.icon->rgba, (Bytes{9, 9, 9, 9}));

  for (const auto& [op, body] : std::vector<std::pair<std::string, std::string>>{
           {"tray.set_tooltip", R"("tooltip":null)"},
           {"tray.set_title", R"("title":"Buchhaltung")"},
           {"tray.set_visible", R"("visible":false)"},
           {"tray.set_show_menu_on_left_click", R"("onLeft":false)"},
           {"tray.set_icon_as_template", R"("asTemplate":true)"},
           {"tray.set_temp_dir_path", R"("path":"/tmp/vantorine")"},
           {"tray.set_icon", R"("icon":null)"},
       }) {
    EXPECT_EQ(call(op, R"({"rid":)" + n(tray) + "," + body + "}"), "ok null") << op;
  }
  EXPECT_FALSE(t.tooltip);
  EXPECT_EQ(t.title, "Buchhaltung");
  EXPECT_FALSE(t.visible);
  EXPECT_FALSE(t.menu_on_left_click);
  EXPECT_TRUE(t.icon_as_template);
  EXPECT_EQ(t.temp_dir_path, "/tmp/vantorine");
  EXPECT_FALSE(t.icon);
  EXPECT_EQ(call("tray.set_temp_dir_path", R"({"rid":)" + n(tray) + R"(,"path":"relativ"})"),
            "err Der Ordner relativ ist kein absoluter Pfad.");
  EXPECT_EQ(call("tray.set_menu", R"({"rid":)" + n(tray) + R"(,"menu":)" + n(image) + "}"),
            "err Die Shell-Operation tray.set_menu kennt die Ressource " + n(image) + " nicht.");
  EXPECT_EQ(call("tray.set_icon_from_path", R"({"rid":)" + n(tray) + R"(,"path":"/nirgends.png"})"),
            "err Die Bilddatei /nirgends.png kann nicht gelesen werden.");
  EXPECT_EQ(call("tray.set_tooltip", R"({"rid":)" + n(menu) + R"(,"tooltip":"x"})"),
            "err Die Ressource " + n(menu) + " ist kein Infobereich-Symbol.");
  // A closed menu leaves the tray.
  EXPECT_TRUE(objects_.close(menu));
  EXPECT_FALSE(t.menu);

  EXPECT_EQ(objects_.trays(), (std::vector<std::int64_t>{tray}));
  EXPECT_EQ(call("tray.remove_by_id", R"({"id":"haupt"})"), "ok true");
  EXPECT_EQ(call("tray.remove_by_id", R"({"id":"haupt"})"), "ok false");
  EXPECT_EQ(call("tray.get_by_id", R"({"id":"haupt"})"), "ok null");
  EXPECT_TRUE(objects_.trays().empty());
}

TEST(ShellAccelerators, ThePagesKeysInGtksForm) {
  struct Case {
    std::string_view page;
    const char* gtk;
  } cases[] = {
      {"CmdOrCtrl+S", "<Control>s"},       {"Ctrl+Shift+Z", "<Control><Shift>z"}, {"Alt+F4", "<Alt>F4"},
      {"Super+Space", "<Super>space"},     {"CommandOrControl+Plus", "<Control>plus"}, {"Ctrl++", "<Control>plus"},
      {"F11", "F11"},                      {"Shift+PageDown", "<Shift>Page_Down"}, {"Ctrl+Ctrl+S", nullptr},
      {"Ctrl+", nullptr},                  {"Hyper+S", nullptr},                 {"Ctrl+F25", nullptr},
      {"", nullptr},                       {"Ctrl+Ü", nullptr},
  };
  for (const Case& c : cases) {
    auto gtk = platform::gtk_accelerator_text(c.page);
    if (c.gtk == nullptr) {
      EXPECT_FALSE(gtk) << c.page << " -> " << gtk.value_or("");
    } else {
      EXPECT_EQ(gtk.value_or("<none>"), c.gtk) << c.page;
    }
  }
}

}  // namespace
}  // namespace vt
