// Names that are not UTF-8: the escape between core and page, and every file command on such names as the
// page sends them back (bytes 0x80 and 0xFF, and a cut multi-byte sequence).
#include "common/name_escape.h"

#include <gtest/gtest.h>

#include <random>

#include "base/utf8.h"
#include "support/file_command_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(NameEscape, EscapesExactlyTheBytesThatAreNotUtf8AndComesBack) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain caf\xC3\xA9 \xF0\x9F\x98\x80", "plain caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\x80", "a\xF4\x8F\xBE\x80"},
      {"\xFF", "\xF4\x8F\xBF\xBF"},
      {"cut\xE2\x82", "cut\xF4\x8F\xBF\xA2\xF4\x8F\xBE\x82"},
      {"\xE2\x82x", "\xF4\x8F\xBF\xA2\xF4\x8F\xBE\x82x"},
      // an escape character in a real name is escaped byte by byte, so it cannot be taken for one
      {"\xF4\x8F\xBE\x80", "\xF4\x8F\xBF\xB4\xF4\x8F\xBE\x8F\xF4\x8F\xBE\xBE\xF4\x8F\xBE\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_name(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(unescape_name(c.text), c.bytes) << c.bytes;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<std::size_t>(round % 12), '\0');
    for (char& b : bytes) b = static_cast<char>(byte(random) % 3 == 0 ? 0xF4 : byte(random));
    const std::string text = escape_name(bytes);
    ASSERT_TRUE(dorvex::is_valid_utf8(text));
    ASSERT_EQ(unescape_name(text), bytes);
  }
}

class OddNames : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    call("fs_info", Json::object());  // fs_abs answers from the drives the page has listed
    write_text(dir.path() / "a\x80", "eighty");
    write_text(dir.path() / "b\xFF", "ff");
    write_text(dir.path() / "c\xE2\x82", "cut");
    fs::create_directory(dir.path() / "d\xFF");
    write_text(dir.path() / "d\xFF" / "inside", "in");
  }

  // The location of `name` in the temporary folder as the page sends it: with the names it was given.
  Json at(const std::string& name) const {
    Json path = below();
    for (const auto& part : fs::path(name)) path.push_back(escape_name(part.string()));
    return path;
  }

  std::vector<std::string> names_on_disk() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OddNames, AreListedEscapedAndEveryFileCommandWorksOnThem) {
  const Reply listed = call("fs_list", {{"drive", "C"}, {"path", below()}});
  ASSERT_TRUE(listed.ok()) << error_of(listed);
  std::vector<std::string> names;
  for (const Json& name : listed.json().at("names")) names.push_back(name.get<std::string>());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{escape_name("a\x80"), escape_name("b\xFF"), escape_name("c\xE2\x82"),
                                             escape_name("d\xFF")}));

  EXPECT_EQ(call("fs_stat", {{"drive", "C"}, {"path", at("b\xFF")}}).json()["size"], 2);
  EXPECT_EQ(call("fs_read", {{"drive", "C"}, {"path", at("a\x80")}}).body_text(), "eighty");
  const Reply inside = call("fs_list", {{"drive", "C"}, {"path", at("d\xFF")}});
  ASSERT_TRUE(inside.ok()) << error_of(inside);
  EXPECT_EQ(inside.json()["names"], Json::array({"inside"}));
  EXPECT_EQ(call("fs_abs", {{"drive", "C"}, {"path", at("d\xFF/inside")}}).json(),
            escape_name((dir.path() / "d\xFF" / "inside").string()));

  EXPECT_EQ(error_of(call("fs_rename", {{"fd", "C"}, {"fp", at("b\xFF")}, {"td", "C"}, {"tp", at("b\xFF\xFE")}})),
            "<ok: true>");
  EXPECT_EQ(error_of(call("fs_copy", {{"fd", "C"}, {"fp", at("a\x80")}, {"td", "C"}, {"tp", at("copy\x80")},
                                      {"op", 3}, {"progress", {{"__channel__", 1}}}})),
            "<ok: null>");
  EXPECT_EQ(error_of(call("fs_mkdir", {{"drive", "C"}, {"path", at("new\xC3")}})), "<ok: null>");
  EXPECT_EQ(error_of(call("fs_remove", {{"drive", "C"}, {"path", at("c\xE2\x82")}, {"trash", false}})), "<ok: null>");
  EXPECT_EQ(error_of(call("fs_remove", {{"drive", "C"}, {"path", at("d\xFF")}, {"trash", false}})), "<ok: null>");
  EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"a\x80", "b\xFF\xFE", "copy\x80", "new\xC3"}));
  EXPECT_EQ(read_text(dir.path() / "copy\x80"), "eighty");
}

}  // namespace
}  // namespace qv
