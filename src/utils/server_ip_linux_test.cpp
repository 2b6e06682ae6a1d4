// GetServerIp for real: each case prepares a fresh network namespace with
// `ip`, then runs this binary's probe inside it, which writes what the system
// listed and what was chosen. Skipped where unprivileged namespaces are not
// allowed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/server_ip.h"

namespace tavrelin::utils {
namespace {

const char kOutEnv[] = "TAVRELIN_SERVER_IP_PROBE_OUT";

// The probe: one line per interface, its name and then its IPv4 addresses
// (in either form) in the listed order; then "result <ip>" or "error <text>".
TEST(ServerIpProbe, DISABLED_Report) {
  const char* out_path = std::getenv(kOutEnv);
  ASSERT_NE(out_path, nullptr) << "run by the namespace tests only";
  std::ofstream out(out_path);
  auto [interfaces, list_err] = ListInterfaces();
  ASSERT_TRUE(list_err.ok()) << list_err.text();
  for (const NetInterface& iface : interfaces) {
    out << iface.name;
    for (const InterfaceAddress& a : iface.addresses) {
      if (a.kind != InterfaceAddress::Kind::kIpNet) continue;
      // IPv4 in its 4-byte form or as ::ffff:a.b.c.d; the tests add no other
      // IPv6 address with 0xffff in those two bytes.
      size_t at = a.ip.size() == 16 ? 12 : 0;
      bool v4 = a.ip.size() == 4 || (a.ip.size() == 16 && a.ip[10] == 0xff && a.ip[11] == 0xff);
      if (!v4) continue;
      out << ' ' << Ipv4{{a.ip[at], a.ip[at + 1], a.ip[at + 2], a.ip[at + 3]}}.ToString();
    }
    out << '\n';
  }
  auto [ip, err] = GetServerIp();
  if (err) {
    out << "error " << err.text() << '\n';
  } else {
    out << "result " << ip.ToString() << '\n';
  }
}

// Shell runs `command` and tells whether it exited with status 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string SelfPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

class ServerIpNetnsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("unshare -rn ip link set lo up >/dev/null 2>&1")) {
      GTEST_SKIP() << "cannot make a network namespace here (unshare -rn, ip)";
    }
  }

  // Run prepares a namespace with the shell commands of `setup` (no single
  // quotes), runs the probe in it and returns its report.
  std::string Run(const std::string& setup) {
    char dir_template[] = "/tmp/server-ip-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) {
      ADD_FAILURE() << "mkdtemp";
      return "";
    }
    std::string out = std::string(dir) + "/report";
    std::string command = "unshare -rn sh -ec '" + setup + "\nexec env " + kOutEnv + "=" + out +
                          " \"$0\" --gtest_also_run_disabled_tests"
                          " --gtest_filter=ServerIpProbe.DISABLED_Report >/dev/null' " +
                          SelfPath();
    EXPECT_TRUE(Shell(command)) << command;
    std::ifstream in(out);
    std::stringstream report;
    report << in.rdbuf();
    std::remove(out.c_str());
    rmdir(dir);
    return report.str();
  }
};

// A veth pair whose two ends are numbered and registered in the same order,
// so every way the kernel orders interfaces lists a0 before a1.
const char kPair[] = "ip link add a1 index 20 type veth peer name a0 index 10\n";

TEST_F(ServerIpNetnsTest, ChoosesByTheKernelsOrder) {
  struct Case {
    const char* what;
    std::string setup;
    std::string want;  // the whole report
  } cases[] = {
      {"172.16/12 bounds on one interface",
       "ip link set lo up\n"
       "ip addr add 172.15.0.9/16 dev lo\n"
       "ip addr add 172.16.0.9/16 dev lo\n"
       "ip addr add 172.32.0.9/16 dev lo",
       "lo 127.0.0.1 172.15.0.9 172.16.0.9 172.32.0.9\n"
       "result 172.16.0.9\n"},
      {"10.x on an earlier interface wins",
       std::string(kPair) + "ip addr add 10.0.0.5/8 dev lo\n"
                            "ip addr add 172.15.0.9/16 dev a0\n"
                            "ip addr add 172.16.0.9/16 dev a0\n"
                            "ip addr add 172.32.0.9/16 dev a0",
       "lo 10.0.0.5\n"
       "a0 172.15.0.9 172.16.0.9 172.32.0.9\n"
       "a1\n"
       "result 10.0.0.5\n"},
      {"10.x on a later interface loses",
       std::string(kPair) + "ip link set lo up\n"
                            "ip addr add 172.15.0.9/16 dev a0\n"
                            "ip addr add 172.16.0.9/16 dev a0\n"
                            "ip addr add 10.0.0.5/8 dev a1",
       "lo 127.0.0.1\n"
       "a0 172.15.0.9 172.16.0.9\n"
       "a1 10.0.0.5\n"
       "result 172.16.0.9\n"},
      {"an interface that is down can be chosen",
       std::string(kPair) + "ip link set lo up\n"
                            "ip addr add 192.168.7.7/24 dev a0",
       "lo 127.0.0.1\n"
       "a0 192.168.7.7\n"
       "a1\n"
       "result 192.168.7.7\n"},
      // An alias's label names the address, not a new interface.
      {"labelled alias stays with its interface",
       std::string(kPair) + "ip addr add 172.16.0.9/16 dev a0 label a0:x\n"
                            "ip addr add 10.0.0.5/8 dev a1",
       "lo\n"
       "a0 172.16.0.9\n"
       "a1 10.0.0.5\n"
       "result 172.16.0.9\n"},
      // The kernel keeps an interface's primary addresses before its
      // secondaries (same subnet as an earlier one), whatever the order they
      // were added in.
      {"secondary address listed after later primaries",
       "ip link set lo up\n"
       "ip addr add 172.0.0.1/8 dev lo\n"
       "ip addr add 172.16.0.9/8 dev lo\n"
       "ip addr add 192.168.1.1/24 dev lo",
       "lo 127.0.0.1 172.0.0.1 192.168.1.1 172.16.0.9\n"
       "result 192.168.1.1\n"},
      // ... and a host-scope primary before the global ones.
      {"host-scope address listed before global ones",
       "ip link set lo up\n"
       "ip addr add 192.168.1.1/24 dev lo\n"
       "ip addr add 10.0.0.5/8 dev lo scope host",
       "lo 127.0.0.1 10.0.0.5 192.168.1.1\n"
       "result 10.0.0.5\n"},
      {"IPv4 in IPv6 form on an interface",
       "ip link set lo up\n"
       "ip addr add fd00::1/64 dev lo\n"
       "ip addr add ::ffff:10.0.0.6/96 dev lo",
       "lo 127.0.0.1 10.0.0.6\n"
       "result 10.0.0.6\n"},
      {"loopback, link-local, public and unique local only",
       "ip link set lo up\n"
       "ip addr add 127.5.0.1/8 dev lo\n"
       "ip addr add 169.254.1.1/16 dev lo\n"
       "ip addr add 100.64.0.1/10 dev lo\n"
       "ip addr add fd00::5/64 dev lo",
       "lo 127.0.0.1 169.254.1.1 100.64.0.1 127.5.0.1\n"
       "error no private IP address found\n"},
      {"no address at all", "true", "lo\nerror no private IP address found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.setup), c.want);
  }
}

}  // namespace
}  // namespace tavrelin::utils
