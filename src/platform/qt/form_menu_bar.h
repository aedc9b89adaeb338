// Inside the forms layer: a form's menu bar, operable from the keyboard.
#pragma once

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShowEvent>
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

  // Qt ends the keyboard operation in two ways that leave the bar with the
  // window's keyboard focus, and every key, arrows and F10 included, with a
  // bar that no longer operates. The focus goes back to the widget the
  // window hands its own to (the client area).

  // The window losing the activation: Qt gives the keys back only within
  // an active window.
  void focusOutEvent(QFocusEvent* event) override {
    QMenuBar::focusOutEvent(event);
    if (!isActiveWindow() && window()->focusWidget() == this) window()->setFocus(Qt::ActiveWindowFocusReason);
  }

  // The window shown again (restored after minimising) before Qt saw it
  // lose the activation: Qt lays the bar out anew, which drops the
  // highlighted title but not the keyboard operation.
  void showEvent(QShowEvent* event) override {
    QMenuBar::showEvent(event);
    if (hasFocus() && !activeAction()) window()->setFocus(Qt::OtherFocusReason);
  }

private:
  MenuBarStyle* style_;
};

}  // namespace platform
