// Qt's line for a broken Wayland connection, which each of its threads that
// finds the connection broken writes before it ends the process, is
// written once, and whole before any other thread goes on to end it.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include "qt/broken_connection.h"

namespace {

std::vector<std::string> written;
std::atomic<bool> writing{false};
std::atomic<int> overlaps{0};

/// Stands for Qt's own handler: slow to write, so that two threads overlap.
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (writing.exchange(true)) ++overlaps;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  written.push_back(message.toStdString());
  writing = false;
}

TEST(SayTheConnectionBrokeOnce, TwoThreadsAtOnceWriteItOnceAndTheSecondWaitsForIt) {
  const QtMessageHandler before = qInstallMessageHandler(Record);
  platform::SayTheConnectionBrokeOnce();
  std::atomic<int> returnedWhileWriting{0};
  auto brokenHere = [&returnedWhileWriting] {
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    // Qt ends the process here: the line must be out by now.
    if (writing) ++returnedWhileWriting;
  };
  std::thread first(brokenHere);
  std::thread second(brokenHere);
  first.join();
  second.join();
  qWarning("another warning");
  qWarning("another warning");
  qInstallMessageHandler(before);
  EXPECT_EQ(written, (std::vector<std::string>{"The Wayland connection broke. Did the Wayland compositor die?",
                                               "another warning", "another warning"}));
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(returnedWhileWriting, 0) << "a thread went on to end the process while the line was being written";
}

}  // namespace
