/*
 * Puts a filter before Qt's message handler, where a mutex and a flag let one matching line
 * through.
 */
#include "qt/broken_connection.h"

#include <mutex>

#include <QString>
#include <QtGlobal>

namespace platform {
namespace {

QtMessageHandler next = nullptr;
std::mutex saying;
bool said = false;

void OnceForTheBrokenConnection(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Declared outside the if so that the mutex stays held while next writes; other messages take no
  // lock.
  std::unique_lock<std::mutex> lock;
  if (message.startsWith(QLatin1String("The Wayland connection "))) {
    lock = std::unique_lock<std::mutex>(saying);
    if (said) return;
    said = true;
  }
  next(type, context, message);
}

}  // namespace

void SayTheConnectionBrokeOnce() {
  // Qt hands back its default handler where none was installed.
  next = qInstallMessageHandler(OnceForTheBrokenConnection);
}

}  // namespace platform
