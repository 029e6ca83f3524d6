// The shell's objects as a page makes and changes them: images, menus and
// their items, tray icons, and what closing a resource takes with it. The
// window draws them with GTK; here the objects and their answers alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "fixtures/temp_home.h"
#include "platform/shell_objects.h"

namespace vt {
namespace {

using platform::ShellImage;
using platform::ShellObjects;

// A stand-in decoder: "IMG<w><h>" gives a w × h image of grey pixels, and
// "IMG<w1><w0><h1><h0>" one of two-byte sides.
std::expected<ShellImage, std::string> fake_decode(ByteView bytes) {
  if ((bytes.size() != 5 && bytes.size() != 7) || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') {
    return std::unexpected(std::string("Die Bilddaten können nicht gelesen werden (kein bekanntes Bildformat)."));
  }
  ShellImage image{bytes[3], bytes[4], {}};
  if (bytes.size() == 7) image = ShellImage{bytes[3] << 8 | bytes[4], bytes[5] << 8 | bytes[6], {}};
  image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0x80);
  return image;
}

// The JSON byte list of "IMG" with two-byte sides.
std::string fake_image(int width, int height) {
  return "[73,77,71," + std::to_string(width >> 8) + "," + std::to_string(width & 0xff) + "," +
         std::to_string(height >> 8) + "," + std::to_string(height & 0xff) + "]";
}

// The first 24 bytes of a PNG that declares `width` × `height` (signature,
// then the header chunk's length, type and the two sides), as a JSON list.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string out = "[137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82";
  for (std::uint32_t side : {width, height}) {
    for (int shift : {24, 16, 8, 0}) out += "," + std::to_string((side >> shift) & 0xff);
  }
  return out + ",8,6,0,0,0]";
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

TEST_F(ShellObjectsTest, EveryFileThatIsNoUsableImageGetsTheSameAnswerAndChangesNothing) {
  testing::TempHome home;
  const auto root = home.root();
  std::ofstream(root / "schluessel", std::ios::binary) << "-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n";
  std::ofstream(root / "leer", std::ios::binary);
  std::ofstream(root / "bild.img", std::ios::binary) << "IMG\x02\x02";
  // Declares more than the cap allows (the PNG's header alone).
  std::ofstream(root / "riesig.png", std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0", 29);
  std::filesystem::create_directory(root / "ordner");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  // Larger than any image file read, without writing its bytes.
  std::ofstream(root / "gross.img", std::ios::binary) << "IMG\x02\x02";
  std::filesystem::resize_file(root / "gross.img", platform::kMaxShellImageFileBytes + 1);
  std::filesystem::create_symlink("/dev/zero", root / "zu-dev-zero");
  const auto tray = rid_of("tray.new", R"({"id":"t"})");
  const auto next = rid_of("image.from_path", R"({"path":")" + (root / "bild.img").string() + "\"}");
  ASSERT_TRUE(objects_.close(next));

  for (const std::string& path : std::vector<std::string>{
           (root / "fehlt.png").string(),        // absent
           (root / "ordner").string(),           // a folder
           (root / "fifo").string(),             // never opened, so never waits
           (root / "zu-dev-zero").string(),      // a device behind a link
           std::string("/dev/zero"),
           (root / "leer").string(),             // empty
           (root / "schluessel").string(),       // no image
           (root / "gross.img").string(),        // above the file cap
           (root / "riesig.png").string(),       // above the side cap
           std::string("/proc/self/pagemap"),    // size 0, endless to read
           std::string("/proc/self/mem"),        // every read fails (EIO)
           std::string("bild.img"),              // relative
       }) {
    const std::string expected = "err Die Bilddatei " + path + " kann nicht gelesen werden.";
    EXPECT_EQ(call("image.from_path", R"({"path":")" + path + "\"}"), expected);
    EXPECT_EQ(call("tray.set_icon_from_path", R"({"rid":)" + n(tray) + R"(,"path":")" + path + "\"}"), expected);
  }
  // A name cut at a NUL byte would be another file.
  EXPECT_EQ(call("image.from_path", R"({"path":")" + (root / "bild.img").string() + R"(\u0000x"})"),
            "err Die Bilddatei " + (root / "bild.img").string() + std::string(1, '\0') + "x kann nicht gelesen werden.");
  EXPECT_FALSE(objects_.tray(tray)->icon);
  EXPECT_EQ(rid_of("image.new", R"({"rgba":[0,0,0,0],"width":1,"height":1})"), next + 1);
}

