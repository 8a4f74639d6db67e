// The name service as a host meets it: the plug-in loaded through nexa, its objects sharing the
// process's one table. Each test works with names of its own, since the table outlives the
// objects (and the tests may share a process).
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nexa/bio.h>
#include <nexa/type_tables.h>

#include "tests/support/file_bytes.h"
#include "tests/nexa/service_test_support.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "utility/name_service.h"
#include "utility/network/domain_name_service_impl.h"
#include "utility/formats/table_file.h"

namespace {

using testsupport::read_all;
using testsupport::write_all;

namespace names = utility::name_service;
constexpr const char* kUid = names::uid;

// One component object, driven through its self table.
class NameService {
 public:
  NameService() {
    const bio_i made = _bio_create_by_uid_(kUid);
    self_ = made.vtbl;
    object_ = made.obj;
  }
  ~NameService() {
    if (object_) {
      nexa::object_slots::release.of(nexa::object_table_after(self_, names::slot_count))(object_);
    }
  }
  NameService(const NameService&) = delete;
  NameService& operator=(const NameService&) = delete;

  bool made() const { return object_ != nullptr; }
  void open(const std::filesystem::path& path) {
    const std::string text = path.string();
    names::open.of(self_)(object_, 0, text.c_str());
  }
  void request(const char* name) {
    names::request.of(self_)(object_, name);
  }
  // The buffer is filled with a marker first, so what lookup leaves in it shows.
  std::string lookup(const std::string& name) {
    char buffer[names::address_size];
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    names::lookup.of(self_)(object_, name.c_str(), buffer);
    return buffer;
  }
  void stop() { names::stop.of(self_)(object_); }

 private:
  vtbl_m* self_ = nullptr;
  void* object_ = nullptr;
};

class DomainNameService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(_bio_load_lib_("utility.dll"), nullptr);
    service = std::make_unique<NameService>();
    ASSERT_TRUE(service->made());
  }
  std::filesystem::path table(const char* name) const { return dir / name; }

  testsupport::TempDir dir;
  std::unique_ptr<NameService> service;
};

TEST_F(DomainNameService, LooksUpTheNamesOfATwoLineFile) {
  write_all(table("t.txt"), "dns1-camera1 192.168.1.20\r\ndns1-camera2 192.168.1.21\r\n");
  service->open(table("t.txt"));
  EXPECT_EQ(service->lookup("dns1-camera2"), "192.168.1.21");
  EXPECT_EQ(service->lookup("dns1-camera1"), "192.168.1.20");
  EXPECT_EQ(service->lookup("dns1-camera3"), "") << "an unknown name leaves an empty text";
  service->stop();
}

// lookup writes into a buffer of the documented size: an address in the file that would not fit
// is not in the table (a later pair for the name counts instead), so nothing is written past the
// buffer's end.
TEST_F(DomainNameService, AnAddressLongerThanTheLookupBufferIsNotServed) {
  const std::string longest(names::address_size - 1, '7');
  write_all(table("t.txt"), "dnsL-far " + std::string(4 * names::address_size, '8') +
                                " dnsL-far 10.0.0.7 dnsL-edge " + longest + " dnsL-over " +
                                std::string(names::address_size, '9') + "\r\n");
  service->open(table("t.txt"));
  EXPECT_EQ(service->lookup("dnsL-far"), "10.0.0.7");
  EXPECT_EQ(service->lookup("dnsL-edge"), longest);
  EXPECT_EQ(service->lookup("dnsL-over"), "");
  service->stop();
}

TEST_F(DomainNameService, SingleSpacesInsteadOfLineEndsAndADuplicateNameKeepsItsFirstAddress) {
  write_all(table("t.txt"),
             "dns2-camera1 10.0.0.1 dns2-camera2 10.0.0.2 dns2-camera1 10.0.0.9 dns2-odd");
  service->open(table("t.txt"));
  EXPECT_EQ(service->lookup("dns2-camera1"), "10.0.0.1");
  EXPECT_EQ(service->lookup("dns2-camera2"), "10.0.0.2");
  EXPECT_EQ(service->lookup("dns2-odd"), "");
  service->stop();
}

