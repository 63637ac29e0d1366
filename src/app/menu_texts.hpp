// The start-up tune and the main menu's rows, prompt and complaint.
#pragma once

#include <array>
#include <string_view>

#include "app/screen_rows.hpp"

namespace tvg::menu_texts {

// The tune is held as two texts and played joined, with nothing between.
inline constexpr std::string_view kTuneFirst = "T180 o2 P2 P8 L8 GGG L2 E-";
inline constexpr std::string_view kTuneSecond = "P24 P8 L8 FFF L2 D";

// The TVG logo as a grid: '#' full block, 'm' lower half, 'w' upper half,
// '[' left half, ']' right half. Letters stand in columns 29-35, 37-42 and
// 44-51 of the console.
inline constexpr std::array<std::string_view, 5> kLogoGrid{
    "mmmmmm m    m  mmmmmm",   "]ww##ww #    # ##wwwww[", "]  ##   ][  ][ ##  mmmm",
    "]  ##    ]##[  ##mmm##[", "w  ww     ww    wwwwww",
};
inline constexpr std::array<int, 5> kLogoBlanks{29, 28, 28, 28, 28};

// CP437 bytes of the menu's glyphs.
inline constexpr std::string_view kRow6 =
    "TR\x92"
    "NSPORTERS o\x9F";
inline constexpr std::string_view kRow7 =
    "+ V\xAD"
    "NTAGE G\x92"
    "M\xEE"
    "S +";
inline constexpr std::string_view kBoxTop =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
inline constexpr std::string_view kBoxMiddle =
    "\xCC"
    "TVG Ifomation system\xB9";
inline constexpr std::string_view kBoxBottom =
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";

// Rows 6 to 15; rows 1 to 5 are the logo.
inline constexpr std::array<ScreenRow, 10> kRowsBelowLogo{{
    {32, kRow6},
    {34, kRow7},
    {0, ""},
    {30, kBoxTop},
    {30, kBoxMiddle},
    {30, kBoxBottom},
    {32, "Coded by zZPyRoZz"},
    {29, "1 - Learn more about TVG"},
    {32, "2 - Apply for TVG"},
    {37, "3 - Quit"},
}};

inline constexpr ScreenRow kPrompt{32, "Please Choose One"};
inline constexpr ScreenRow kComplaint{29, "Invalid Choice!! 1 or 2!!"};

}  // namespace tvg::menu_texts
