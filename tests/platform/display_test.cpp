// Whether the program has a display to open its window on, decided before
// Qt starts: without one it prints one line naming both variables.
#include "qt/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const char* const kVariables[] = {"DISPLAY",         "WAYLAND_DISPLAY",  "WAYLAND_SOCKET",
                                  "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"};

/// Sets the variables a case names and unsets the others; puts all of them
/// back as they were when it goes.
class Environment {
public:
  explicit Environment(const std::map<std::string, std::string>& values) {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto it = values.find(name);
      if (it != values.end())
        ::setenv(name, it->second.c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string MessageFor(std::vector<std::string> words) {
  words.insert(words.begin(), "/usr/games/torpedo");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return platform::NoDisplayMessage(static_cast<int>(words.size()), argv.data());
}

struct Case {
  const char* what;
  std::map<std::string, std::string> environment;
  std::vector<std::string> args;
  bool none;  // no display: the line is printed
};

TEST(NoDisplayMessage, OnlyWhereQtWouldLookForADisplayThatIsNotThere) {
  const Case cases[] = {
      {"nothing at all", {}, {}, true},
      {"an X11 display", {{"DISPLAY", ":0"}}, {}, false},
      {"a Wayland display", {{"WAYLAND_DISPLAY", "wayland-1"}}, {}, false},
      {"a Wayland socket handed down", {{"WAYLAND_SOCKET", "3"}}, {}, false},
      {"empty variables are none", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, true},
      {"offscreen needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
      {"offscreen with options", {{"QT_QPA_PLATFORM", "offscreen:configfile=/x.json"}}, {}, false},
      {"xcb named", {{"QT_QPA_PLATFORM", "xcb"}}, {}, true},
      {"a list of X11 and Wayland", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, true},
      {"a list that ends offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, false},
      {"a Wayland session without its runtime folder", {{"XDG_SESSION_TYPE", "wayland"}}, {}, true},
  };
  for (const Case& c : cases) {
    Environment environment(c.environment);
    const std::string message = MessageFor(c.args);
    EXPECT_EQ(!message.empty(), c.none) << c.what << ": " << message;
  }
}

TEST(NoDisplayMessage, IsOneLineNamingTheProgramAndBothVariables) {
  Environment environment({});
  const std::string message = MessageFor({});
  EXPECT_EQ(message.rfind("torpedo: ", 0), 0u) << message;
  EXPECT_NE(message.find("DISPLAY (X11)"), std::string::npos) << message;
  EXPECT_NE(message.find("WAYLAND_DISPLAY"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// A Wayland session's compositor listens on wayland-0 in the runtime folder,
// where Qt's Wayland platform finds it without WAYLAND_DISPLAY.
TEST(NoDisplayMessage, AWaylandSessionsDefaultSocketIsADisplay) {
  // In /tmp itself: a socket's path must stay short, which a build tree's
  // temporary folder need not be.
  char folder[] = "/tmp/torpedo-runtime-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const fs::path runtime = folder;
  {
    Environment environment({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", runtime.string()}});
    EXPECT_FALSE(MessageFor({}).empty()) << "no socket yet";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / "wayland-0").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(MessageFor({}).empty());
    // An X11 session does not look there.
    ::setenv("XDG_SESSION_TYPE", "x11", 1);
    EXPECT_FALSE(MessageFor({}).empty());
    ::close(listener);
  }
  fs::remove_all(runtime);
}

}  // namespace
