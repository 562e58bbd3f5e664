/*
 * Checks how the program's arguments become an action, an exit code, option values and a text to
 * print. The tests go through Parse, which hands ParseCommandLine the arguments and a callback
 * that supplies the data folders, so no test depends on the folders of the machine it runs on. One
 * table covers which combinations run, report or are refused; later tests look at the values, the
 * wording of refusals and the help. ChooseFrontEnd is tested apart, with the terminal state passed
 * in as plain flags, so the result does not depend on how the tests are started.
 */
#include "shell/command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dk {
namespace {

using Action = CommandLine::Action;
using FrontEnd = CommandLine::FrontEnd;

// The arguments are views, so their strings must outlive the call; the tests pass literals. The
// lambda spells out its return type because a deduced one would drop the reference and copy the
// vector. The default for dirs is a temporary that lives until the end of the full expression
// calling Parse.
CommandLine Parse(std::vector<std::string_view> args, const std::vector<std::string>& dirs = {}) {
  return ParseCommandLine(args, [&dirs]() -> const std::vector<std::string>& { return dirs; });
}

// The order of the arguments does not decide a conflict: both orders of --window and --terminal
// are refused, while repeating --window is accepted. A target rate of 99999999999 does not fit in
// 32 bits and has to be refused, not wrapped into range.
TEST(CommandLine, ActionsAndExitCodes) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    int exit_code;
    // Compared only in rows whose action is Run. In a row such as --window with --help the value
    // has no effect on the result.
    FrontEnd front_end = FrontEnd::kAuto;
  } cases[] = {
      {{}, Action::Run, 0},
      {{"--help"}, Action::Help, 0},
      {{"--version"}, Action::Version, 0},
      {{"--version", "--help"}, Action::Help, 0},
      {{"--help", "--help"}, Action::Help, 0},
      {{"--window"}, Action::Run, 0, FrontEnd::kWindow},
      {{"--terminal"}, Action::Run, 0, FrontEnd::kTerminal},
      {{"--window", "--window"}, Action::Run, 0, FrontEnd::kWindow},
      {{"--window", "--help"}, Action::Help, 0, FrontEnd::kAuto},
      // The two front ends at once is a contradiction, not a last-one-wins.
      {{"--window", "--terminal"}, Action::Refuse, 2},
      {{"--terminal", "--window"}, Action::Refuse, 2},
      // Anything else is refused, even beside --help.
      {{"BT.DAT"}, Action::Refuse, 2},
      {{"-h"}, Action::Refuse, 2},
      {{"--help=all"}, Action::Refuse, 2},
      {{"--"}, Action::Refuse, 2},
      {{""}, Action::Refuse, 2},
      {{"--help", "x"}, Action::Refuse, 2},
      {{"--vers"}, Action::Refuse, 2},
      {{"--win"}, Action::Refuse, 2},
      {{"--window=yes"}, Action::Refuse, 2},
      {{"--progress"}, Action::Progress, 0},
      {{"--progress", "--csv"}, Action::Progress, 0},
      {{"--csv", "--progress", "--progress-db", "p.sqlite"}, Action::Progress, 0},
      {{"--no-progress"}, Action::Run, 0},
      {{"--progress-db", "p.sqlite"}, Action::Run, 0},
      {{"--progress-db=p.sqlite"}, Action::Run, 0},
      {{"--help", "--progress"}, Action::Help, 0},
      {{"--progress-db"}, Action::Refuse, 2},
      {{"--progress-db="}, Action::Refuse, 2},
      {{"--progress-db", ""}, Action::Refuse, 2},
      {{"--csv"}, Action::Refuse, 2},
      {{"--no-progress", "--progress"}, Action::Refuse, 2},
      {{"--no-progress", "--progress-db", "p.sqlite"}, Action::Refuse, 2},
      {{"--progress", "x"}, Action::Refuse, 2},
      {{"--window", "--no-progress"}, Action::Run, 0, FrontEnd::kWindow},
      {{"--progress-db", "p.sqlite", "--terminal"}, Action::Run, 0, FrontEnd::kTerminal},
      // The results report runs in neither.
      {{"--progress", "--window"}, Action::Refuse, 2},
      {{"--terminal", "--progress"}, Action::Refuse, 2},
      // The weak-key drill, its language and the target rate.
      {{"--weak-keys"}, Action::WeakKeys, 0},
      {{"--weak-keys", "--hebrew"}, Action::WeakKeys, 0},
      {{"--english", "--weak-keys", "--window"}, Action::WeakKeys, 0},
      {{"--weak-keys", "--target-rate", "150"}, Action::WeakKeys, 0},
      {{"--hebrew"}, Action::Refuse, 2},
      {{"--weak-keys", "--hebrew", "--english"}, Action::Refuse, 2},
      {{"--weak-keys", "--progress"}, Action::Refuse, 2},
      {{"--weak-keys", "--no-progress"}, Action::Refuse, 2},
      {{"--progress", "--target-rate=80"}, Action::Progress, 0},
      {{"--target-rate", "0"}, Action::Refuse, 2},
      {{"--target-rate", "1001"}, Action::Refuse, 2},
      {{"--target-rate", "-5"}, Action::Refuse, 2},
      {{"--target-rate", "12x"}, Action::Refuse, 2},
      {{"--target-rate", "99999999999"}, Action::Refuse, 2},
      {{"--target-rate"}, Action::Refuse, 2},
      {{"--progress", "--csv", "--keys"}, Action::Progress, 0},
      {{"--progress", "--keys"}, Action::Refuse, 2},
      {{"--visual-bell"}, Action::Run, 0},
      {{"--visual-bell", "--progress"}, Action::Refuse, 2},
      // A file name that looks like an option is a forgotten name.
      {{"--progress-db", "--progress"}, Action::Refuse, 2},
      {{"--progress-db=--progress"}, Action::Run, 0},
  };
  for (const Case& c : cases) {
    // Brackets make the argument boundaries visible in a failure: one empty argument shows as [],
    // no arguments as nothing at all.
    std::string shown;
    for (auto a : c.args) shown += "[" + std::string(a) + "]";
    SCOPED_TRACE(shown);
    CommandLine cl = Parse(c.args);
    EXPECT_EQ(cl.action, c.action);
    EXPECT_EQ(cl.exit_code, c.exit_code);
    // Only a plain run is expected to have no text; the wording for help, version and some
    // refusals is checked in the tests below.
    if (c.action == Action::Run) {
      EXPECT_EQ(cl.text, "");
      EXPECT_EQ(cl.front_end, c.front_end);
    }
  }
}