TEST_F(DomainNameService, ASecondOpenDoesNothingAndStopWritesTheFirstFile) {
  write_all(table("first.txt"), "dns3-a 1.1.1.1\r\n");
  write_all(table("second.txt"), "dns3-b 2.2.2.2\r\n");
  service->open(table("first.txt"));
  NameService other;  // another object, the same table
  other.open(table("second.txt"));
  EXPECT_EQ(other.lookup("dns3-a"), "1.1.1.1");
  EXPECT_EQ(service->lookup("dns3-b"), "");
  service->stop();
  EXPECT_EQ(read_all(table("second.txt")), "dns3-b 2.2.2.2\r\n") << "left alone";
  EXPECT_NE(read_all(table("first.txt")).find("dns3-a 1.1.1.1\r\n"), std::string::npos);
}

TEST_F(DomainNameService, StopSavesOneLinePerNameThatReadsBackTheSameAndLookupsGoOn) {
  write_all(table("t.txt"), "dns4-zeta 10.9.9.9\ndns4-alpha   10.1.1.1\r\r\ndns4-mid 10.5.5.5");
  service->open(table("t.txt"));
  service->stop();
  const std::string saved = read_all(table("t.txt"));
  const std::string ours = "dns4-alpha 10.1.1.1\r\ndns4-mid 10.5.5.5\r\ndns4-zeta 10.9.9.9\r\n";
  EXPECT_NE(saved.find(ours), std::string::npos) << saved;
  EXPECT_EQ(service->lookup("dns4-mid"), "10.5.5.5") << "stop leaves the table as it was";
  EXPECT_FALSE(std::filesystem::exists(table("t.txt.saving")));

  // The saved file read into a fresh table gives the same pairs.
  utility::domain_name_service_impl fresh;
  fresh.open(table("t.txt").string().c_str());
  char buffer[32] = {};
  fresh.lookup("dns4-zeta", buffer);
  EXPECT_STREQ(buffer, "10.9.9.9");
  fresh.stop();
  EXPECT_EQ(read_all(table("t.txt")), saved);
}

TEST_F(DomainNameService, RequestChangesNothingThatLookupReturns) {
  write_all(table("t.txt"), "dns5-known 10.0.0.5\r\n");
  service->open(table("t.txt"));
  service->request("dns5-known");
  service->request("dns5-unknown");
  service->request("");
  EXPECT_EQ(service->lookup("dns5-known"), "10.0.0.5");
  EXPECT_EQ(service->lookup("dns5-unknown"), "");
  service->stop();
}

TEST_F(DomainNameService, ATableLargerThanAThousandCharactersIsSavedWhole) {
  std::string text;
  std::string expected;
  for (int n = 0; n < 100; ++n) {
    const std::string line = "dns6-camera-" + std::to_string(100 + n) + " 172.16.0." +
                             std::to_string(n) + "\r\n";
    text += line;
    expected += line;
  }
  ASSERT_GT(expected.size(), 2048u);
  write_all(table("t.txt"), text);
  service->open(table("t.txt"));
  service->stop();
  const std::string saved = read_all(table("t.txt"));
  EXPECT_NE(saved.find(expected), std::string::npos) << "saved " << saved.size() << " bytes";
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
}

TEST_F(DomainNameService, AMissingFileGivesAnEmptyTableAndStopCreatesIt) {
  service->open(table("new.txt"));
  EXPECT_EQ(service->lookup("dns7-anything"), "");
  service->stop();
  EXPECT_TRUE(std::filesystem::exists(table("new.txt")));
}

#ifndef _WIN32
// The old table is replaced only by a complete new one: when the new file cannot be written
// (the disk is full), the old file keeps every byte and nothing is left beside it.
TEST(DomainNameServiceImpl, ASaveThatCannotBeWrittenLeavesTheOldFileWhole) {
  testsupport::TempDir dir;
  testsupport::SmallDisk disk(dir / "disk", "64k");
  if (!disk.mounted()) GTEST_SKIP() << "no small disk here: " << disk.error();
  const auto path = dir / "disk" / "t.txt";
  write_all(path, "dns8-a 10.0.0.1\r\nkept as it was\r\n");
  write_all(dir / "disk" / "filler", std::string(56 * 1024, 'x'));
  utility::name_table_t table;
  for (int n = 0; n < 2000; ++n) table.emplace("dns8-" + std::to_string(n), "10.8.8.8");

  std::string why;
  EXPECT_FALSE(utility::save_name_table(path, table, why)) << "more than the disk holds";
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(read_all(path), "dns8-a 10.0.0.1\r\nkept as it was\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir / "disk")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "t.txt" || name == "filler") << name << " left behind";
  }
}

