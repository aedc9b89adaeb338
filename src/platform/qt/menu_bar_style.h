// Inside the forms layer: the style of a form's menu bar.
#pragma once

#include <QProxyStyle>

namespace platform {

/// The desktop's style, with the menu bar operated from the keyboard after
/// Alt, which not every style offers.
class MenuBarStyle final : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace platform