// Covers the values behind the actions, each with its default: recording on, no file name, no CSV,
// a target rate of 100 and the language kRecent.
TEST(CommandLine, ProgressOptionsSayWhereAndWhatToRecord) {
  CommandLine cl = Parse({});
  EXPECT_TRUE(cl.record);
  EXPECT_EQ(cl.progress_db, "");
  EXPECT_FALSE(cl.csv);
  cl = Parse({"--no-progress"});
  EXPECT_FALSE(cl.record);
  // A name that looks like an option is taken only in the --progress-db= form.
  cl = Parse({"--progress-db=--weird name", "--progress", "--csv"});
  // Everything after the first equals sign is the name, so its leading dashes and its space
  // survive, and the options after it are still read.
  EXPECT_EQ(cl.progress_db, "--weird name");
  EXPECT_TRUE(cl.csv);
  // The separate form refuses a name that looks like an option, since the name was probably left
  // out. The message must quote the argument and give the form that does accept it.
  EXPECT_EQ(Parse({"--progress-db", "--progress"}).text,
            "daktilorama: --progress-db needs a file name, not '--progress' (for a file of that "
            "name: --progress-db=--progress) (see daktilorama --help)\n");
  cl = Parse({"--weak-keys", "--english", "--target-rate", "120", "--progress-db", "p.sqlite"});
  EXPECT_EQ(cl.language, CommandLine::Language::kEnglish);
  EXPECT_EQ(cl.target_rate, 120);
  EXPECT_EQ(cl.progress_db, "p.sqlite");
  EXPECT_EQ(Parse({}).target_rate, 100);
  EXPECT_EQ(Parse({"--weak-keys"}).language, CommandLine::Language::kRecent);
  EXPECT_TRUE(Parse({"--visual-bell"}).visual_bell);
  EXPECT_TRUE(Parse({"--progress", "--csv", "--keys"}).keys);
  EXPECT_EQ(Parse({"--progress-db=/x/p.sqlite"}).progress_db, "/x/p.sqlite");
  // A refusal names the problem in one line.
  cl = Parse({"--csv"});
  EXPECT_EQ(cl.text, "daktilorama: --csv goes with --progress (see daktilorama --help)\n");
  cl = Parse({"--progress-db"});
  EXPECT_EQ(cl.text, "daktilorama: --progress-db needs a file name (see daktilorama --help)\n");
}

