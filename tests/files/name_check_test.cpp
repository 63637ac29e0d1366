// The name check and the device-name test, as tables of names.
#include "files/name_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "base/errors.hpp"

namespace tvg {
namespace {

// A complete path, or the run-time error the name raises.
using Outcome = std::variant<std::string, int>;

Outcome check(std::string_view name) {
  try {
    return complete_path(name);
  } catch (const RuntimeError& error) {
    return error.number;
  }
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct NameCase {
  std::string name;
  Outcome expected;
};

TEST(NameCheck, TurnsNamesIntoCompletePathsOrErrors) {
  const std::string deep = repeat("ABCDEFGH\\", 13);  // "C:\" + this = 120 characters
  const NameCase cases[] = {
      // Upper-casing, drive and root.
      {"TVG.APP", std::string("C:\\TVG.APP")},
      {"tvg.app", std::string("C:\\TVG.APP")},
      {"c:tvg.app", std::string("C:\\TVG.APP")},
      {"C:\\TVG.APP", std::string("C:\\TVG.APP")},
      {"\\tvg.app", std::string("C:\\TVG.APP")},
      {"/tvg.app", std::string("C:/TVG.APP")},
      {"C:", std::string("C:\\")},
      {"dir\\sub/f.txt", std::string("C:\\DIR\\SUB/F.TXT")},
      {"\x82t\xe9.app", std::string("C:\\\x82T\xe9.APP")},  // only a-z change
      {"D:TVG.APP", 68},                                    // D: has no current directory
      {"d:x", 68},
      {"D:\\TVG.APP", std::string("D:\\TVG.APP")},  // refused when it is opened
      // One and two dots.
      {".\\TVG.APP", std::string("C:\\TVG.APP")},
      {"DIR\\.\\F", std::string("C:\\DIR\\F")},
      {"DIR\\..\\F", std::string("C:\\F")},
      {"A\\B\\..\\..\\F", std::string("C:\\F")},
      {"A/./B/../F", std::string("C:\\A/F")},
      {"..\\F", 64},
      {"\\..", 64},
      {"A\\..\\..\\F", 64},
      {"...", 64},
      {".A", 64},
      {"..A", 64},
      {"A\\.B", 64},
      // The 8.3 rules.
      {"ABCDEFGH", std::string("C:\\ABCDEFGH")},
      {"ABCDEFGHIJKL", std::string("C:\\ABCDEFGH.IJK")},
      {"A.BCDE", std::string("C:\\A.BCD")},
      {"A.BCDEFGHIJ", std::string("C:\\A.BCD")},
      {"DIRECTORYNAME\\F", std::string("C:\\DIRECTOR.YNA\\F")},
      {"A.B.C", 64},
      {"ABCDEFGHI.TXT", 64},  // the inserted dot was the first
      {"A.BCDE.F", 64},       // a dropped character does not forgive a second dot
      {"A.BCD|", 64},         // nor a forbidden byte
      {"TVG.", std::string("C:\\TVG.")},
      // Wildcards pass here; open_for_append refuses them in the last component.
      {"A*.?", std::string("C:\\A*.?")},
      // The length limit.
      {deep + "ABCDEFGH.", "C:\\" + deep + "ABCDEFGH."},  // 129 characters
      {deep + "ABCDEFGH.I", 64},                          // 130
      {deep + "..\\X.Y", "C:\\" + repeat("ABCDEFGH\\", 12) + "X.Y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(c.name), c.expected) << "name: " << c.name;
  }
}

TEST(NameCheck, RefusesForbiddenBytesAnywhereInAComponent) {
  std::string forbidden = "\"+,:;<=>[]|";
  for (char control = 1; control < 0x20; ++control) forbidden += control;
  for (char byte : forbidden) {
    for (const std::string& name : {std::string(1, byte) + "A", "AB" + std::string(1, byte) + ".TXT",
                                    "DIR\\A.T" + std::string(1, byte)}) {
      EXPECT_EQ(check(name), Outcome(64)) << "byte 0x" << std::hex << int(static_cast<unsigned char>(byte));
    }
  }
}

TEST(NameCheck, KnowsDeviceNamesByTheirFirstFiveCharacters) {
  for (const char* name : {"KYBD:", "SCRN:", "CONS:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:", "PIPE:",
                           "lpt1:", "Lpt1:anything at all"}) {
    EXPECT_TRUE(is_device_name(name)) << name;
  }
  for (const char* name : {"LPT1", "LPT4:", "CON:", "LPT1X:", "XLPT1:", "TVG.APP", ""}) {
    EXPECT_FALSE(is_device_name(name)) << name;
  }
}

TEST(NameCheck, FindsWildcardsOnlyInTheLastComponent) {
  EXPECT_TRUE(last_component_has_wildcard("C:\\TVG.*"));
  EXPECT_TRUE(last_component_has_wildcard("C:\\DIR/T?G"));
  EXPECT_FALSE(last_component_has_wildcard("C:\\D*R\\TVG.APP"));
  EXPECT_FALSE(last_component_has_wildcard("C:/D?R/TVG.APP"));
}

}  // namespace
}  // namespace tvg