// What the user made of the table file stays: a link stays a link and the file it points to gets
// the save, the permission bits stay, and a link planted where a careless writer would put its
// temporary file is neither followed nor replaced.
TEST(DomainNameServiceImpl, ASaveKeepsTheLinkTheModeAndLeavesPlantedNamesAlone) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "real");
  const auto target = dir / "real" / "t.txt";
  const auto link = dir / "t.txt";
  write_all(target, "dns9-a 10.0.0.1\r\n");
  ::chmod(target.c_str(), 0600);
  std::filesystem::create_symlink("real/t.txt", link);
  const auto victim = dir / "victim";
  write_all(victim, "precious");
  std::filesystem::create_symlink(victim, dir / "t.txt.saving");
  std::filesystem::create_symlink(victim, dir / "real" / "t.txt.saving");

  utility::domain_name_service_impl impl;
  impl.open(link.string().c_str());
  impl.stop();

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "real/t.txt");
  EXPECT_EQ(read_all(target), "dns9-a 10.0.0.1\r\n");
  struct stat saved {};
  ASSERT_EQ(::stat(target.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0600u);
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "t.txt.saving"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "real" / "t.txt.saving"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "real")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u) << "the table and the planted link, nothing left beside them";
}
#endif

// A name another writer adds while the table is open is still in the file after the save; a
// name the table holds keeps the table's address.
TEST(DomainNameServiceImpl, TheSaveKeepsNamesAddedMeanwhile) {
  testsupport::TempDir dir;
  const auto path = dir / "t.txt";
  write_all(path, "dns10-a 10.0.0.1\r\n");
  utility::domain_name_service_impl impl;
  impl.open(path.string().c_str());
  std::string why;
  ASSERT_EQ(utility::add_to_name_table(path, "dns10-b", "10.0.0.2", why),
            utility::table_add_t::added)
      << why;
  write_all(path, read_all(path) + "dns10-a 10.9.9.9\r\n");
  impl.stop();
  EXPECT_EQ(read_all(path), "dns10-a 10.0.0.1\r\ndns10-b 10.0.0.2\r\n");
}

TEST(DomainNameServiceImpl, LookupWithoutANameOrBufferDoesNothingAndAShortAddressIsTerminated) {
  testsupport::TempDir dir;
  write_all(dir / "t.txt", "long 10.100.100.100 short 1.2.3.4");
  utility::domain_name_service_impl impl;
  impl.open((dir / "t.txt").string().c_str());
  char buffer[32];
  impl.lookup("long", buffer);
  EXPECT_STREQ(buffer, "10.100.100.100");
  impl.lookup("short", buffer);  // the same buffer again, not cleared by the caller
  EXPECT_STREQ(buffer, "1.2.3.4");
  impl.lookup(nullptr, buffer);
  impl.lookup("short", nullptr);
  impl.stop();
}

// The worker drops queued names at each round (nothing resolves them), and stop ends it
// without waiting for its round to come.
TEST(DomainNameServiceImpl, TheWorkerDropsQueuedNamesAndStopEndsItAtOnce) {
  utility::domain_name_service_impl impl(std::chrono::milliseconds(5));
  impl.open(nullptr);
  impl.request("a");
  impl.request("b");
  EXPECT_TRUE(nexatest::eventually([&] { return impl.queued_requests() == 0; }));
  impl.stop();

  utility::domain_name_service_impl slow(std::chrono::hours(1));
  slow.open(nullptr);
  slow.request("c");
  slow.stop();  // would hang for an hour if stop waited for the round
  EXPECT_EQ(slow.queued_requests(), 1u);
  slow.open(nullptr);  // a later open starts a working worker again
  slow.stop();
}

}  // namespace
