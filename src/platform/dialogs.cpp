#include "platform/dialogs.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/application.h"
#include "qt/character_limit.h"
#include "platform/form.h"
#include "qt/frame_extents.h"
#include "qt/qt_bridge.h"

namespace platform {

namespace {

constexpr int kMinimumFieldWidth = 300;
// Qt's own window frame, drawn where the compositor leaves frames to the
// program, writes the title at this size in the application's font,
// centred across the whole title bar, and clips it where its buttons
// begin: this is the room its three buttons take at the bar's right end,
// with their spacing, the frame's border and the gap before the title.
constexpr int kFrameTitlePixelSize = 14;
constexpr int kFrameButtonsWidth = 80;

/// The width a box needs for its title to show whole under Qt's own frame:
/// the title with the buttons' room on both sides, as it is centred. Window
/// managers' frames write smaller titles and need no more.
int WidthForTitle(const QString& title) {
  QFont font = QApplication::font();
  font.setPixelSize(kFrameTitlePixelSize);
  return QFontMetrics(font).horizontalAdvance(title) + 2 * kFrameButtonsWidth;
}

/// The screen the box is centred on: the main window's, else the primary.
QScreen* TargetScreen(QWidget* parent) {
  if (parent && parent->screen()) return parent->screen();
  return QGuiApplication::primaryScreen();
}

/// Centres the whole box, frame included, on the screen: before it is
/// shown where the frame is known by then, else again once it is framed.
class CentredDialog : public QDialog {
public:
  using QDialog::QDialog;

  void Centre() {
    QScreen* screen = TargetScreen(parentWidget());
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (!isVisible()) frameKnown_ = FrameBeforeShowing(this);
    const QMargins frame =
        isVisible() && !frameKnown_ ? ShownFrameMargins(windowHandle()) : frameKnown_.value_or(QMargins());
    const QSize outer = size().grownBy(frame);
    const QPoint corner(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    // A created window is placed by its client, inside the frame; one not
    // yet created by its frame.
    if (testAttribute(Qt::WA_WState_Created))
      setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size()));
    else
      move(corner);
  }

protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    Centre();
    if (!frameKnown_) {
      WhenFramed(this, [this] {
        if (!isVisible()) return true;
        if (ShownFrameMargins(windowHandle()).isNull()) return false;
        Centre();
        return true;
      });
    }
  }

private:
  std::optional<QMargins> frameKnown_;
};

}  // namespace

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText) {
  QWidget* parent = nullptr;
  if (Application) {
    if (TForm* main = Application->MainForm(); main && main->Visible()) parent = NativeWidget(*main);
  }

  GiveProgramIcon();
  // No minimise or maximise button asked for, as a message box asks for
  // none: openbox still lets every dialog be minimised, and Qt's own frame
  // draws both buttons whatever the flags (docs/PERFORMANCE.md).
  CentredDialog dialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setObjectName(QStringLiteral("InputBox"));
  dialog.setWindowTitle(QString::fromStdString(caption));
  dialog.setWindowModality(Qt::ApplicationModal);

  auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
  label->setObjectName(QStringLiteral("Prompt"));
  label->setTextFormat(Qt::PlainText);

  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("Edit"));
  LimitToCharacters(*field, kInputBoxMaxLength);
  field->setText(QString::fromStdString(defaultText));
  field->selectAll();
  label->setBuddy(field);

  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setObjectName(QStringLiteral("Cancel"));
  // Esc and the close box reject the dialog, as Cancel does.
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The box is at least as wide as its title needs, so that the title bar
  // shows it whole; the field takes the width.
  const QMargins margins = layout->contentsMargins();
  field->setMinimumWidth(
      std::max(kMinimumFieldWidth, WidthForTitle(dialog.windowTitle()) - margins.left() - margins.right()));

  dialog.adjustSize();
  dialog.Centre();
  field->setFocus();

  if (dialog.exec() != QDialog::Accepted) return defaultText;
  return field->text().toStdString();
}

}  // namespace platform