TEST_F(ShellObjectsTest, AnImageAboveTheCapIsRefusedBeforeItIsDecoded) {
  int decoded = 0;
  ShellObjects objects([&](ByteView) -> std::expected<ShellImage, std::string> {
    ++decoded;
    return ShellImage{1024, 1024, Bytes(1024 * 1024 * 4, 0)};
  });
  auto run = [&](std::string_view op, const std::string& body) {
    auto parsed = json::parse(body);
    auto answer = objects.run(op, *parsed->object());
    return *answer ? "ok " + (*answer)->dump() : "err " + answer->error();
  };
  for (auto [width, height] : {std::pair<std::uint32_t, std::uint32_t>{16384, 16384}, {1025, 1}, {1, 1025},
                               {0, 10}, {0xffffffff, 0xffffffff}}) {
    EXPECT_EQ(run("image.from_bytes", R"({"bytes":)" + png_header(width, height) + "}"),
              "err Das Bild ist leer oder grösser als 1024 × 1024 Pixel.")
        << width << " × " << height;
  }
  EXPECT_EQ(decoded, 0);
  EXPECT_EQ(run("image.from_bytes", R"({"bytes":)" + png_header(1024, 1024) + "}"), R"(ok {"rid":1,"width":1024,"height":1024})");
  EXPECT_EQ(decoded, 1);
  // What the decoder gives is held to the cap as well.
  ShellObjects lying([](ByteView) -> std::expected<ShellImage, std::string> { return ShellImage{2048, 1, Bytes(8192, 0)}; });
  auto parsed = json::parse(R"({"bytes":[1,2,3]})");
  auto answer = lying.run("image.from_bytes", *parsed->object());
  EXPECT_EQ(answer->error(), "Das Bild ist leer oder grösser als 1024 × 1024 Pixel.");
}

TEST_F(ShellObjectsTest, APageHoldsABoundedNumberOfObjectsAndPixels) {
  const std::string budget =
      "err Die Bilder einer Seite halten zusammen höchstens 8 × 1024 × 1024 Pixel; resources.close gibt nicht mehr "
      "gebrauchte frei.";
  std::vector<std::int64_t> images;
  for (int i = 0; i < 8; ++i) images.push_back(rid_of("image.from_bytes", R"({"bytes":)" + fake_image(1024, 1024) + "}"));
  EXPECT_EQ(call("image.from_bytes", R"({"bytes":)" + fake_image(1, 1) + "}"), budget);
  EXPECT_EQ(call("image.new", R"({"rgba":[0,0,0,0],"width":1,"height":1})"), budget);
  // An icon shares its image's pixels: using one costs nothing more, and
  // the pixels stay held while an item keeps them.
  const auto item = rid_of("menu.new", R"({"kind":"icon","text":"Mit Symbol","icon":)" + n(images[0]) + "}");
  EXPECT_TRUE(objects_.close(images[0]));
  EXPECT_EQ(call("image.from_bytes", R"({"bytes":)" + fake_image(1, 1) + "}"), budget);
  EXPECT_TRUE(objects_.close(item));
  const auto small = rid_of("image.from_bytes", R"({"bytes":)" + fake_image(1, 1) + "}");
  for (std::size_t i = 1; i < images.size(); ++i) EXPECT_TRUE(objects_.close(images[i]));
  EXPECT_TRUE(objects_.close(small));

  const std::string full =
      "err Eine Seite kann höchstens 4096 Bilder, Menüs, Menüeinträge und Symbole im Infobereich zugleich halten; "
      "resources.close gibt nicht mehr gebrauchte frei.";
  std::int64_t last = 0;
  for (std::size_t i = 0; i < platform::kMaxShellObjects; ++i) last = rid_of("menu.new", R"({"kind":"separator"})");
  for (const auto& [op, body] : std::vector<std::pair<std::string, std::string>>{
           {"menu.new", R"({"kind":"separator"})"},
           {"menu.create_default", "{}"},
           {"image.new", R"({"rgba":[0,0,0,0],"width":1,"height":1})"},
           {"image.from_bytes", R"({"bytes":)" + fake_image(1, 1) + "}"},
           {"image.from_path", R"({"path":"/etc/hostname"})"},
           {"tray.new", "{}"},
       }) {
    EXPECT_EQ(call(op, body), full) << op;
  }
  EXPECT_TRUE(objects_.close(last));
  EXPECT_EQ(call("menu.new", R"({"kind":"separator"})"), "ok {\"rid\":" + n(last + 1) + ",\"id\":\"separator-" + n(last + 1) + "\"}");
}

