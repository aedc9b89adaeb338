// Inside the forms layer: a form's menu bar, operable from the keyboard.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include "qt/menu_bar_style.h"

namespace platform {

/// The menu bar. While it is operated from the keyboard (it has the focus),
/// its current title is drawn as when its drop-down is open, so that the
/// player sees where the keys go; styles draw nothing for it otherwise.
class FormMenuBar final : public QMenuBar {
public:
  explicit FormMenuBar(QWidget* parent) : QMenuBar(parent), style_(new MenuBarStyle) {
    style_->setParent(this);
    setStyle(style_);
  }

  /// Puts the bar into keyboard operation, as a press and release of Alt
  /// on `focus` (the widget with the keyboard) does; should that not take,
  /// opens the first drop-down.
  void OperateFromKeyboard(QWidget* focus) {
    if (actions().isEmpty()) return;
    // An Alt key event reports Alt among its modifiers by itself.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
    if (!hasFocus()) setActiveAction(actions().constFirst());
  }

protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenuBar::initStyleOption(option, action);
    if (hasFocus() && (option->state & QStyle::State_Selected)) option->state |= QStyle::State_Sunken;
  }

private:
  MenuBarStyle* style_;
};

}  // namespace platform
