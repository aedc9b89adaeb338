// Types keys into a GNOME (mutter) session through mutter's remote-desktop
// interface on the session bus, as a keyboard would: mutter has no virtual
// keyboard protocol for Wayland clients, and headless it has no keyboard.
// The session lives as long as this program's bus connection, so one run
// types a whole sequence, in the manner of wtype:
//
//   mutter_keys -k Return -s 1000 -k Up ...
//
// -k <name> presses and releases a key (Return, Up, Down, Left, Right,
// Escape, space), -s <ms> sleeps. Exits 1 when the session cannot be made
// or mutter refuses a key, 2 on an argument it does not know.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QString>

namespace {

const char kService[] = "org.gnome.Mutter.RemoteDesktop";
constexpr int kJoinMs = 250;
constexpr unsigned kShift = 0xffe1;

unsigned Keysym(const char* name) {
  static const struct {
    const char* name;
    unsigned keysym;
  } kKeys[] = {{"Return", 0xff0d}, {"Up", 0xff52},     {"Down", 0xff54},  {"Left", 0xff51},
               {"Right", 0xff53},  {"Escape", 0xff1b}, {"space", 0x0020}};
  for (const auto& key : kKeys)
    if (std::strcmp(key.name, name) == 0) return key.keysym;
  return 0;
}

// Presses a key and lets it go; false (said on standard error) when mutter
// refuses.
bool Press(QDBusInterface& session, unsigned keysym) {
  for (bool pressed : {true, false}) {
    QDBusReply<void> sent = session.call("NotifyKeyboardKeysym", keysym, pressed);
    if (!sent.isValid()) {
      std::fprintf(stderr, "mutter_keys: %s\n", qPrintable(sent.error().message()));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface desktop(kService, "/org/gnome/Mutter/RemoteDesktop", kService, bus);
  QDBusReply<QDBusObjectPath> made = desktop.call("CreateSession");
  if (!made.isValid()) {
    std::fprintf(stderr, "mutter_keys: no remote-desktop session: %s\n", qPrintable(made.error().message()));
    return 1;
  }
  QDBusInterface session(kService, made.value().path(), QString(kService) + ".Session", bus);
  QDBusReply<void> started = session.call("Start");
  if (!started.isValid()) {
    std::fprintf(stderr, "mutter_keys: the session did not start: %s\n", qPrintable(started.error().message()));
    return 1;
  }
  // Mutter makes the session's virtual keyboard at its first key, and the
  // seat then gains a keyboard that clients bind anew: that first key is
  // lost. A Shift pressed and let go makes the keyboard; the keys follow
  // once the game has it.
  if (!Press(session, kShift)) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(kJoinMs));
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-s") == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
    } else if (std::strcmp(argv[i], "-k") == 0) {
      const unsigned keysym = Keysym(argv[i + 1]);
      if (keysym == 0) {
        std::fprintf(stderr, "mutter_keys: unknown key %s\n", argv[i + 1]);
        return 2;
      }
      if (!Press(session, keysym)) return 1;
    } else {
      std::fprintf(stderr, "usage: mutter_keys [-k key | -s ms]...\n");
      return 2;
    }
  }
  session.call("Stop");
  return 0;
}
