// HostPolicy and SameOrigin: the hosts and origins through which key
// commands are taken, and the ones a web page of another site would use.
#include "server/host_policy.h"

#include <gtest/gtest.h>

namespace tavrelin::server {
namespace {

TEST(HostPolicy, AllowsLocalNamesAndAddressesOnly) {
  HostPolicy policy({"mypc", "mypc.corp.example"}, " media.example.net ,, Remote.Example.ORG");
  struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"", true},
      {"10.0.0.5", true},
      {"10.0.0.5:8080", true},
      {"192.168.1.20:80", true},
      {"[::1]", true},
      {"[::1]:8080", true},
      {"[fe80::1%25eth0]:80", true},
      {"[fe80::1%eth0]", true},
      {"[2001:db8::8:800:200c:417a]", true},
      {"[::ffff:192.168.1.20]:80", true},
      {"localhost", true},
      {"LOCALHOST:8080", true},
      {"tv.localhost", true},
      {"mypc", true},
      {"MyPC:8080", true},
      {"mypc.local", true},
      {"kitchen.lan", true},
      {"mypc.home.arpa", true},
      {"box.internal", true},
      {"mypc.corp.example", true},
      {"MYPC.Corp.Example:80", true},
      {"media.example.net", true},
      {"remote.example.org:8080", true},

      {"rebind.attacker.example", false},
      {"rebind.attacker.example:80", false},
      {"evil.example.", false},
      {"mypc.", false},
      {"mypc.local.", false},
      {"10.0.0.5.", false},
      {"10.0.0.5.nip.io", false},
      {"192.168.1.20.evil.example", false},
      {"localhost.evil.example", false},
      {"mypc.local.evil.example", false},
      {"local", true},  // one label, like any other
      {"evillocal", true},
      {"evil-local.example", false},
      {"x.notlan", false},
      {"corp.example", false},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"[::1", false},
      {"[example.com]", false},
      {"[1:2:3:4:5:6:7:8:9]", false},
      {"[fe80::1%]", false},
      {"::1", false},
      {"mypc:http", false},
      {"a b", false},
      {"a..local", false},
      {".local", false},
  };
  for (const auto& c : cases) EXPECT_EQ(policy.Allows(c.host), c.allowed) << c.host;
}

TEST(HostPolicy, AllowsNoListedNameWithoutTheSetting) {
  HostPolicy policy({}, "");
  EXPECT_FALSE(policy.Allows("media.example.net"));
  EXPECT_TRUE(policy.Allows("mypc"));
}

TEST(SameOrigin, MatchesSchemeHostAndPort) {
  struct {
    const char* origin;
    const char* host;
    bool same;
  } cases[] = {
      {"http://10.0.0.5:8080", "10.0.0.5:8080", true},
      {"http://10.0.0.5", "10.0.0.5:80", true},
      {"http://10.0.0.5:80", "10.0.0.5", true},
      {"http://MyPC.local", "mypc.local", true},
      {"HTTP://mypc", "mypc", true},
      {"http://[::1]:8080", "[::1]:8080", true},
      {"http://10.0.0.5:8080", "10.0.0.5:8081", false},
      {"http://10.0.0.5", "10.0.0.5:8080", false},
      {"https://10.0.0.5:8080", "10.0.0.5:8080", false},
      {"http://evil.example", "10.0.0.5", false},
      {"http://10.0.0.5.nip.io", "10.0.0.5", false},
      {"null", "10.0.0.5", false},
      {"", "10.0.0.5", false},
      {"http://", "", false},
      {"http://10.0.0.5", "", false},
      {"http://10.0.0.5/", "10.0.0.5", false},
      {"http://user@10.0.0.5", "10.0.0.5", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameOrigin(c.origin, c.host), c.same) << c.origin << " for " << c.host;
}

}  // namespace
}  // namespace tavrelin::server
