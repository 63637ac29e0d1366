// Test terminals for the console: a libvterm screen that receives the
// renderer's bytes, and a strict checker of the rules the bytes must keep on
// every terminal (no raw controls, no pending-wrap ambiguity, no scrolling of
// the real terminal, nothing outside the console's area, no colour where
// none may be set).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_screen.hpp"
#include "console/ports.hpp"

struct VTerm;
struct VTermScreen;

namespace tvg::testing {

class StrictChecker {
 public:
  StrictChecker(Geometry model, int terminal_rows, int terminal_columns, bool utf8);
  // Checks one write; failures are appended to failures().
  void feed(std::string_view bytes);
  const std::vector<std::string>& failures() const { return failures_; }
  void resize(int terminal_rows, int terminal_columns);
  // Without colours (NO_COLOR) the only attribute allowed is the reset.
  void expect_no_colours() { colours_ = false; }

 private:
  void fail(const std::string& what);
  bool usable_position(const char* what);
  void glyph();
  void sequence(std::string_view params, char intermediate, char final);

  Geometry model_;
  int terminal_rows_;
  int terminal_columns_;
  bool utf8_;
  int row_ = 0;  // 0: unknown
  int column_ = 0;
  bool pending_ = false;
  int region_bottom_ = 0;  // 0: no region
  bool margins_ = false;   // DECLRMM set, margins at the console's columns
  bool colours_ = true;
  std::vector<std::string> failures_;
};

class VtermTerminal : public TerminalSink {
 public:
  VtermTerminal(int rows, int columns, Geometry model, bool utf8 = true);
  ~VtermTerminal() override;
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  void write(std::string_view bytes) override;
  // Bytes written straight to the emulator, bypassing the checks (old screen contents).
  void preload(std::string_view bytes);
  void resize(int rows, int columns);

  char32_t glyph(int row, int column) const;  // 1-based; an erased cell reads as U+0020
  int foreground(int row, int column) const;  // palette index, -1 for the default colour
  int background(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;
  std::string row_text(int row) const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  bool cursor_visible = true;
  int cursor_shape = 1;  // libvterm: 1 block, 2 underline, 3 bar
  int bells = 0;
  std::vector<std::string> writes;
  StrictChecker checker;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
};

// The model's cells, cursor and shape as the terminal shows them, in
// attribute 07 (or, without colours, in the terminal's default colours):
// all of the model, or on a smaller terminal the window the screen reports,
// which must be of the terminal's size and hold the cursor.
::testing::AssertionResult shows_model(const VtermTerminal& terminal, const ConsoleScreen& screen,
                                       bool colours = true);

}  // namespace tvg::testing
