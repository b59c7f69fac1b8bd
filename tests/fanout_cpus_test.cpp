// The CPUs a large call counts as free for it, read from the system's files
// laid out as fixtures in the fan-out's seam folder: the CPU quota of the
// process's cgroup, the busy time of the mask's own CPUs, and files that
// cannot be read, or that would block a reader that waited.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/fanout.hpp"
#include "tests/on_cpus.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// A folder that the fan-out reads in place of the root while it lives.
class SystemFiles {
 public:
  SystemFiles() {
    char name[] = "/tmp/fanout-files-XXXXXX";
    if (mkdtemp(name) != nullptr) dir_ = name;
    frame::fanout_seam::root = dir_.c_str();
  }
  ~SystemFiles() {
    frame::fanout_seam::root = "";
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SystemFiles(const SystemFiles&) = delete;
  SystemFiles& operator=(const SystemFiles&) = delete;

  std::string at(const std::string& path) const {
    const std::string full = dir_ + "/" + path;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    return full;
  }
  void write(const std::string& path, const std::string& text) const { std::ofstream(at(path)) << text; }
  void fifo(const std::string& path) const { ASSERT_EQ(mkfifo(at(path).c_str(), 0600), 0); }

 private:
  std::string dir_;
};

// Shares 1 to `threads` wait for each other, for 2 s at most, so that each
// has a thread of its own and no thread takes a second share while starts
// are asked for: the starts asked are then the call's threads less the
// calling one, if they are `threads`.
struct Meeting {
  int threads;
  std::atomic<int>* arrived;
};
void meet(std::int32_t k, const Meeting& m) {
  if (k > m.threads) return;
  m.arrived->fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (m.arrived->load() < m.threads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// The threads a large call runs on, the calling one among them, where
// `expected` is what it should be. A call that does not return within 20 s
// waits on a file, and the program stops.
int threads_of_a_call(int expected) {
  CountingStarts counting;
  std::atomic<int> arrived{0};
  auto call = std::async(std::launch::async,
                         [&] { frame::run_shares(meet, Meeting{expected, &arrived}, frame::kInlineCells); });
  if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "a call waits on a system file";
    std::_Exit(1);
  }
  return CountingStarts::asked() + 1;
}

TEST(FanoutCpus, ACpuQuotaCountsAsTheCpusItPaysFor) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int quota;  // CPUs; 0: none
  };
  const std::string v2 = "sys/fs/cgroup", v1 = "sys/fs/cgroup/cpu,cpuacct";
  const Case cases[] = {
      {"v2, 1.5 CPUs", {{"proc/self/cgroup", "0::/job\n"}, {v2 + "/job/cpu.max", "150000 100000\n"}}, 2},
      {"v2, half a CPU", {{"proc/self/cgroup", "0::/job\n"}, {v2 + "/job/cpu.max", "50000 100000\n"}}, 1},
      {"v2, none", {{"proc/self/cgroup", "0::/job\n"}, {v2 + "/job/cpu.max", "max 100000\n"}}, 0},
      {"v2, a parent's quota below the cgroup's",
       {{"proc/self/cgroup", "0::/pod/box\n"},
        {v2 + "/pod/cpu.max", "100000 100000\n"},
        {v2 + "/pod/box/cpu.max", "300000 100000\n"}},
       1},
      {"v1, cpu and cpuacct mounted together",
       {{"proc/self/cgroup", "5:memory:/job\n4:cpu,cpuacct:/job\n0::/\n"},
        {v1 + "/job/cpu.cfs_quota_us", "250000\n"},
        {v1 + "/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1, no quota",
       {{"proc/self/cgroup", "4:cpu,cpuacct:/job\n"},
        {v1 + "/job/cpu.cfs_quota_us", "-1\n"},
        {v1 + "/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1's cpu controller before v2's",
       {{"proc/self/cgroup", "0::/other\n1:cpu:/job\n"},
        {v2 + "/other/cpu.max", "100000 100000\n"},
        {"sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "200000\n"},
        {"sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
       2},
      {"no cgroup file", {}, 0},
  };
  const std::int32_t mask = frame::usable_cpus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemFiles files;
    for (const auto& [path, text] : c.files) files.write(path, text);
    const std::int32_t cpus = c.quota > 0 ? std::min(mask, c.quota) : mask;
    EXPECT_EQ(frame::usable_cpus(), cpus);
    const Load idle(0);
    const int threads = std::min(frame::kWorkers, cpus);
    EXPECT_EQ(threads_of_a_call(threads), threads);
  }
}

// A /proc/stat line of CPU `cpu` whose busy and idle time add up to `ticks`.
std::string stat_line(int cpu, std::int64_t busy, std::int64_t ticks) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  return "cpu" + std::to_string(cpu) + " " + std::to_string(busy / 2) + " 0 " + std::to_string(busy - busy / 2) +
         " " + std::to_string(ticks - busy) + " 0 0 0 0 0 0\n";
}

TEST(FanoutCpus, TheLoadCountedIsOnTheMasksOwnCpus) {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  const int cpus = static_cast<int>(std::min<long>(3, online - 1));
  if (cpus < 2) GTEST_SKIP() << "a mask of two CPUs or more that is not the whole machine is needed";
  const OnCpus on(cpus);
  if (!on.ok()) GTEST_SKIP() << "the system keeps its CPUs";
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  // The whole machine's running threads leave no room: the mask's own CPUs
  // tell, from the second sample on. The CPUs outside the mask are busy
  // throughout.
  const std::string loadavg = "9.00 9.00 9.00 " + std::to_string(online + 10) + "/900 4321\n";
  struct Case {
    const char* name;
    int busy_in_mask;  // of the mask's CPUs, those that others keep busy
    int threads;
  };
  const Case cases[] = {
      {"the mask's CPUs free", 0, cpus},
      {"one of them busy", 1, cpus - 1},
      {"all of them busy", cpus, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemFiles files;
    files.write("proc/loadavg", loadavg);
    auto stat = [&](std::int64_t ticks) {
      std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
      for (int cpu = 0, in_mask = 0; cpu < online; ++cpu) {
        const bool mine = CPU_ISSET(cpu, &mask);
        const bool busy = !mine || in_mask++ < c.busy_in_mask;
        text += stat_line(cpu, busy ? ticks : 0, ticks);
      }
      files.write("proc/stat", text + "intr 0\nctxt 0\n");
    };
    stat(1000);
    // The first call has no earlier sample: it goes by the whole machine.
    EXPECT_EQ(threads_of_a_call(1), 1);
    stat(1010);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(threads_of_a_call(c.threads), c.threads);
  }
}

TEST(FanoutCpus, FilesThatWouldBlockAreNotWaitedFor) {
  // A FIFO bound over a file that nobody writes: the call returns, and
  // goes by what it can read, or as where nothing can be read.
  const std::int32_t cpus = std::min(frame::kWorkers, frame::usable_cpus());
  const std::string busy_machine = "99.00 99.00 99.00 999/2000 4321\n";
  const struct {
    const char* name;
    const char* fifo;
    std::vector<std::pair<std::string, std::string>> files;
    int threads;
  } cases[] = {
      {"the load", "proc/loadavg", {}, cpus},
      {"the CPUs' counters", "proc/stat", {{"proc/loadavg", busy_machine}}, 1},
      {"the cgroup", "proc/self/cgroup", {}, cpus},
      {"the quota", "sys/fs/cgroup/job/cpu.max", {{"proc/self/cgroup", "0::/job\n"}}, cpus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SystemFiles files;
    files.fifo(c.fifo);
    for (const auto& [path, text] : c.files) files.write(path, text);
    EXPECT_EQ(threads_of_a_call(c.threads), c.threads);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(threads_of_a_call(c.threads), c.threads);
  }
}

TEST(FanoutCpus, NothingIsReadWhereItCannotChangeTheCount) {
  // The load waits in a FIFO: a call that reads it takes it out.
  const SystemFiles files;
  files.fifo("proc/loadavg");
  const std::string load = "1.00 1.00 1.00 1/100 4321\n";
  const int writer = open(files.at("proc/loadavg").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  auto load_left = [&] {
    char text[128];
    const ssize_t n = read(writer, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  };
  const struct {
    const char* name;
    int cpus;  // 0: the mask as it is
    bool read;
  } cases[] = {
      {"a mask of one CPU", 1, false},
      {"a quota of one CPU", -1, false},
      {"more CPUs", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cpus == 0 && frame::usable_cpus() < 2) continue;
    const OnCpus on(c.cpus > 0 ? c.cpus : CPU_SETSIZE);
    if (c.cpus < 0) {
      files.write("proc/self/cgroup", "0::/job\n");
      files.write("sys/fs/cgroup/job/cpu.max", "100000 100000\n");
    }
    ASSERT_EQ(write(writer, load.data(), load.size()), static_cast<ssize_t>(load.size()));
    threads_of_a_call(c.read ? std::min(frame::kWorkers, frame::usable_cpus()) : 1);
    EXPECT_EQ(load_left(), c.read ? "" : load);
    std::filesystem::remove(files.at("proc/self/cgroup"));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  close(writer);
}

}  // namespace
#endif
