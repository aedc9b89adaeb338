#include "platform/application.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStandardPaths>

#include "qt/application_style.h"
#include "qt/broken_connection.h"
#include "qt/display.h"
#include "qt/old_style_title.h"
#include "platform/exceptions.h"
#include "platform/form.h"
#include "platform/random.h"
#include "qt/qt_bridge.h"
#include "qt/report_text.h"
#include "qt/wayland.h"

namespace platform {

TApplication* Application = nullptr;

namespace {

/// The program's icon in the sizes built into it: the hicolor theme's
/// pictures where the program is installed (found in the data folders of
/// XDG_DATA_DIRS), else the copies built into the program (:/icons). Read
/// as plain files: a lookup through Qt's icon theme machinery costs the
/// program about 0.7 MB and several milliseconds for the same pictures.
/// Read as PNG by name: a file left to Qt to recognise (QIcon::addFile)
/// makes it load every image format plugin it has to ask them.
QIcon ProgramIcon(const QString& id) {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128}) {
    const QString name = QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
    QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation, name);
    if (file.isEmpty()) file = QStringLiteral(":/") + name;
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

/// The desktop identity's id, which names the program's icon.
QString& IconId() {
  static QString id;
  return id;
}

}  // namespace

void GiveProgramIcon() {
  if (IconId().isEmpty() || !QApplication::windowIcon().isNull()) return;
  QApplication::setWindowIcon(ProgramIcon(IconId()));
}

struct TApplication::Impl {
  // Qt is given the program's name and none of its own command-line
  // options: the program's command line is its own.
  int qtArgc = 0;
  std::unique_ptr<QApplication> ownedQt;
  std::vector<TForm*> forms;
  bool terminated = false;
  bool reportOpen = false;
  int suppressed = 0;
  ErrorReportHook hook;
};

TApplication::TApplication(int& argc, char** argv) : d_(std::make_unique<Impl>()) {
  if (!QApplication::instance()) {
    LeaveWindowFramesToTheCompositor(RequireADisplay(argc, argv));
    // Qt 6.8's Wayland text input warns on stderr when the compositor's
    // "keyboard left" comes for a window already gone, as mutter's does
    // when the window closes: nothing for a player to act on. The user's
    // own QT_LOGGING_RULES still win over this.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.wayland.textinput.warning=false"));
    d_->qtArgc = std::min(argc, 1);
    d_->ownedQt = std::make_unique<QApplication>(d_->qtArgc, argv);
    QApplication::setStyle(new ApplicationStyle);
    DisplayReached();
    SayTheConnectionBrokeOnce();
    KeepOldStyleTitles();
  }
  Application = this;
}

TApplication::~TApplication() {
  while (!d_->forms.empty()) DestroyForm(d_->forms.back());
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  // Closing the last window must not end the loop by itself: the main form
  // ends it explicitly, so that the forms are destroyed in order.
  QApplication::setQuitOnLastWindowClosed(false);
  // TORPEDO_BENCH_RANDOM_SEED=<number> makes every run draw the same ships, so
  // that one build can be measured against another on the same rounds.
  bool isNumber = false;
  const qulonglong seed = qEnvironmentVariable("TORPEDO_BENCH_RANDOM_SEED").toULongLong(&isNumber);
  if (isNumber) SetRandomSeedForTesting(seed);
}

void TApplication::SetIdentity(const std::string& name, const std::string& desktopId) {
  const QString id = QString::fromStdString(desktopId);
  QCoreApplication::setApplicationName(QString::fromStdString(name));
  QGuiApplication::setDesktopFileName(id);
  // The window manager takes the icon at any time: after the first paint,
  // or before a box that comes first (GiveProgramIcon).
  IconId() = id;
  AfterFirstPaint(GiveProgramIcon);
}

void TApplication::Adopt(TForm* form) {
  d_->forms.push_back(form);
  Dispatch([form] { form->DoCreate(); });
}

void TApplication::Run() {
  if (TForm* main = MainForm(); main && !d_->terminated) {
    main->Show();
    QApplication::exec();
  }
  d_->terminated = true;
  while (!d_->forms.empty()) DestroyForm(d_->forms.back());
  // Qt's Wayland plugin can wait for ever in its clean-up: the main thread
  // waits in the display's destructor for the frame-callback thread, which
  // waits in wl_display_read_events for a read the main queue prepared and
  // then neither read nor cancelled. Closed from the compositor under sway
  // on a busy machine, that happens to a third or more of the closes with
  // Qt 6.4.2 and with Qt 6.8.2 alike, and to a bare Qt program with a menu
  // bar as well (tests/install/close_under_load_e2e.sh measures it). Our own
  // objects are all gone by now (FormDestroy has run, the sprites are
  // freed): under Wayland, on every Qt, the process ends here, with its
  // output flushed, instead of in Qt's clean-up. (So a sanitizer build
  // checks for leaks at exit under X11 only: with Qt still alive, the
  // libraries it would shut down, fontconfig among them, hold memory the
  // leak checker cannot see.)
  if (d_->ownedQt && QGuiApplication::platformName() == QLatin1String("wayland")) {
    std::fflush(nullptr);
    _exit(0);
  }
}

void TApplication::Terminate() {
  d_->terminated = true;
  QApplication::exit(0);
}


TForm* TApplication::MainForm() const { return d_->forms.empty() ? nullptr : d_->forms.front(); }

void TApplication::DestroyForm(TForm* form) {
  auto& forms = d_->forms;
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
  form->Hide();
  Dispatch([form] { form->DoDestroy(); });
  delete form;
}

std::string TApplication::Title() const {
  return TitleFromExecutablePath(QCoreApplication::applicationFilePath().toStdString());
}

void TApplication::SetErrorReportHook(ErrorReportHook hook) { d_->hook = std::move(hook); }

int TApplication::SuppressedErrorCount() const { return d_->suppressed; }

void TApplication::ShowException(const std::exception& error) {
  if (d_->reportOpen) {
    ++d_->suppressed;
    return;
  }
  d_->reportOpen = true;
  const std::string caption = Title();
  // Our errors carry their message whole; what() would stop at a NUL.
  const auto* ours = dynamic_cast<const Exception*>(&error);
  FormattedMessage message = ours ? ours->Formatted() : FormattedMessage{error.what(), {}};
  message.text = WithFullStop(std::move(message.text));
  if (d_->hook) {
    d_->hook(caption, message.text);
  } else {
    QWidget* parent = nullptr;
    if (TForm* main = MainForm(); main && main->Visible()) parent = NativeWidget(*main);
    GiveProgramIcon();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(ReportBoxText(message));
    FitReportBox(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
  d_->reportOpen = false;
}

bool Dispatch(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    if (Application) Application->ShowException(error);
  } catch (...) {
    if (Application) Application->ShowException(std::runtime_error("Unknown error"));
  }
  return false;
}

std::string WithFullStop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string TitleFromExecutablePath(std::string_view path) {
  QString name = QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))).fileName();
  if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return {};
  return (name.left(1) + name.mid(1).toLower()).toStdString();
}

}  // namespace platform
