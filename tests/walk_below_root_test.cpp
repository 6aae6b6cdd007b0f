// The items of a walk (a copy, a move, a pack) as the page names them: a location whose first components are the
// folder the user chose (`root`, `fr`, `tr`) and whose further ones are opened below it. Another local user owns a
// shared folder that the walk lists; between the listing and the commands on its items, they swap a listed folder
// for a link to a folder of ours. No command then reads, lists, copies, writes or deletes through that link: each
// names the swap instead (folderReplaced). A link the listing shows as the item itself is still copied as a link,
// and read only where the page says the walk listed it so.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "platform/gio_trash.h"
#include "support/file_command_test.h"
#include "support/private_folders.h"
#include "support/other_user.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "ours alone";
constexpr const char* kReplaced = R"({"kind":"folderReplaced"})";

class WalkBelowRoot : public testing::FileCommandTest {
 protected:
  void SetUp() override {
    // A folder every user may write into, as a shared one is; ours is closed to others.
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directories(dir.path() / "private");
    fs::permissions(dir.path() / "private", fs::perms::owner_all);
    write_text(dir.path() / "private" / "notes.txt", kSecret);
    as_other_user([this] {
      fs::create_directories(dir.path() / "share" / "msrc" / "sub");
      std::ofstream(dir.path() / "share" / "msrc" / "sub" / "notes.txt") << "theirs";
      fs::create_directories(dir.path() / "share" / "q");
      fs::permissions(dir.path() / "share", fs::perms::all);
      fs::permissions(dir.path() / "share" / "q", fs::perms::all);
    });
  }

  // Runs `work` as another user where this test may switch users, else as itself: what matters is the moment.
  static void as_other_user(const std::function<void()>& work) {
    if (!testing::can_switch_users()) {
      work();
      return;
    }
    ASSERT_EQ(testing::as_user(testing::kNobody, [&] {
      work();
      return std::string("ok");
    }), "ok");
  }

  // The other user puts a link to our private folder in place of `folder` (below the share).
  void swap_for_link(const fs::path& folder) {
    as_other_user([&] {
      const fs::path path = dir.path() / "share" / folder;
      fs::rename(path, path.parent_path() / "was-here");
      fs::create_directory_symlink(dir.path() / "private", path);
    });
  }

  // The location of `below` in the share, with the share as the walk's root.
  Json in_share(const fs::path& below, const char* drive_key = "drive", const char* path_key = "path",
                const char* root_key = "root") const {
    Json path = components_of(dir.path() / "share");
    const std::size_t root = path.size();
    for (const auto& part : below) path.push_back(part.string());
    return {{drive_key, "C"}, {path_key, path}, {root_key, root}};
  }

  Reply copy(const fs::path& from, const fs::path& to) {
    Json args = in_share(from, "fd", "fp", "fr");
    args.update(in_share(to, "td", "tp", "tr"));
    args["op"] = 3;
    args["progress"] = {{"__channel__", 3}};
    return call("fs_copy", args);
  }

  Reply write(const fs::path& to, const std::string& data, bool append = false, bool last = true) {
    Json header = in_share(to);
    header.update({{"tag", "w1"}, {"append", append}, {"last", last}, {"mtime", 0}});
    return harness.wait_reply(
        harness.send("fs_write", data, "application/octet-stream",
                     {{"x-tbrx", testing::uri_component(json_text(header))}}));
  }

  Reply read(const fs::path& item, bool listed_as_link = false) {
    Json args = in_share(item);
    if (listed_as_link) args["link"] = true;
    return testing::collect_stream(call("fs_read", args));
  }
};

TEST_F(WalkBelowRoot, AFolderSwappedForALinkAfterTheListingIsNeverWalkedThrough) {
  ASSERT_TRUE(call("fs_list", in_share("msrc")).ok());
  ASSERT_TRUE(call("fs_list", in_share("msrc/sub")).ok());
  swap_for_link("msrc/sub");

  EXPECT_EQ(error_of(copy("msrc/sub/notes.txt", "q/msrc/sub/notes.txt")), kReplaced);
  EXPECT_EQ(error_of(read("msrc/sub/notes.txt")), kReplaced);
  EXPECT_EQ(error_of(read("msrc/sub/notes.txt", true)), kReplaced);
  EXPECT_EQ(error_of(call("fs_list", in_share("msrc/sub"))), kReplaced);
  EXPECT_EQ(error_of(call("fs_stat", in_share("msrc/sub/notes.txt"))), kReplaced);
  Json remove = in_share("msrc/sub/notes.txt");
  remove["trash"] = false;
  EXPECT_EQ(error_of(call("fs_remove", remove)), kReplaced);

  EXPECT_EQ(read_text(dir.path() / "private" / "notes.txt"), kSecret);
  EXPECT_FALSE(fs::exists(dir.path() / "share" / "q" / "msrc" / "sub" / "notes.txt"));
  // The walk's own entries still go as before, through the root as navigated.
  EXPECT_EQ(error_of(copy("msrc", "q/msrc")), R"({"kind":"isFolder"})");
}

