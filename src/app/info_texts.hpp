// The group information screen: its 24 rows and its closing prompt.
#pragma once

#include <array>
#include <string_view>

#include "app/screen_rows.hpp"

namespace tvg::info_texts {

// Row 14 is "E-Mail: " followed by the group's contact address, a build setting.
inline constexpr int kEmailRow = 14;
// Ends in a space because the address is appended directly when the row is printed.
inline constexpr std::string_view kEmailLabel = "E-Mail: ";

// kEmailRow counts these rows from 1, so adding or removing one above the label means changing
// that number too; otherwise the address lands on another row. In the titles a space or a letter
// beyond F follows each \x escape: a hex digit there would be read as part of it.
inline constexpr std::array<ScreenRow, 24> kRows{{
    {2, "T R \x92 N S P O R T E R S    o\x9F    V \xAD N T A G E"},
    {40, "G A M \x90 S"},
    {0, ""},
    {0, ""},
    {16, "[-S-e-n-i-o-r--S-t-a-f-f-]"},
    {5, "[-] ZeNiTH: Founder/Courier/Supplier/Scrubby Coder"},
    {7, "[-] Voidwalking Duke: Supplier/Gfx"},
    {9, "[-] tELNeT: Courier"},
    {11, "[-] JinxBot: Courier/Supplier"},
    {13, "[-] ZzPyRozZ: Supplier/Coder/Packager/Binary Gfx"},
    {0, ""},
    {14, "Where to find -={TVG}=-"},
    {16, "IRC: #tapeshed and #TVG"},
    {18, kEmailLabel},
    {0, ""},
    {6, "The latest -={TVG}=- releases are always available in"},
    {21, "#tapeshed and #TVG"},
    {0, ""},
    {8, "Sorry dudes, there hasn't really been a release from us in a while,"},
    {0, "because the groups been going through some changes, mainly because most of"},
    {0, "the newly attained members have been total bums, and have been dropped, as"},
    {0, "you can see by the updated roster above...."},
    {8,
     "If you plan to apply for TVG, at least plan to do group, cause I'm sick of people applying just for "
     "the hell of it when they"},
    {0, "can't do shit. (No offense to the people who can.)"},
}};

// The number read here is dropped, and the menu is then drawn afresh.
inline constexpr std::string_view kPrompt = "Press Any Key to Return to The Main Menu";

}  // namespace tvg::info_texts
