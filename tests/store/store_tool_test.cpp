// marvane-tool store import|send, results and qc as processes, on SQLite stores in the
// test's own XDG folders, and with a configured PostgreSQL store that does not answer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "audit/audit_text.h"
#include "sequence_folder.h"
#include "store/sqlite_connection.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::ToolRun;

class StoreToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "SKIPPED: marvane-tool was not built";
    for (const char* v : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const fs::path p = folder.path() / v;
      fs::create_directories(p);
      ::setenv(v, p.c_str(), 1);
    }
    test::WriteSequenceFolder(folder.path() / "mon", test::DailyRows(1.0, {"River, 7"}));
    test::WriteSequenceFolder(folder.path() / "tue", test::DailyRows(1.02, {"Lake"}));
    test::WriteSequenceFolder(folder.path() / "wed", test::DailyRows(0.97, {"River, 8"}));
    io = folder.path() / "io";
    fs::create_directories(io);
  }
  ToolRun Tool(const std::vector<std::string>& args) { return RunTool(MARVANE_TOOL_PATH, args, io); }
  std::string Dir(const char* name) const { return (folder.path() / name).string(); }
  fs::path DefaultStore() const { return folder.path() / "XDG_DATA_HOME" / "marvane" / "results.sqlite"; }

  test::TempFolder folder;
  fs::path io;
};

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(StoreToolTest, ImportIsIdempotentAndTheDefaultStoreIsTheUsersAlone) {
  ToolRun r = Tool({"store", "import", Dir("mon"), Dir("tue")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 written, 0 already in the store, 0 queued\n");
  struct stat st {};
  ASSERT_EQ(::stat(DefaultStore().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  r = Tool({"store", "import", Dir("mon"), Dir("tue"), Dir("wed")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1 written, 2 already in the store, 0 queued\n");
  // A folder that is no sequence's is refused by name and not queued.
  r = Tool({"store", "import", Dir("io")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("results.csv"), std::string::npos) << r.err;
  r = Tool({"store", "send"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0 written, 0 already in the store, 0 queued\n");
}

TEST_F(StoreToolTest, ResultsAreWrittenAsCsvWithTheirSequenceInstrumentAndTime) {
  ASSERT_EQ(Tool({"store", "import", Dir("mon"), Dir("tue"), Dir("wed")}).exitCode, 0);
  ToolRun r = Tool({"results"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(std::string(kResultsHeader) + ",sequence,instrument,time\r\n")) << r.out;
  EXPECT_EQ(Lines(r.out), 1 + 18);
  r = Tool({"results", "--name", "river"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 3);
  EXPECT_NE(r.out.find("\r\n\"River, 7\",sample,6,2,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",mon,"), std::string::npos);
  r = Tool({"results", "--role", "check", "--flag", "recovery_fail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1);  // every check within 5 %
  r = Tool({"results", "--from", "2000-01-01", "--to", "2000-01-02"});
  EXPECT_EQ(Lines(r.out), 1);
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"results", "--role", "solvent"}, 2},
                         {{"results", "--from", "monday"}, 2},
                         {{"results", "--flag", "a;b"}, 2},
                         {{"results", "--name"}, 2},
                         {{"results", "file.csv"}, 2},
                         {{"results", "--bogus", "1"}, 2},
                         {{"results", "--store", "mysql-box"}, 2},
                         {{"results", "--help"}, 0}},
                        io);
}

TEST_F(StoreToolTest, QcWritesTheChartsPointsWithTheirVerdictsAndTheElectrodesHistory) {
  ASSERT_EQ(Tool({"store", "import", Dir("mon"), Dir("tue"), Dir("wed")}).exitCode, 0);
  ToolRun r = Tool({"qc", "Check 1e-4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(Lines(r.out), 4) << r.out;
  EXPECT_TRUE(r.out.starts_with("limits\t99.")) << r.out;
  EXPECT_NE(r.out.find("\t3\n"), std::string::npos) << r.out;  // from three results
  EXPECT_NE(r.out.find("\npoint\t"), std::string::npos);
  EXPECT_NE(r.out.find("\tmon\t5\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tin control\n"), std::string::npos) << r.out;
  EXPECT_EQ(Tool({"qc", "Check 1e-4", "--concentration", "1e-4"}).out, r.out);
  r = Tool({"qc", "Nothing"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no check standard named Nothing"), std::string::npos) << r.err;
  r = Tool({"qc", "--electrode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 3) << r.out;
  EXPECT_TRUE(r.out.starts_with("calibration\t")) << r.out;
  r = Tool({"qc", "--electrode", "--limit", "101"});
  EXPECT_NE(r.out.find("warning\tThe electrode's slope is falling: the last calibration's slope is"), std::string::npos)
      << r.out;
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"qc"}, 2},
                         {{"qc", "A", "B"}, 2},
                         {{"qc", "A", "--concentration", "-1"}, 2},
                         {{"qc", "--electrode", "A"}, 2},
                         {{"qc", "A", "--limit", "90"}, 2},
                         {{"qc", "--help"}, 0}},
                        io);
}

TEST_F(StoreToolTest, AStoreThatDoesNotAnswerQueuesTheImportUntilSendReachesOne) {
  const fs::path conf = folder.path() / "XDG_CONFIG_HOME" / "marvane" / "marvane.conf";
  fs::create_directories(conf.parent_path());
  std::ofstream(conf) << "[store]\nurl = host=" << (folder.path() / "nowhere").string() << " port=5 dbname=results\n";
  ToolRun r = Tool({"store", "import", Dir("mon")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "0 written, 0 already in the store, 1 queued\n");
  EXPECT_NE(r.err.find("The results store does not answer: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; the results are kept in the sequence folder and will be sent when it answers"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder.path() / "XDG_STATE_HOME" / "marvane" / "store-queue.json"));
  r = Tool({"store", "send"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "0 written, 0 already in the store, 1 queued\n");
  const std::string other = "sqlite:" + (folder.path() / "other.sqlite").string();
  r = Tool({"store", "send", "--store", other});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1 written, 0 already in the store, 0 queued\n");
  r = Tool({"results", "--store", other});
  EXPECT_EQ(Lines(r.out), 1 + 6);

  r = Tool({"results", "--store", "postgresql://lab:secret@db/results"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("holds a password"), std::string::npos) << r.err;
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"store"}, 2},
                         {{"store", "fetch"}, 2},
                         {{"store", "send", Dir("mon")}, 2},
                         {{"store", "import"}, 2},
                         {{"store", "--help"}, 0}},
                        io);
}

// Importing records each folder taken in and each sequence written; audit writes the
// trail as CSV, filtered; audit verify passes the whole trail and names an entry edited
// behind the store's back, with exit status 1.
TEST_F(StoreToolTest, TheAuditTrailIsWrittenAsCsvAndItsChainChecked) {
  ASSERT_EQ(Tool({"store", "import", Dir("mon"), Dir("tue")}).exitCode, 0);
  ToolRun r = Tool({"audit"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(std::string(kAuditCsvHeader) + "\r\n")) << r.out;
  EXPECT_EQ(Lines(r.out), 1 + 4) << r.out;
  EXPECT_NE(r.out.find("\r\n1,"), std::string::npos);
  EXPECT_NE(r.out.find(",imported,sequence," + Dir("mon") + ",sequence folder written before the store,"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(",sent,sequence," + Dir("tue") + ",to the results store "), std::string::npos) << r.out;
  // The imports stand before the sendings.
  EXPECT_LT(r.out.find(",imported,sequence," + Dir("tue")), r.out.find(",sent,sequence," + Dir("mon")));
  r = Tool({"audit", "--object", "TUE"});
  EXPECT_EQ(Lines(r.out), 1 + 2) << r.out;
  r = Tool({"audit", "--from", "2000-01-01", "--to", "2000-01-02"});
  EXPECT_EQ(Lines(r.out), 1);
  r = Tool({"audit", "verify"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("The audit trail is whole: 4 entries, head 4 ")) << r.out;
  {
    ConnectionOpen c = OpenSqliteConnection(DefaultStore());
    ASSERT_TRUE(c) << c.error;
    ASSERT_TRUE(c.connection->Execute("DROP TRIGGER audit_trail_no_update"));
    ASSERT_TRUE(c.connection->Execute("UPDATE audit_trail SET account = 'someone' WHERE seq = 2"));
  }
  r = Tool({"audit", "verify", "--store", "sqlite:" + DefaultStore().string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Entry 2 of the audit trail was edited: its fields do not give its hash.\n");
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"audit", "--from", "monday"}, 2},
                         {{"audit", "--object"}, 2},
                         {{"audit", "verify", "--object", "x"}, 2},
                         {{"audit", "check"}, 2},
                         {{"audit", "--store", "mysql-box"}, 2},
                         {{"audit", "--help"}, 0}},
                        io);
}

}  // namespace
}  // namespace marvane