TEST_F(WalkBelowRoot, AWriteNeverGoesThroughALinkBelowItsDestination) {
  // An earlier entry (or zip) left the link `d` in the destination; later ones go below `d`.
  as_other_user([this] { fs::create_directory_symlink(dir.path() / "private", dir.path() / "share" / "q" / "d"); });
  EXPECT_EQ(error_of(write("q/d/pwned.txt", "pwned")), kReplaced);
  EXPECT_EQ(error_of(write("q/d/new/pwned.txt", "pwned")), kReplaced);
  EXPECT_EQ(error_of(call("fs_mkdir", in_share("q/d/made"))), kReplaced);
  EXPECT_EQ(error_of(copy("msrc/sub/notes.txt", "q/d/notes.txt")), kReplaced);
  std::vector<std::string> ours;
  for (const auto& entry : fs::directory_iterator(dir.path() / "private")) ours.push_back(entry.path().filename());
  EXPECT_EQ(ours, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(read_text(dir.path() / "private" / "notes.txt"), kSecret);

  // Folders that are missing are made on the way, one by one; a file in the way of one is named as the link is.
  EXPECT_EQ(error_of(write("q/new/deeper/file.txt", "fine")), "<ok: null>");
  EXPECT_EQ(read_text(dir.path() / "share" / "q" / "new" / "deeper" / "file.txt"), "fine");
  EXPECT_EQ(error_of(write("q/new/deeper/file.txt/x", "no")), kReplaced);

  // A write in pieces finds its part file again, whatever descriptors the later pieces go through: another file
  // takes the lowest free descriptor number between the pieces.
  dorvex::UniqueFd other;
  for (const std::string_view piece : {"one, ", "two, ", "three"}) {
    const bool first = piece == "one, ";
    ASSERT_EQ(error_of(write("q/new/deeper/pieces.txt", std::string(piece), !first, piece == "three")), "<ok: null>");
    if (first) other.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
  EXPECT_EQ(read_text(dir.path() / "share" / "q" / "new" / "deeper" / "pieces.txt"), "one, two, three");
}

TEST_F(WalkBelowRoot, ALinkAtTheItemsOwnNameIsAnEntryOfItsOwn) {
  // A link listed as the item: copied as a link, read through only where the walk listed it so.
  const fs::path sub = dir.path() / "share" / "msrc" / "sub";
  as_other_user([&] { fs::create_symlink(sub / "notes.txt", sub / "link"); });
  EXPECT_EQ(error_of(copy("msrc/sub/link", "q/link")), "<ok: null>");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "share" / "q" / "link"));
  EXPECT_EQ(error_of(read("msrc/sub/link")), R"({"kind":"accessDenied"})");
  EXPECT_EQ(error_of(read("msrc/sub/link", true)), "<ok: theirs>");

  // A link in the destination whose name a file takes is replaced itself, never written through.
  as_other_user([this] {
    fs::create_directory(dir.path() / "share" / "q" / "box");
    fs::create_symlink(dir.path() / "private" / "notes.txt", dir.path() / "share" / "q" / "box" / "notes.txt");
  });
  EXPECT_EQ(error_of(write("q/box/notes.txt", "new")), "<ok: null>");
  EXPECT_EQ(error_of(copy("msrc/sub/notes.txt", "q/box/copied.txt")), "<ok: null>");
  as_other_user([this] {
    fs::create_symlink(dir.path() / "private" / "notes.txt", dir.path() / "share" / "q" / "box" / "over.txt");
  });
  EXPECT_EQ(error_of(copy("msrc/sub/notes.txt", "q/box/over.txt")), "<ok: null>");
  EXPECT_EQ(read_text(dir.path() / "private" / "notes.txt"), kSecret);
  EXPECT_FALSE(fs::is_symlink(dir.path() / "share" / "q" / "box" / "notes.txt"));
  EXPECT_EQ(read_text(dir.path() / "share" / "q" / "box" / "notes.txt"), "new");
  EXPECT_EQ(read_text(dir.path() / "share" / "q" / "box" / "over.txt"), "theirs");
}

// The trash takes a path, not a descriptor: the path of the folder the walk opened must lead to that folder right
// before and right after the trash has it, and the item must have left it. Here the other user swaps the folder for
// a link while the trash runs: what the trash then took is named as the swap, never reported as done.
TEST_F(WalkBelowRoot, TheTrashIsToldOfAFolderSwappedForALinkWhileItRuns) {
  as_other_user([this] { std::ofstream(dir.path() / "share" / "msrc" / "gone.txt") << "theirs"; });
  harness.platform.trash_with = [](const std::string& path) { return gio_move_to_trash(path); };
  Json remove = in_share("msrc/gone.txt");
  remove["trash"] = true;
  EXPECT_EQ(error_of(call("fs_remove", remove)), "<ok: null>");
  EXPECT_FALSE(fs::exists(dir.path() / "share" / "msrc" / "gone.txt"));
  EXPECT_TRUE(fs::exists(testing::private_trash_folder() / "files" / "gone.txt"));

  harness.platform.trash_with = [this](const std::string& path) {
    swap_for_link("msrc/sub");
    return gio_move_to_trash(path);
  };
  remove = in_share("msrc/sub/notes.txt");
  remove["trash"] = true;
  EXPECT_EQ(error_of(call("fs_remove", remove)), kReplaced);
  // The folder the walk opened still holds its item.
  EXPECT_EQ(read_text(dir.path() / "share" / "msrc" / "was-here" / "notes.txt"), "theirs");
}

TEST_F(WalkBelowRoot, ARootLongerThanThePathIsRefused) {
  Json args = in_share("msrc");
  args["root"] = args["path"].size() + 1;
  EXPECT_EQ(error_of(call("fs_list", args)), R"({"kind":"invalidPath"})");
}

}  // namespace
}  // namespace qv
