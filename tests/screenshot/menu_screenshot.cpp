// The README's picture of the main menu: runs the built program in the test
// pseudo-terminal (80 x 25, read through libvterm), waits for the menu,
// takes every cell and the cursor, and writes them as SVG (svg_picture).
//
//   tvg_screenshot FILE           writes the picture to FILE
//   tvg_screenshot --check FILE   exits 1 when FILE differs from the picture
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "e2e/tvg_e2e.hpp"
#include "screenshot/svg_picture.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace tvg::test;

constexpr int kRows = 25;
constexpr int kCols = 80;

std::optional<Picture> take_menu_picture() {
  const TempDir dir;
  // ALSA's null device takes the tune at once.
  write_file(dir / "asound.conf", "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n");
  PtyOptions options;
  options.program.argv = {TVG_BINARY};
  options.program.cwd = dir.path();
  options.program.env = {{"ALSA_CONFIG_PATH", (dir / "asound.conf").string()}, {"HOME", dir.path().string()}};
  options.rows = kRows;
  options.cols = kCols;
  PtySession session(options);
  const auto shown = wait_for_menu(session);
  if (!shown) {
    std::cerr << "tvg_screenshot: " << shown.message() << "\n";
    return std::nullopt;
  }
  Picture picture;
  picture.rows = kRows;
  picture.cols = kCols;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell cell = session.cell(row, col);
      picture.cells.push_back({cell.chars.empty() ? U' ' : cell.chars.front(), cell.fg, cell.bg});
    }
  }
  picture.cursor_visible = session.cursor_visible();
  picture.cursor_block = session.cursor_shape() == CursorShape::block;
  picture.cursor_row = session.cursor().row;
  picture.cursor_col = session.cursor().col;
  session.send("3\r");
  if (!session.wait_for_exit().ended()) std::cerr << "tvg_screenshot: the program did not quit\n";
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: tvg_screenshot [--check] FILE\n";
    return 2;
  }
  const std::filesystem::path file = argv[argc - 1];
  const auto picture = take_menu_picture();
  if (!picture) return 1;
  const std::string svg = svg_of(*picture);
  if (check) {
    const auto committed = read_file(file);
    if (committed == svg) return 0;
    std::cerr << "tvg_screenshot: " << file.string()
              << " no longer shows the program's main menu; `make screenshot` draws it anew\n";
    return 1;
  }
  write_file(file, svg);
  return 0;
}