TEST_F(ShellObjectsTest, MenusNestAndGrowOnlyWithinTheirBounds) {
  // A chain of submenus whose entries nest 1, 2, ... 16 levels deep.
  const std::string deep = "err Menüs können höchstens 16 Ebenen tief geschachtelt werden.";
  const auto item = rid_of("menu.new", R"({"kind":"item","id":"unten","text":"Unten"})");
  std::vector<std::int64_t> chain;
  for (int level = 1; level <= platform::kMaxMenuDepth; ++level) {
    chain.push_back(rid_of("menu.new", R"({"kind":"submenu","text":"Ebene","items":[)" +
                                           n(level == 1 ? item : chain.back()) + "]}"));
  }
  const auto top = rid_of("menu.new", R"({"kind":"menu","items":[)" + n(chain[14]) + "]}");
  // A seventeenth level is refused, made with its items or appended.
  EXPECT_EQ(call("menu.new", R"({"kind":"menu","items":[)" + n(chain[15]) + "]}"), deep);
  const auto extra = rid_of("menu.new", R"({"kind":"submenu","text":"Noch eine"})");
  EXPECT_EQ(call("menu.append", R"({"rid":)" + n(extra) + R"(,"items":[)" + n(chain[15]) + "]}"), deep);
  EXPECT_TRUE(objects_.menu(extra)->items.empty());
  // Deepening the bottom deepens every menu above it.
  const auto nested = rid_of("menu.new", R"({"kind":"submenu","text":"Innen","items":[)" + n(item) + "]}");
  EXPECT_EQ(call("menu.prepend", R"({"rid":)" + n(chain[0]) + R"(,"items":[)" + n(nested) + "]}"), deep);
  EXPECT_EQ(objects_.menu(chain[0])->items, (std::vector<std::int64_t>{item}));
  EXPECT_EQ(call("menu.get", R"({"rid":)" + n(top) + R"(,"id":"unten"})"),
            "ok {\"rid\":" + n(item) + R"(,"id":"unten","kind":"item"})");

  // Submenus that each hold the one below twice double what the window
  // draws: 4096 entries are shown, not more.
  std::int64_t doubled = rid_of("menu.new", R"({"kind":"separator"})");
  std::int64_t shown = 0;  // entries below the separator
  for (;;) {
    const std::string body = R"({"kind":"submenu","text":"Doppelt","items":[)" + n(doubled) + "," + n(doubled) + "]}";
    if (2 * shown + 2 > platform::kMaxMenuEntries) {
      EXPECT_EQ(call("menu.new", body), "err Ein Menü kann mit seinen Untermenüs höchstens 4096 Einträge zeigen.");
      break;
    }
    doubled = rid_of("menu.new", body);
    shown = 2 * shown + 2;
  }
  // Searching such a menu passes each submenu once.
  EXPECT_EQ(call("menu.get", R"({"rid":)" + n(doubled) + R"(,"id":"fehlt"})"), "ok null");

  // All menus together list at most 16384 entries.
  const auto separator = rid_of("menu.new", R"({"kind":"separator"})");
  std::string thousands = "[" + n(separator);
  for (int i = 1; i < 4096; ++i) thousands += "," + n(separator);
  thousands += "]";
  std::string answer;
  for (int made = 0; !answer.starts_with("err"); ++made) {
    ASSERT_LT(made, 8);
    answer = call("menu.new", R"({"kind":"submenu","text":"Voll","items":)" + thousands + "}");
  }
  EXPECT_EQ(answer, "err Die Menüs einer Seite können zusammen höchstens 16384 Einträge halten.");
}