TEST(CommandLine, RefusalIsOneLineNamingTheArgumentWithControlsEscaped) {
  CommandLine cl = Parse({"-x"});
  // The first line break being the last character means there is exactly one. An empty text would
  // pass too, as npos equals size() - 1 when the size is 0; the next check rules that out.
  EXPECT_EQ(cl.text.find('\n'), cl.text.size() - 1) << cl.text;
  EXPECT_NE(cl.text.find("'-x'"), std::string::npos) << cl.text;
  EXPECT_NE(cl.text.find("--help"), std::string::npos) << cl.text;

  // An escape sequence or a line break in the argument reaches the terminal as text.
  cl = Parse({"\x1b]0;owned\x07\nsecond"});
  EXPECT_EQ(cl.text.find('\x1b'), std::string::npos);
  EXPECT_EQ(cl.text.find('\x07'), std::string::npos);
  EXPECT_EQ(cl.text.find('\n'), cl.text.size() - 1) << cl.text;
  // Each control byte becomes a backslash, an x and two lower-case hex digits: the line break,
  // byte 10, reads \x0a. The printable characters between them stay as they are.
  EXPECT_NE(cl.text.find("\\x1b]0;owned\\x07\\x0asecond"), std::string::npos) << cl.text;
}

TEST(CommandLine, AutoRunsInTheTerminalOnlyWhenInputAndOutputAreTerminals) {
  struct Case {
    FrontEnd asked;
    bool in_tty, out_tty;
    FrontEnd runs;
  } cases[] = {
      {FrontEnd::kAuto, true, true, FrontEnd::kTerminal},
      // Started from a desktop menu or a file manager, or with a redirection.
      {FrontEnd::kAuto, false, false, FrontEnd::kWindow},
      {FrontEnd::kAuto, true, false, FrontEnd::kWindow},
      {FrontEnd::kAuto, false, true, FrontEnd::kWindow},
      // An explicit choice is kept whatever the descriptors are.
      {FrontEnd::kTerminal, false, false, FrontEnd::kTerminal},
      {FrontEnd::kWindow, true, true, FrontEnd::kWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.asked) << c.in_tty << c.out_tty);
    // For kAuto a single redirected descriptor is enough to choose the window: input true with
    // output false gives kWindow.
    EXPECT_EQ(ChooseFrontEnd(c.asked, c.in_tty, c.out_tty), c.runs);
  }
}

TEST(CommandLine, VersionIsTheBuiltVersion) {
  CommandLine cl = Parse({"--version"});
  EXPECT_EQ(cl.text, "Daktilorama " + std::string(Version()) + "\n");
  // The comparison above has Version() on both sides, so it would hold for a placeholder as well.
  // This check and the next make sure a real version was built in.
  EXPECT_NE(Version(), "unknown");
  EXPECT_FALSE(Version().empty());
}

TEST(CommandLine, HelpNamesTheOptionsAndTheDataFoldersThatExist) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() /
                  ("dk-cl-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(root / "share" / "daktilorama");
  // bin has to exist for the path through bin/.. below to resolve. bin/data is deliberately not
  // made: it is the missing folder of the list.
  fs::create_directories(root / "bin");
  // canonical() throws for a path that does not exist, so the folders are made first. It also
  // resolves symbolic links in the temporary folder's path, giving the form the help is expected
  // to print.
  std::string share = fs::canonical(root / "share" / "daktilorama").string();
  // The same folder reached two ways is named once; a missing one not at all.
  CommandLine cl =
      Parse({"--help"}, {(root / "bin" / "data").string(),
                         (root / "bin" / ".." / "share" / "daktilorama").string(), share});
  EXPECT_NE(cl.text.find("Usage: daktilorama [--window | --terminal]"), std::string::npos)
      << cl.text;
  // The space after --progress matters: without it the search would also be satisfied by
  // --progress-db.
  for (const char* option : {"--window", "--terminal", "--help", "--version", "--progress ",
                             "--csv", "--no-progress", "--progress-db FILE"})
    EXPECT_NE(cl.text.find(option), std::string::npos) << option;
  EXPECT_NE(cl.text.find("daktilorama(6)"), std::string::npos);
  std::size_t at = cl.text.find(share);
  // Must stop the test here: with at equal to npos, at + 1 would wrap to 0 and the check for a
  // second mention would prove nothing.
  ASSERT_NE(at, std::string::npos) << cl.text;
  EXPECT_EQ(cl.text.find(share, at + 1), std::string::npos) << "named twice:\n" << cl.text;
  EXPECT_EQ(cl.text.find("bin/data"), std::string::npos) << cl.text;
  // The spelling with .. comes before the plain one in the list, so printing the first spelling
  // met, unresolved, would fail here.
  EXPECT_EQ(cl.text.find("/../"), std::string::npos) << cl.text;

  // With no existing folder at all the help says so instead of leaving an empty list.
  cl = Parse({"--help"}, {(root / "nowhere").string()});
  EXPECT_NE(cl.text.find("none was found"), std::string::npos) << cl.text;
  fs::remove_all(root);
}

}  // namespace
}  // namespace dk
