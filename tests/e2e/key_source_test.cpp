// Key commands are taken only through a name of this PC on the local network
// and from its own page: a web page of another site, also one that points a
// DNS name of its own at the PC (DNS rebinding), cannot press keys. The page
// and the static files still answer every host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

const std::vector<std::string> kTapVolumeUp = {"keybd_event(0xAF, 0x2F, 0x0, 0)",
                                               "keybd_event(0xAF, 0x2F, 0x2, 0)"};

// KeyCommand is a key command with the given Host and, unless empty, Origin
// header lines (each without its line end, "" for none).
std::string KeyCommand(const std::string& host_line, const std::string& origin_line,
                       const std::string& body) {
  std::string req = "POST /api HTTP/1.1\r\n";
  if (!host_line.empty()) req += host_line + "\r\n";
  if (!origin_line.empty()) req += origin_line + "\r\n";
  return req + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string Misdirected(const std::string& host) {
  return "Misdirected Request: \"" + host +
         "\" is not a name of this PC on the local network; to allow it, list it in "
         "TAVRELIN_ALLOWED_HOSTS\n";
}

// Taps waits until `count` trace lines have appeared (or a while has passed)
// and returns them.
std::vector<std::string> Taps(Program& program, size_t count) {
  for (int i = 0; i < 200 && TraceLines(program.Stderr()).size() < count; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  return TraceLines(program.Stderr());
}

std::vector<std::string> VolumeUpTimes(int n) {
  std::vector<std::string> want;
  for (int i = 0; i < n; ++i) want.insert(want.end(), kTapVolumeUp.begin(), kTapVolumeUp.end());
  return want;
}

TEST(KeyCommandSource, HostsOfTheLocalNetworkPressKeysOthersAreRefused) {
  Served s = Serve();
  ASSERT_TRUE(s.program);
  std::string port = std::to_string(s.port);
  // The shared Key names VK_VOLUME_UP from here on; every allowed command
  // below is "{}", which presses it again, and every refused one names
  // VK_A, which must neither press nor be remembered.
  ASSERT_EQ(Exchange(s.port, KeyCommand("Host: 10.0.0.5:" + port, "", R"({"key":"VK_VOLUME_UP"})"))
                .status,
            200);
  struct {
    std::string host;  // the Host header's value; "-" for no header (HTTP/1.0)
    int status;
    std::string refused_name;  // the name the refusal quotes
  } cases[] = {
      {"10.0.0.5:" + port, 200, ""},
      {"10.0.0.5", 200, ""},
      {"[::1]:" + port, 200, ""},
      {"[fe80::1%25lo]:" + port, 200, ""},
      {"localhost:" + port, 200, ""},
      {"LOCALHOST", 200, ""},
      {"tv.localhost", 200, ""},
      {"mypc:" + port, 200, ""},
      {"MyPC.Local:" + port, 200, ""},
      {"kitchen.lan", 200, ""},
      {"mypc.home.arpa", 200, ""},
      {"box.internal", 200, ""},
      {"", 200, ""},
      {"-", 200, ""},
      {"rebind.attacker.example", 421, "rebind.attacker.example"},
      {"rebind.attacker.example:" + port, 421, "rebind.attacker.example"},
      {"Rebind.Attacker.Example", 421, "Rebind.Attacker.Example"},
      {"evil.example.", 421, "evil.example."},
      {"mypc.", 421, "mypc."},
      {"10.0.0.5.nip.io:" + port, 421, "10.0.0.5.nip.io"},
      {"192.168.1.20.evil.example", 421, "192.168.1.20.evil.example"},
      {"localhost.evil.example", 421, "localhost.evil.example"},
      {"mypc.local.evil.example", 421, "mypc.local.evil.example"},
  };
  int allowed = 1;
  for (const auto& c : cases) {
    std::string body = c.status == 200 ? "{}" : R"({"key":"VK_A"})";
    std::string req = c.host == "-" ? "POST /api HTTP/1.0\r\nContent-Type: application/json\r\n"
                                      "Content-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body
                                    : KeyCommand("Host: " + c.host, "", body);
    Response r = Exchange(s.port, req);
    EXPECT_EQ(r.status, c.status) << c.host;
    if (c.status == 200) {
      ++allowed;
      continue;
    }
    EXPECT_EQ(r.body, Misdirected(c.refused_name));
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(r.Header("Content-Security-Policy"), "");
  }
  EXPECT_EQ(Taps(*s.program, 2 * allowed), VolumeUpTimes(allowed));
  // Refusals are logged like every request.
  EXPECT_NE(s.program->Stdout().find("Request: POST /api from"), std::string::npos);
}

TEST(KeyCommandSource, EachRequestOfAKeptConnectionIsChecked) {
  Served s = Serve();
  ASSERT_TRUE(s.program);
  std::unique_ptr<Connection> c = Connection::Connect(s.port);
  ASSERT_TRUE(c);
  std::string good = KeyCommand("Host: x", "", R"({"key":"VK_VOLUME_UP"})");
  std::string bad = KeyCommand("Host: evil.example", "", R"({"key":"VK_A"})");
  std::string foreign = KeyCommand("Host: x", "Origin: http://evil.example", R"({"key":"VK_A"})");
  c->Send(bad + good + foreign + bad + good);
  for (int want : {421, 200, 403, 421, 200}) {
    Response r;
    ASSERT_TRUE(c->ReadResponse(&r));
    EXPECT_EQ(r.status, want);
  }
  EXPECT_EQ(Taps(*s.program, 4), VolumeUpTimes(2));
}

TEST(KeyCommandSource, OnlyThePagesOwnOriginPressesKeys) {
  Served s = Serve();
  ASSERT_TRUE(s.program);
  std::string port = std::to_string(s.port);
  std::string host = "Host: 10.0.0.5:" + port;
  ASSERT_EQ(Exchange(s.port, KeyCommand(host, "", R"({"key":"VK_VOLUME_UP"})")).status, 200);
  struct {
    std::string host_line, origin;
    int status;
  } cases[] = {
      {host, "http://10.0.0.5:" + port, 200},
      {host, "", 200},
      {"Host: 10.0.0.5", "http://10.0.0.5", 200},
      {"Host: 10.0.0.5", "http://10.0.0.5:80", 200},
      {"Host: mypc.local:" + port, "http://MYPC.local:" + port, 200},
      {host, "http://evil.example", 403},
      {host, "http://10.0.0.5.nip.io:" + port, 403},
      {host, "http://10.0.0.5:" + std::to_string(s.port + 1), 403},
      {host, "http://10.0.0.5", 403},
      {host, "https://10.0.0.5:" + port, 403},
      {host, "null", 403},
  };
  int allowed = 1;
  for (const auto& c : cases) {
    std::string body = c.status == 200 ? "{}" : R"({"key":"VK_A"})";
    Response r = Exchange(
        s.port, KeyCommand(c.host_line, c.origin.empty() ? "" : "Origin: " + c.origin, body));
    EXPECT_EQ(r.status, c.status) << c.host_line << " / " << c.origin;
    if (c.status == 200) {
      ++allowed;
    } else {
      EXPECT_EQ(r.body,
                "Forbidden: key commands are taken only from this PC's own page, not from \"" +
                    c.origin + "\"\n");
      EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    }
  }
  EXPECT_EQ(Taps(*s.program, 2 * allowed), VolumeUpTimes(allowed));
}

TEST(KeyCommandSource, NamesListedInTheSettingAreAllowed) {
  setenv("TAVRELIN_ALLOWED_HOSTS", " media.example.net ,Remote.Example.ORG", 1);
  Served s = Serve();
  unsetenv("TAVRELIN_ALLOWED_HOSTS");
  ASSERT_TRUE(s.program);
  std::string port = std::to_string(s.port);
  EXPECT_EQ(Exchange(s.port,
                     KeyCommand("Host: media.example.net:" + port, "", R"({"key":"VK_VOLUME_UP"})"))
                .status,
            200);
  EXPECT_EQ(Exchange(s.port, KeyCommand("Host: remote.example.org", "", "{}")).status, 200);
  EXPECT_EQ(Exchange(s.port, KeyCommand("Host: other.example.net", "", "{}")).status, 421);
  EXPECT_EQ(Taps(*s.program, 4), VolumeUpTimes(2));
}

TEST(KeyCommandSource, ThePCsOwnNameWithItsDomainIsAllowed) {
  // The program runs with a host name of its own, in a UTS namespace.
  if (RunCommand({"unshare", "-u", "true"}).status != 0) GTEST_SKIP() << "no UTS namespace here";
  std::unique_ptr<TempDir> dir = StaticDir();
  int port = 18990;
  std::unique_ptr<Program> program = Program::StartCommand(
      {"unshare", "-u", "sh", "-c", "hostname Media-PC.corp.example && exec \"$0\" \"$@\"",
       BinaryPath(), "-port", std::to_string(port), "-static-path", dir->path()});
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->WaitForStdout("Server started at"));
  EXPECT_EQ(Exchange(port, KeyCommand("Host: media-pc.corp.example:" + std::to_string(port), "",
                                      R"({"key":"VK_VOLUME_UP"})"))
                .status,
            200);
  EXPECT_EQ(Exchange(port, KeyCommand("Host: other.corp.example", "", "{}")).status, 421);
  EXPECT_EQ(Taps(*program, 2), VolumeUpTimes(1));
}

TEST(KeyCommandSource, ThePageAndStaticFilesAnswerEveryHost) {
  Served s = Serve();
  ASSERT_TRUE(s.program);
  s.dir->Write("app.css", "p { color: red }\n");
  Response page = Exchange(s.port, "GET / HTTP/1.1\r\nHost: rebind.attacker.example\r\n\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!DOCTYPE html><p>remote</p>\n");
  Response file = Exchange(s.port,
                           "GET /static/app.css HTTP/1.1\r\nHost: rebind.attacker.example\r\n"
                           "Origin: http://rebind.attacker.example\r\n\r\n");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "p { color: red }\n");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The names a home router gives the PC: below the search domains of the
// PC's networks, here those of a resolv.conf that a mount namespace puts in
// place, and below the names that the public DNS never holds. A laptop that
// joins another network: once resolv.conf names the new domain, a name
// below it is allowed after a second, and the old domain's names are not.
TEST(KeyCommandSource, TheHomeNetworksNamesForThePcPressKeys) {
  if (!PrivateMountNamespaces()) GTEST_SKIP() << "no private mount namespace (a chroot?)";
  std::unique_ptr<TempDir> dir = StaticDir();
  // The namespace's /etc is a copy of the machine's with a resolv.conf of
  // the test's, which need not exist on the machine itself; systemd-
  // resolved's file, where the machine has one, is hidden too.
  TempDir root;
  std::string resolv = root.path() + "/etc/resolv.conf";
  root.Write("empty", "");
  int port = NextPort();
  std::unique_ptr<Program> p = Program::StartCommand(
      {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
       "set -e; cp -a /etc \"$0/etc\"; rm -f \"$0/etc/resolv.conf\";"
       " printf '# Generated by NetworkManager\\nsearch fritz.box\\nnameserver 192.168.178.1\\n'"
       " >\"$0/etc/resolv.conf\"; mount --bind \"$0/etc\" /etc;"
       " if [ -e /run/systemd/resolve/resolv.conf ]; then"
       " mount --bind \"$0/empty\" /run/systemd/resolve/resolv.conf; fi; exec \"$@\"",
       root.path(), BinaryPath(), "-debug", "-port", std::to_string(port), "-static-path",
       dir->path()});
  ASSERT_TRUE(p->WaitForStdout("Server started at"));
  auto status_for = [&](const std::string& host) {
    Response r = Exchange(port, KeyCommand("Host: " + host, "", R"({"key":"VK_VOLUME_UP"})"));
    if (r.status == 421) {
      EXPECT_EQ(r.body, Misdirected(host.substr(0, host.rfind(':'))));
    }
    return r.status;
  };
  struct {
    std::string host;
    int status;
  } cases[] = {
      {"mypc.fritz.box", 200},
      {"MyPC.Fritz.Box:" + std::to_string(port), 200},
      {"mypc.home", 200},
      {"vm.localdomain", 200},
      {"mypc.corp", 200},
      {"fritz.box", 421},
      {"mypc.fritz.box.", 421},
      {"fritz.box.attacker.example", 421},
      {"mypc.fritz.box.attacker.example", 421},
      {"x.home.example", 421},
      {"mypc.station", 421},
  };
  int allowed = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(status_for(c.host), c.status) << c.host;
    allowed += c.status == 200;
  }

  // The same file, rewritten in place, as a network manager does through
  // the bind mount's file.
  {
    std::ofstream out(resolv, std::ios::binary | std::ios::trunc);
    out << "search station\n";
  }
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(status_for("mypc.station"), 200);
  EXPECT_EQ(status_for("mypc.fritz.box"), 421);
  allowed += 1;
  EXPECT_EQ(Taps(*p, 2 * allowed), VolumeUpTimes(allowed));
}

}  // namespace
}  // namespace e2e