TEST_F(ShellObjectsTest, PredefinedItemsKeepTheirOwnKeysAndTextsStayBounded) {
  const auto quit = rid_of("menu.new", R"({"kind":"predefined","item":"quit"})");
  const auto close = rid_of("menu.new", R"({"kind":"predefined","item":"close_window","text":"Schliessen"})");
  const std::string keeps = "err Ein vorgegebener Menüeintrag behält seine eigene Tastenkombination.";
  EXPECT_EQ(call("menu.new", R"({"kind":"predefined","item":"quit","accelerator":"CmdOrCtrl+C"})"), keeps);
  EXPECT_EQ(call("menu.set_accelerator", R"({"rid":)" + n(quit) + R"(,"accelerator":"CmdOrCtrl+C"})"), keeps);
  EXPECT_EQ(call("menu.set_accelerator", R"({"rid":)" + n(close) + R"(,"accelerator":null})"), keeps);
  EXPECT_EQ(objects_.menu(quit)->gtk_accelerator, "<Control>q");
  EXPECT_EQ(objects_.menu(close)->gtk_accelerator, "<Control>w");
  EXPECT_EQ(objects_.menu(close)->text, "Schliessen");
  const auto menu = rid_of("menu.create_default", "{}");
  const auto file = objects_.menu(menu)->items[0];
  for (std::int64_t item : objects_.menu(file)->items) {
    if (objects_.menu(item)->kind == platform::MenuKind::Predefined) {
      EXPECT_EQ(call("menu.set_accelerator", R"({"rid":)" + n(item) + R"(,"accelerator":"Ctrl+X"})"), keeps);
    }
  }

  const std::string longest(platform::kMaxShellText, 'x');
  EXPECT_EQ(call("menu.new", R"({"kind":"item","text":")" + longest + "\"}").substr(0, 3), "ok ");
  EXPECT_EQ(call("menu.new", R"({"kind":"item","text":")" + longest + "x\"}"),
            "err Die Shell-Operation menu.new erwartet `text` als Text von höchstens 4096 Bytes.");
  EXPECT_EQ(call("tray.new", R"({"tooltip":")" + longest + "x\"}"),
            "err Die Shell-Operation tray.new erwartet `tooltip` als Text von höchstens 4096 Bytes.");
}

TEST(ShellObjectsFailures, AFailureInsideAnOperationIsARefusalNotAnException) {
  struct Case {
    std::function<void()> fail;
    std::string answer;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "Für die Shell-Operation image.from_bytes reicht der Speicher nicht."},
      {[] { throw std::runtime_error("kaputt"); }, "Die Shell-Operation image.from_bytes ist fehlgeschlagen."},
  };
  for (const Case& c : cases) {
    ShellObjects objects([&](ByteView) -> std::expected<ShellImage, std::string> {
      c.fail();
      return ShellImage{};
    });
    auto parsed = json::parse(R"({"bytes":[1,2,3]})");
    std::optional<ShellObjects::Answer> answer;
    EXPECT_NO_THROW(answer = objects.run("image.from_bytes", *parsed->object()));
    ASSERT_TRUE(answer && !*answer);
    EXPECT_EQ(answer->error(), c.answer);
    EXPECT_EQ(objects.image(1), nullptr);
  }
}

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
